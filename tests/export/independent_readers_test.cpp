// The exported files through tools made for them: the Khronos glTF-Validator finds no error and
// no warning, and assimp reads every format back to the mesh's counts and values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "export_test_support.h"

using namespace exporttest;
using nlohmann::json;

namespace {

// assimp writes its JSON with six significant digits.
constexpr float assimpPrecision = 1e-5f;

struct Exported {
    std::string folder;
    std::string path;
};

Exported exportFile(const ExportCase& exportCase) {
    Exported exported;
    exported.folder = scratchFolder(exportCase.name());
    exported.path = exported.folder + "sphere." + exportCase.extension;
    const RunResult result = runExport(exportCase.arguments(exported.path));
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    return exported;
}

// The validator's report; the test fails unless it has no error and no warning.
json validatedReport(const std::string& path) {
    const RunResult run = exporttest::run({NODE_PATH, VALIDATOR_SCRIPT, VALIDATOR_MODULES, path});
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    if (run.exitStatus != 0) {
        return json::object();
    }
    const json report = json::parse(run.standardOutput);
    const json& issues = report.at("issues");
    EXPECT_EQ(issues.at("numErrors"), 0) << issues.dump(1);
    EXPECT_EQ(issues.at("numWarnings"), 0) << issues.dump(1);
    EXPECT_EQ(issues.at("truncated"), false);
    return report;
}

// The validator comes from NodeTestModules, which is skipped, saying why, where the npm registry
// cannot be reached; without it these tests are skipped too.
template <class Base>
class WithValidator : public Base {
  protected:
    void SetUp() override {
        if (!std::ifstream(VALIDATOR_INSTALLED)) {
            GTEST_SKIP() << "no glTF validator installed in " << VALIDATOR_MODULES
                         << " (NodeTestModules says why)";
        }
    }
};

class GltfValidator : public WithValidator<::testing::TestWithParam<ExportCase>> {};
class GltfValidatorJpeg : public WithValidator<::testing::Test> {};
class GltfValidatorNames : public WithValidator<::testing::Test> {};

TEST_P(GltfValidator, ReportsNoErrorAndNoWarning) {
    const Exported exported = exportFile(GetParam());
    const json report = validatedReport(exported.path);
    ASSERT_TRUE(report.contains("info"));

    // What the validator counts is the mesh's own: one draw for the triangles, one for the wire.
    const Polyorb mesh = meshOf(GetParam());
    const json& info = report.at("info");
    EXPECT_EQ(info.at("totalTriangleCount"), mesh.triangleCount());
    EXPECT_EQ(info.at("drawCallCount"), GetParam().wire ? 2 : 1);
    EXPECT_EQ(info.at("hasTextures"), true);
    const json& image = info.at("resources").back().at("image");
    EXPECT_EQ(image.at("width"), 2048);
    EXPECT_EQ(image.at("height"), 1024);
}

std::vector<ExportCase> gltfCases() {
    std::vector<ExportCase> cases;
    for (const ExportCase& exportCase : allCases()) {
        if (exportCase.extension == "glb" || exportCase.extension == "gltf") {
            cases.push_back(exportCase);
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(GlbAndGltf, GltfValidator, ::testing::ValuesIn(gltfCases()),
                         [](const auto& test) { return test.param.name(); });

// --jpeg: the validator reads the atlas as image/jpeg, its size from the JPEG itself.
TEST_F(GltfValidatorJpeg, ReadsTheJpegAtlas) {
    for (const char* extension : {"glb", "gltf"}) {
        const std::string folder = scratchFolder(std::string("jpeg_") + extension);
        const std::string path = folder + "sphere." + extension;
        const RunResult result = runExport({"--jpeg", "80", "--smooth", "-o", path});
        ASSERT_EQ(result.exitStatus, 0) << result.standardError;
        const json report = validatedReport(path);
        ASSERT_TRUE(report.contains("info")) << extension;
        const json& resource = report.at("info").at("resources").back();
        EXPECT_EQ(resource.at("mimeType"), "image/jpeg") << extension;
        const json& image = resource.at("image");
        EXPECT_EQ(image.at("width"), 2048) << extension;
        EXPECT_EQ(image.at("height"), 1024) << extension;
    }
}

// A file name that is no URI as it stands: the references to the .bin and the picture are
// percent-encoded, and the files keep the name.
TEST_F(GltfValidatorNames, FollowsPercentEncodedReferences) {
    const std::string folder = scratchFolder("names");
    const std::string path = folder + "my sphere #1.gltf";
    const RunResult result = runExport({"-o", path});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"my sphere #1.bin", "my sphere #1.gltf",
                                                         "my sphere #1.png"}));
    const json document = json::parse(readText(path));
    EXPECT_EQ(document.at("buffers")[0].at("uri"), "my%20sphere%20%231.bin");
    EXPECT_EQ(document.at("images")[0].at("uri"), "my%20sphere%20%231.png");
    const json report = validatedReport(path);
    ASSERT_TRUE(report.contains("info"));
    EXPECT_EQ(report.at("info").at("totalTriangleCount"), 180);
}

// "    0 (name): [vertices / bones / faces | types]" per mesh of `assimp info -r`.
std::vector<std::string> assimpInfoMeshes(const std::string& path) {
    const RunResult run = exporttest::run({ASSIMP_PATH, "info", path, "-r"});
    EXPECT_EQ(run.exitStatus, 0) << run.standardError << run.standardOutput;
    const std::regex meshLine(R"(^\s+\d+ \(.*\): \[(\d+) / 0 / (\d+) \| (.*)\]$)");
    std::vector<std::string> meshes;
    std::istringstream lines(run.standardOutput);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_match(line, match, meshLine)) {
            meshes.push_back(match[1].str() + " vertices, " + match[2].str() + " faces, " +
                             match[3].str());
        }
    }
    return meshes;
}

