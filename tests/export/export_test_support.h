// Helpers of the export tests: running the tool and the independent readers, reading files back.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "polyorb/polyorb.h"
#include "scratch_folder.h"

namespace exporttest {

struct RunResult {
    int exitStatus = -1;
    std::string standardOutput;
    std::string standardError;
};

// Runs a program with its arguments (no shell between) and collects both outputs.
RunResult run(const std::vector<std::string>& argv);
RunResult runExport(const std::vector<std::string>& arguments);

// A fresh folder of this test process under the test temp folder, emptied first.
std::string scratchFolder(const std::string& name);
using polyorbtest::namesIn;
std::vector<std::uint8_t> readBytes(const std::string& path);
std::string readText(const std::string& path);

// One exported file: format (its extension), the style, the wireframe and the level.
struct ExportCase {
    std::string extension;
    bool smooth;
    bool wire;
    int level;

    std::vector<std::string> arguments(const std::string& output) const;
    std::string name() const;  // for test names: glb_smooth_nowire_l3
};
void PrintTo(const ExportCase& exportCase, std::ostream* out);
std::vector<ExportCase> allCases();

// The mesh the viewer draws with these settings.
Polyorb meshOf(const ExportCase& exportCase);
// A position or normal array as OBJ and PLY hold it, Y up: every (x, y, z) moved to (x, z, -y), so
// that north (+Z) is +Y and the viewer's front (-Y) +Z.
std::vector<float> movedYUp(const std::vector<float>& xyz);

// A decoded picture as red-first rows, top row first, and its channel count.
struct Picture {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<std::uint8_t> pixels;
};
// stb_image's decoding of PNG (or JPEG) bytes, in the file's own channels; width 0 when it refuses
// them.
Picture decodePng(const std::vector<std::uint8_t>& bytes);

std::uint32_t read32(const std::vector<std::uint8_t>& bytes, std::size_t offset);

// The JSON and the binary chunk of a GLB file; the test fails when the container is malformed.
struct GlbParts {
    nlohmann::json json;
    std::vector<std::uint8_t> binary;
};
GlbParts splitGlb(const std::vector<std::uint8_t>& file);

// The bytes of a buffer view of a glTF document whose buffer is given.
std::vector<std::uint8_t> viewBytes(const nlohmann::json& document,
                                    const std::vector<std::uint8_t>& buffer, int view);
// The bytes of an accessor (tightly packed) of that document.
std::vector<std::uint8_t> accessorBytes(const nlohmann::json& document,
                                        const std::vector<std::uint8_t>& buffer, int accessor);

// The little-endian bytes of the mesh's own arrays.
std::vector<std::uint8_t> bytesOf(const std::vector<float>& values);
std::vector<std::uint8_t> bytesOf(const std::vector<std::uint32_t>& values);

}  // namespace exporttest
