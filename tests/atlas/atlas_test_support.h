// Helpers shared by the atlas tests: running make_atlas, decoding what it wrote, reading the
// mesh's texture triangles.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "atlas_palette.h"
#include "polyorb/polyorb.h"
#include "scratch_folder.h"

// In Rgb's namespace, where GoogleTest's messages look for it.
namespace polyorb {
std::ostream& operator<<(std::ostream& out, const Rgb& colour);
}  // namespace polyorb

namespace atlastest {

// A decoded picture: red-first pixels, rows packed, top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    // Clamped to the picture.
    polyorb::Rgb at(double x, double y) const;
    // The pixel under texture coordinate (s, t); t = 0 is the top row.
    polyorb::Rgb atTexCoord(double s, double t) const { return at(s * width, t * height); }
};

struct RunResult {
    int exitStatus = -1;
    std::string standardOutput;
    std::string standardError;
};

// A path in the test temp folder that no other test process uses.
std::string scratchPath(const std::string& name);
bool fileExists(const std::string& path);
std::vector<uint8_t> readBytes(const std::string& path);
// A fresh, empty folder of this test process (no slash at the end).
std::string freshFolder(const std::string& name);
using polyorbtest::namesIn;

RunResult runMakeAtlas(std::vector<std::string> arguments);
// Runs a program with its arguments (no quotes inside them), capturing both output streams.
RunResult runCommand(const std::vector<std::string>& words);

// stb_image's reading of the file (BMP, PNG or JPEG), forced to 3 channels; width 0 when it
// refuses the file.
Picture decodeWithStb(const std::string& path);
// Pillow's decoding of the file, a second decoder beside the project's; width 0 when it refuses
// the file.
Picture decodeWithPillow(const std::string& path);

// What make_atlas draws for "--size WIDTHxHEIGHT", or the default picture for an empty size;
// drawn once per test process.
const Picture& atlasPicture(const std::string& size = "");

double luma(const polyorb::Rgb& colour);
int colourDistance(const polyorb::Rgb& a, const polyorb::Rgb& b);

// A triangle of the mesh in texture coordinates.
using TexTriangle = std::array<std::array<double, 2>, 3>;
std::vector<TexTriangle> texTriangles(const Polyorb& mesh);

// Point at barycentric weights (wa, wb, wc) summing to 1.
std::array<double, 2> blend(const TexTriangle& triangle, double wa, double wb, double wc);

}  // namespace atlastest