std::string counts(std::size_t vertices, std::size_t faces, const std::string& types) {
    return std::to_string(vertices) + " vertices, " + std::to_string(faces) + " faces, " + types;
}

// What `assimp info -r` should list: glTF keeps the shared vertices per primitive, OBJ gets one
// vertex per corner of every face and line, PLY keeps the vertices.
std::vector<std::string> expectedInfo(const ExportCase& exportCase, const Polyorb& mesh) {
    const std::size_t segments = exportCase.wire ? mesh.wireIndices.size() / 2 : 0;
    if (exportCase.extension == "obj") {
        return {counts(mesh.indexCount() + 2 * segments, mesh.triangleCount() + segments,
                       exportCase.wire ? "line triangle" : "triangle")};
    }
    std::vector<std::string> meshes = {
        counts(mesh.vertexCount(), mesh.triangleCount(), "triangle")};
    if (exportCase.extension != "ply" && exportCase.wire) {
        meshes.push_back(counts(mesh.vertexCount(), segments, "line"));
    }
    return meshes;
}

void expectNear(const json& values, std::size_t at, float expected, const char* what,
                std::size_t vertex) {
    EXPECT_NEAR(values.at(at).get<float>(), expected, assimpPrecision)
        << what << " of vertex " << vertex;
}

// Vertex `read` of assimp's mesh against vertex `vertex` of ours. Assimp puts the texture origin
// at the bottom left, so t comes back as 1 - t from glTF; OBJ and PLY hold 1 - t already, read as
// it is.
void expectVertex(const json& read, std::size_t at, const Polyorb& mesh, std::uint32_t vertex) {
    for (std::size_t k = 0; k < 3; ++k) {
        expectNear(read.at("vertices"), at * 3 + k, mesh.positions[vertex * 3 + k], "position",
                   vertex);
        expectNear(read.at("normals"), at * 3 + k, mesh.normals[vertex * 3 + k], "normal", vertex);
    }
    const json& uv = read.at("texturecoords").at(0);
    const float t = mesh.texCoords[vertex * 2 + 1];
    expectNear(uv, at * 2, mesh.texCoords[vertex * 2], "s", vertex);
    expectNear(uv, at * 2 + 1, 1.0f - t, "t", vertex);
}

