/*
 * Starts a program with its output captured in files, loads what it wrote, and takes GLB
 * containers and glTF accessors apart into raw bytes that can be compared with a mesh's arrays. In
 * a typical check an ExportCase becomes command-line arguments, runExport runs the tool on them,
 * readBytes loads the result, splitGlb separates JSON from binary, and accessorBytes goes through
 * viewBytes to bytes that must equal those of bytesOf. Where a size does not fit the data, a
 * GoogleTest failure is recorded and an empty value returned. Runs share one stdout and one stderr
 * file in the scratch folder, so a run replaces the output of the one before.
 */
#include "export_test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb/stb_image.h>

#include "scratch_folder.h"

// POSIX leaves this declaration to the program; run passes it on so that the child gets this
// process's environment.
extern char** environ;

namespace exporttest {

namespace {

// The slash at the end lets callers append a file or folder name directly.
std::string scratchRoot() {
    return polyorbtest::processScratch().path() + "/";
}

}  // namespace

RunResult run(const std::vector<std::string>& argv) {
    const std::string folder = scratchRoot();
    std::filesystem::create_directories(folder);
    const std::string outPath = folder + "stdout.txt";
    const std::string errPath = folder + "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With /dev/null as its input, a child that reads gets end of file at once and cannot hang on
    // a terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Files rather than pipes: the child cannot block on a full pipe while the parent sits in
    // waitpid. O_TRUNC drops the output of the previous run.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // The pointers refer to argv's own strings, which outlive the spawn call; the cast is there
    // because posix_spawn takes non-const char pointers.
    std::vector<char*> arguments;
    for (const std::string& argument : argv) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    RunResult result;
    pid_t pid = 0;
    // arguments[0] is taken as a path, with no search of PATH. The error number is the return
    // value, not errno, hence strerror(spawned) below.
    const int spawned =
        posix_spawn(&pid, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(spawned);
        return result;
    }
    // The outputs are complete only once the child has ended, so the wait comes before both
    // readText calls.
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, the same value as one that did not start; a normal exit
    // gives its code, 0 to 255.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.standardOutput = readText(outPath);
    result.standardError = readText(errPath);
    return result;
}

// Puts the tool's path in front, since run starts whatever argv[0] names.
RunResult runExport(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {EXPORT_TOOL_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run(argv);
}

// A second call with the same name deletes the files of the first, so a test must be done with
// them by then.
std::string scratchFolder(const std::string& name) {
    const std::string folder = scratchRoot() + name + "/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// A file that cannot be opened gives an empty vector and no failure, so callers check the exit
// status or the contents themselves.
std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
}

std::string readText(const std::string& path) {
    const std::vector<std::uint8_t> bytes = readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// For example {"obj", true, true, 20} gives --level 20 --smooth --obj-wire -o output. A glTF case
// with wire passes no wire option and so depends on the tool's default.
std::vector<std::string> ExportCase::arguments(const std::string& output) const {
    std::vector<std::string> result = {"--level", std::to_string(level)};
    if (smooth) {
        result.push_back("--smooth");
    }
    // --no-wire is glTF's alone: OBJ has its wire only with --obj-wire, PLY none.
    if (!wire && (extension == "glb" || extension == "gltf")) {
        result.push_back("--no-wire");
    } else if (wire && extension == "obj") {
        result.push_back("--obj-wire");
    }
    result.insert(result.end(), {"-o", output});
    return result;
}

// Serves both as test name and as scratch folder name, so two cases must not share one; GoogleTest
// also refuses duplicate names.
std::string ExportCase::name() const {
    return extension + (smooth ? "_smooth" : "_flat") + (wire ? "_wire" : "_nowire") + "_l" +
           std::to_string(level);
}

void PrintTo(const ExportCase& exportCase, std::ostream* out) {
    *out << exportCase.name();
}

// 4 formats x 2 styles x 2 wire settings give 16 cases at level 3; the 6 below make it 22.
std::vector<ExportCase> allCases() {
    std::vector<ExportCase> cases;
    for (const char* extension : {"glb", "gltf", "obj", "ply"}) {
        for (bool smooth : {false, true}) {
            for (bool wire : {true, false}) {
                cases.push_back({extension, smooth, wire, 3});
            }
        }
    }
    // The icosahedron itself, a level whose smooth mesh has split seam vertices, the largest.
    cases.push_back({"glb", true, true, 1});
    cases.push_back({"obj", false, true, 1});
    cases.push_back({"gltf", true, true, 7});
    cases.push_back({"ply", true, false, 7});
    cases.push_back({"glb", false, true, 20});
    cases.push_back({"obj", true, true, 20});
    return cases;
}

// The radius is 1 because ExportCase::arguments passes no --radius: the comparison holds only
// while that is the tool's default.
Polyorb meshOf(const ExportCase& exportCase) {
    return Polyorb(1.0f, exportCase.level, exportCase.smooth);
}

// (1, 2, 3) becomes (1, 3, -2). A y of 0 becomes -0, which differs from 0 in a comparison of bits.
// Floats after the last whole triple are dropped.
std::vector<float> movedYUp(const std::vector<float>& xyz) {
    std::vector<float> moved;
    for (std::size_t i = 0; i + 2 < xyz.size(); i += 3) {
        moved.insert(moved.end(), {xyz[i], xyz[i + 2], -xyz[i + 1]});
    }
    return moved;
}

Picture decodePng(const std::vector<std::uint8_t>& bytes) {
    Picture picture;
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()),
                                            &picture.width, &picture.height, &picture.channels, 0);
    // Returns a new Picture, not the local one, because the decoder may have filled in sizes
    // before it gave up.
    if (pixels == nullptr) {
        return Picture{};
    }
    picture.pixels.assign(pixels, pixels + static_cast<std::size_t>(picture.width) *
                                               static_cast<std::size_t>(picture.height) *
                                               static_cast<std::size_t>(picture.channels));
    stbi_image_free(pixels);
    return picture;
}

// Little-endian: 67 6C 54 46 reads as 0x46546C67. The top byte is made unsigned before the shift,
// since as an int it could reach the sign bit. The caller makes sure that offset + 3 is inside the
// vector.
std::uint32_t read32(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
           static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

GlbParts splitGlb(const std::vector<std::uint8_t>& file) {
    GlbParts parts;
    // 28 is the 12-byte file header plus two 8-byte chunk headers. EXPECT is followed by a plain
    // check throughout, as ASSERT cannot be used in a function that returns a value.
    EXPECT_GE(file.size(), 28u);
    if (file.size() < 28) {
        return parts;
    }
    EXPECT_EQ(read32(file, 0), 0x46546C67u) << "magic glTF";
    EXPECT_EQ(read32(file, 4), 2u) << "container version";
    EXPECT_EQ(read32(file, 8), file.size()) << "total length";
    const std::uint32_t jsonLength = read32(file, 12);
    EXPECT_EQ(read32(file, 16), 0x4E4F534Au) << "first chunk JSON";
    EXPECT_EQ(jsonLength % 4, 0u);
    // The JSON text starts at 12 + 8 = 20. With a jsonLength of 100 the second chunk's header is
    // at 120 and its data at 128.
    const std::size_t binaryStart = 20 + static_cast<std::size_t>(jsonLength);
    EXPECT_LE(binaryStart + 8, file.size());
    if (binaryStart + 8 > file.size()) {
        return parts;
    }
    parts.json = nlohmann::json::parse(file.begin() + 20, file.begin() + binaryStart);
    const std::uint32_t binaryLength = read32(file, binaryStart);
    EXPECT_EQ(read32(file, binaryStart + 4), 0x004E4942u) << "second chunk BIN";
    EXPECT_EQ(binaryStart + 8 + binaryLength, file.size());
    parts.binary.assign(file.begin() + static_cast<std::ptrdiff_t>(binaryStart + 8), file.end());
    return parts;
}

// A missing byteOffset means 0 in glTF. The range is checked before slicing, so a bad view yields
// an empty vector and a failure.
std::vector<std::uint8_t> viewBytes(const nlohmann::json& document,
                                    const std::vector<std::uint8_t>& buffer, int view) {
    const nlohmann::json& bufferView = document.at("bufferViews").at(view);
    EXPECT_EQ(bufferView.at("buffer"), 0);
    const std::size_t offset = bufferView.value("byteOffset", 0u);
    const std::size_t length = bufferView.at("byteLength");
    EXPECT_LE(offset + length, buffer.size());
    if (offset + length > buffer.size()) {
        return {};
    }
    return std::vector<std::uint8_t>(buffer.begin() + static_cast<std::ptrdiff_t>(offset),
                                     buffer.begin() + static_cast<std::ptrdiff_t>(offset + length));
}

std::vector<std::uint8_t> accessorBytes(const nlohmann::json& document,
                                        const std::vector<std::uint8_t>& buffer, int accessor) {
    const nlohmann::json& entry = document.at("accessors").at(accessor);
    // Any other type counts as one component, which suits the SCALAR indices. 12 VEC3 entries make
    // 12 * 3 * 4 = 144 bytes.
    const std::size_t components = entry.at("type") == "VEC3"   ? 3
                                   : entry.at("type") == "VEC2" ? 2
                                                                : 1;
    // Float and uint32 alike take 4 bytes a component; the views hold nothing else.
    const std::size_t length = static_cast<std::size_t>(entry.at("count")) * components * 4;
    const std::vector<std::uint8_t> view = viewBytes(document, buffer, entry.at("bufferView"));
    // This offset counts from the start of the view, not of the buffer, so it is applied to the
    // slice viewBytes returned.
    const std::size_t offset = entry.value("byteOffset", 0u);
    EXPECT_FALSE(
        document.at("bufferViews").at(entry.at("bufferView").get<int>()).contains("byteStride"))
        << "the views are tightly packed";
    EXPECT_LE(offset + length, view.size());
    if (offset + length > view.size()) {
        return {};
    }
    return std::vector<std::uint8_t>(view.begin() + static_cast<std::ptrdiff_t>(offset),
                                     view.begin() + static_cast<std::ptrdiff_t>(offset + length));
}

// Shifting the bits out gives little-endian bytes on any host: 1.0f is 0x3F800000 and becomes 00
// 00 80 3F.
std::vector<std::uint8_t> bytesOf(const std::vector<float>& values) {
    std::vector<std::uint8_t> bytes;
    for (float value : values) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
        }
    }
    return bytes;
}

std::vector<std::uint8_t> bytesOf(const std::vector<std::uint32_t>& values) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t value : values) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    }
    return bytes;
}

}  // namespace exporttest