std::vector<std::uint32_t> facesOf(const json& read) {
    std::vector<std::uint32_t> indices;
    for (const json& face : read.at("faces")) {
        for (const json& index : face) {
            indices.push_back(index.get<std::uint32_t>());
        }
    }
    return indices;
}

class AssimpReader : public ::testing::TestWithParam<ExportCase> {};

TEST_P(AssimpReader, FindsTheMeshsCountsAndValues) {
    const ExportCase& exportCase = GetParam();
    const Exported exported = exportFile(exportCase);
    Polyorb mesh = meshOf(exportCase);
    // glTF turns the mesh by its node, which assimp's mesh leaves out; OBJ and PLY hold it Y up.
    if (exportCase.extension == "obj" || exportCase.extension == "ply") {
        mesh.positions = movedYUp(mesh.positions);
        mesh.normals = movedYUp(mesh.normals);
    }
    EXPECT_EQ(assimpInfoMeshes(exported.path), expectedInfo(exportCase, mesh));

    const std::string dump = exported.folder + "assimp.json";
    const RunResult run =
        exporttest::run({ASSIMP_PATH, "export", exported.path, dump, "-fassjson", "-r"});
    ASSERT_EQ(run.exitStatus, 0) << run.standardError << run.standardOutput;
    const json scene = json::parse(readText(dump));
    const json& triangles = scene.at("meshes").at(0);
    const std::vector<std::uint32_t> faces = facesOf(triangles);

    if (exportCase.extension == "obj") {
        // One vertex per corner, the triangles first, in the file's order.
        ASSERT_GE(faces.size(), mesh.triangleIndices.size());
        for (std::size_t corner = 0; corner < mesh.triangleIndices.size(); ++corner) {
            expectVertex(triangles, faces[corner], mesh, mesh.triangleIndices[corner]);
        }
        if (exportCase.wire) {
            ASSERT_EQ(faces.size(), mesh.triangleIndices.size() + mesh.wireIndices.size());
            for (std::size_t end = 0; end < mesh.wireIndices.size(); ++end) {
                const std::size_t read = faces[mesh.triangleIndices.size() + end];
                for (std::size_t k = 0; k < 3; ++k) {
                    expectNear(triangles.at("vertices"), read * 3 + k,
                               mesh.positions[mesh.wireIndices[end] * 3 + k], "wire end", end);
                }
            }
        }
    } else {
        EXPECT_EQ(faces, mesh.triangleIndices);
        for (std::uint32_t vertex = 0; vertex < mesh.vertexCount(); ++vertex) {
            expectVertex(triangles, vertex, mesh, vertex);
        }
        if (exportCase.extension != "ply" && exportCase.wire) {
            EXPECT_EQ(facesOf(scene.at("meshes").at(1)), mesh.wireIndices);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FormatsAndStyles, AssimpReader, ::testing::ValuesIn(allCases()),
                         [](const auto& test) { return test.param.name(); });

// Several formats of one globe in one folder, in any order and again, each export at its own
// level: every set stays whole and its own, its main file as its export left it. glTF and GLB
// through the validator (a missing or foreign buffer or picture is an error there), OBJ through
// assimp with its material and picture.
struct SeveralSetsCase {
    const char* name;
    std::vector<std::string> extensions;  // exported in this order to earth.EXTENSION
};

void PrintTo(const SeveralSetsCase& c, std::ostream* out) {
    *out << c.name;
}

// The extension of a name after its dot, in lower case.
std::string extensionOf(const std::string& name) {
    std::string extension = name.substr(name.rfind('.') + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char letter) { return static_cast<char>(std::tolower(letter)); });
    return extension;
}

// The names of the set whose main file is name, as the main file gives them.
std::vector<std::string> setOf(const std::string& folder, const std::string& name) {
    std::vector<std::string> names{name};
    if (extensionOf(name) == "gltf") {
        const json document = json::parse(readText(folder + name));
        names.push_back(document.at("buffers")[0].at("uri"));
        names.push_back(document.at("images")[0].at("uri"));
    } else if (extensionOf(name) == "obj") {
        const auto valueAfter = [](const std::string& text, const std::string& key) {
            const std::size_t at = text.find("\n" + key + " ") + key.size() + 2;
            return text.substr(at, text.find('\n', at) - at);
        };
        names.push_back(valueAfter(readText(folder + name), "mtllib"));
        names.push_back(valueAfter(readText(folder + names.back()), "map_Kd"));
        EXPECT_EQ(decodePng(readBytes(folder + names.back())).width, 2048) << names.back();
    }
    return names;
}

class SeveralSets : public ::testing::TestWithParam<SeveralSetsCase> {};

TEST_P(SeveralSets, StayWholeInOneFolder) {
    const SeveralSetsCase& c = GetParam();
    const std::string folder = scratchFolder(std::string("several_") + c.name);
    std::map<std::string, std::pair<int, std::vector<std::uint8_t>>> mains;
    int level = 2;
    for (const std::string& extension : c.extensions) {
        const std::string name = "earth." + extension;
        const RunResult result = runExport({"--level", std::to_string(level), "-o", folder + name});
        ASSERT_EQ(result.exitStatus, 0) << name << ": " << result.standardError;
        EXPECT_EQ(result.standardError, "");
        mains[name] = {level, readBytes(folder + name)};
        ++level;
    }
    std::vector<std::string> all;
    for (const auto& [name, made] : mains) {
        EXPECT_EQ(readBytes(folder + name), made.second) << name << " changed after its export";
        const std::vector<std::string> set = setOf(folder, name);
        for (const std::string& member : set) {
            EXPECT_EQ(std::count(all.begin(), all.end(), member), 0) << member << " is shared";
            all.push_back(member);
        }
        const Polyorb mesh(1.0f, made.first, false);
        if (extensionOf(name) == "gltf" || extensionOf(name) == "glb") {
            const json report = validatedReport(folder + name);
            ASSERT_TRUE(report.contains("info")) << name;
            EXPECT_EQ(report.at("info").at("totalTriangleCount"), mesh.triangleCount()) << name;
        } else if (extensionOf(name) == "obj") {
            EXPECT_EQ(assimpInfoMeshes(folder + name),
                      std::vector<std::string>{
                          counts(mesh.indexCount(), mesh.triangleCount(), "triangle")});
        }
    }
    std::sort(all.begin(), all.end());
    EXPECT_EQ(namesIn(folder), all) << "a file no set names is left";
}

INSTANTIATE_TEST_SUITE_P(
    Orders, SeveralSets,
    ::testing::Values(SeveralSetsCase{"gltfThenObj", {"gltf", "obj"}},
                      SeveralSetsCase{"objThenGltf", {"obj", "gltf"}},
                      SeveralSetsCase{"againAndAgain", {"gltf", "obj", "gltf", "obj", "gltf"}},
                      SeveralSetsCase{"everyFormat", {"glb", "gltf", "obj", "ply", "html"}},
                      // The extension chooses the format in any case.
                      SeveralSetsCase{"upperCase", {"GLTF", "OBJ", "GLTF"}},
                      SeveralSetsCase{"everyFormatBackwards",
                                      {"html", "ply", "obj", "gltf", "glb", "obj"}}),
    [](const ::testing::TestParamInfo<SeveralSetsCase>& c) { return std::string(c.param.name); });

}  // namespace
