// Every format read back by the test itself: the mesh's own vertices, normals, texture
// coordinates, triangles and wire segments, in the mesh's order, the floats bit for bit.
#include <gtest/gtest.h>

#include <polyorb/version.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "draw_atlas.h"
#include "export_test_support.h"

using namespace exporttest;
using nlohmann::json;

namespace {

// Comparing bits tells 0 from -0, which == on floats does not.
std::uint32_t bitsOf(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The template the tool embeds when no --atlas is given.
const std::vector<std::uint8_t>& templatePixels() {
    // Drawn on the first call and kept for the rest of the process, so the many cases share one
    // drawing of the picture.
    static const std::vector<std::uint8_t> pixels = polyorb::drawAtlas(2048, 1024);
    return pixels;
}

void expectTemplatePicture(const std::vector<std::uint8_t>& png) {
    const Picture picture = decodePng(png);
    // decodePng gives width 0 for bytes it cannot decode, so this stops before the pixels are
    // compared.
    ASSERT_EQ(picture.width, 2048) << "not a PNG of the template";
    EXPECT_EQ(picture.height, 1024);
    EXPECT_EQ(picture.channels, 3);
    // Compares 2048 * 1024 * 3 = 6291456 bytes; as a plain true or false, a failure does not list
    // pixels.
    EXPECT_TRUE(picture.pixels == templatePixels());
}

// v turned by the unit quaternion q = x y z w.
std::vector<double> rotated(const json& q, const std::vector<double>& v) {
    const double x = q.at(0), y = q.at(1), z = q.at(2), w = q.at(3);
    // v + 2 w (q x v) + 2 q x (q x v)
    const double c[3] = {y * v[2] - z * v[1], z * v[0] - x * v[2], x * v[1] - y * v[0]};
    // c is q x v and cc is q x c. For q = (-0.7071, 0, 0, 0.7071) and v = (0, 0, 1), c is (0,
    // 0.7071, 0) and cc is (0, 0, -0.5), so the result is (0, 2 * 0.5, 1 - 2 * 0.5) = (0, 1, 0):
    // north turned up.
    const double cc[3] = {y * c[2] - z * c[1], z * c[0] - x * c[2], x * c[1] - y * c[0]};
    return {v[0] + 2 * (w * c[0] + cc[0]), v[1] + 2 * (w * c[1] + cc[1]),
            v[2] + 2 * (w * c[2] + cc[2])};
}

// The tolerance asks for a quaternion written in double precision: components rounded to float are
// off by about 1e-8 and would fail. Both vectors must have three components.
void expectNearVector(const std::vector<double>& actual, const std::vector<double>& expected,
                      const char* what) {
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(actual[k], expected[k], 1e-12) << what << ", component " << k;
    }
}

// glTF's up is +Y and the mesh's north +Z: the one node turns the mesh as the viewer does before
// drawing it (-90 degrees about X), so north is up and the viewer's front (-Y in the mesh) faces a
// glTF camera on +Z.
void expectNorthUp(const json& document) {
    ASSERT_EQ(document.at("nodes").size(), 1u);
    const json& node = document.at("nodes")[0];
    EXPECT_EQ(node.at("mesh"), 0);
    // With another transform beside the rotation, the three directions checked below would no
    // longer describe how the mesh is shown.
    EXPECT_FALSE(node.contains("matrix") || node.contains("translation") || node.contains("scale"));
    const json& q = node.at("rotation");
    ASSERT_EQ(q.size(), 4u);
    // The images of three perpendicular directions fix the rotation completely; they also fail for
    // a quaternion whose length is not 1.
    expectNearVector(rotated(q, {0, 0, 1}), {0, 1, 0}, "north");
    expectNearVector(rotated(q, {0, -1, 0}), {0, 0, 1}, "the viewer's front");
    expectNearVector(rotated(q, {1, 0, 0}), {1, 0, 0}, "east of the front");
}

// The document's mesh against the viewer's mesh; buffer is the GLB chunk or the .bin file.
void expectGltfMesh(const json& document, const std::vector<std::uint8_t>& buffer,
                    const Polyorb& mesh, bool wire) {
    EXPECT_EQ(document.at("asset").at("version"), "2.0");
    expectNorthUp(document);
    EXPECT_EQ(document.at("asset").at("generator"),
              std::string("polyorb-export ") + polyorb::version);
    ASSERT_EQ(document.at("meshes").size(), 1u);
    const json& primitives = document.at("meshes")[0].at("primitives");
    // Triangles come first and the optional lines second; the indexing of primitives below relies
    // on that order.
    ASSERT_EQ(primitives.size(), wire ? 2u : 1u);

    const json& triangles = primitives[0];
    EXPECT_EQ(triangles.at("mode"), 4) << "TRIANGLES";
    const json& attributes = triangles.at("attributes");
    // The arrays are compared unturned, without movedYUp, because in glTF the node does the
    // turning and the buffer keeps the mesh's own axes.
    EXPECT_EQ(accessorBytes(document, buffer, attributes.at("POSITION")), bytesOf(mesh.positions));
    EXPECT_EQ(accessorBytes(document, buffer, attributes.at("NORMAL")), bytesOf(mesh.normals));
    EXPECT_EQ(accessorBytes(document, buffer, attributes.at("TEXCOORD_0")),
              bytesOf(mesh.texCoords));
    // accessorBytes assumes 4-byte components without looking at the type, so the component type
    // of the indices is checked here.
    const json& indices = document.at("accessors").at(triangles.at("indices").get<int>());
    EXPECT_EQ(indices.at("componentType"), 5125) << "uint32";
    EXPECT_EQ(accessorBytes(document, buffer, triangles.at("indices")),
              bytesOf(mesh.triangleIndices));

    // The bounds are the floats themselves, not numbers near them.
    const json& position = document.at("accessors").at(attributes.at("POSITION").get<int>());
    // Steps through one coordinate at a time: axis 1 reads floats 1, 4, 7 and so on. The mesh must
    // have at least one vertex, since the search starts from its first.
    for (std::size_t axis = 0; axis < 3; ++axis) {
        float low = mesh.positions[axis];
        float high = low;
        for (std::size_t i = axis; i < mesh.positions.size(); i += 3) {
            low = std::min(low, mesh.positions[i]);
            high = std::max(high, mesh.positions[i]);
        }
        // Widening a float to double is exact, so the number in the JSON has to parse to precisely
        // the float's value.
        EXPECT_EQ(position.at("min")[axis].get<double>(), double{low}) << "axis " << axis;
        EXPECT_EQ(position.at("max")[axis].get<double>(), double{high}) << "axis " << axis;
    }

    if (wire) {
        const json& lines = primitives[1];
        EXPECT_EQ(lines.at("mode"), 1) << "LINES";
        // Only with the same accessor do the wire indices, compared below as plain numbers, refer
        // to the vertices of the triangles.
        EXPECT_EQ(lines.at("attributes").at("POSITION"), attributes.at("POSITION"))
            << "the wire numbers the same vertices";
        EXPECT_EQ(accessorBytes(document, buffer, lines.at("indices")), bytesOf(mesh.wireIndices));
    }

    // Follows material to texture to image 0; the callers check that image's picture, so together
    // they show that the triangles really use it.
    const json& material = document.at("materials").at(triangles.at("material").get<int>());
    const int texture =
        material.at("pbrMetallicRoughness").at("baseColorTexture").at("index").get<int>();
    EXPECT_EQ(document.at("textures").at(texture).at("source"), 0);
}

void expectGlb(const std::string& path, const Polyorb& mesh, bool wire) {
    const GlbParts parts = splitGlb(readBytes(path));
    // splitGlb leaves the JSON null when the file is too short, and at() on null would throw.
    ASSERT_FALSE(parts.json.is_null());
    EXPECT_FALSE(parts.json.at("buffers")[0].contains("uri")) << "the buffer is the BIN chunk";
    // Stricter than glTF, which lets the chunk be up to 3 padding bytes longer than the buffer:
    // here both lengths must be the same.
    EXPECT_EQ(parts.json.at("buffers")[0].at("byteLength"), parts.binary.size());
    expectGltfMesh(parts.json, parts.binary, mesh, wire);
    const json& image = parts.json.at("images")[0];
    EXPECT_EQ(image.at("mimeType"), "image/png");
    // In a GLB the picture lies in the same binary chunk as the mesh, so it is taken out through
    // its buffer view before decoding.
    expectTemplatePicture(viewBytes(parts.json, parts.binary, image.at("bufferView")));
}

void expectGltf(const std::string& folder, const std::string& name, const Polyorb& mesh,
                bool wire) {
    // Comparing the whole listing catches stray files as well as absent ones.
    EXPECT_EQ(namesIn(folder),
              (std::vector<std::string>{name + ".bin", name + ".gltf", name + ".png"}));
    const json document = json::parse(readText(folder + name + ".gltf"));
    // The URIs are bare names, relative to the .gltf file, so the three files keep working when
    // they are moved together.
    EXPECT_EQ(document.at("buffers")[0].at("uri"), name + ".bin");
    const std::vector<std::uint8_t> buffer = readBytes(folder + name + ".bin");
    EXPECT_EQ(document.at("buffers")[0].at("byteLength"), buffer.size());
    expectGltfMesh(document, buffer, mesh, wire);
    EXPECT_EQ(document.at("images")[0].at("uri"), name + ".png");
    expectTemplatePicture(readBytes(folder + name + ".png"));
}

// A number of an OBJ line that must read back to exactly the given float.
void expectReadsBackTo(const std::string& token, float expected, const std::string& line) {
    char* end = nullptr;
    const float value = std::strtof(token.c_str(), &end);
    // The parse must use up the whole token, so something like 0.5x fails although strtof would
    // return 0.5.
    EXPECT_EQ(*end, '\0') << line;
    EXPECT_EQ(bitsOf(value), bitsOf(expected)) << line << ": " << token << " is not " << expected;
}

void expectObj(const std::string& folder, const std::string& name, const Polyorb& mesh, bool wire) {
    // The expected arrays are turned once up front; the running counts below then index them in
    // the order of the file's lines.
    const std::vector<float> positionsYUp = movedYUp(mesh.positions);
    const std::vector<float> normalsYUp = movedYUp(mesh.normals);
    EXPECT_EQ(namesIn(folder),
              (std::vector<std::string>{name + ".mtl", name + ".obj", name + ".png"}));
    std::istringstream text(readText(folder + name + ".obj"));
    std::size_t positions = 0;
    std::size_t texCoords = 0;
    std::size_t normals = 0;
    std::vector<std::uint32_t> triangles;
    std::vector<std::uint32_t> segments;
    std::string mtllib;
    std::string line;
    // Sorts lines by their first word. Kinds not named below, such as comments, pass without a
    // check.
    while (std::getline(text, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        std::vector<std::string> values;
        for (std::string value; fields >> value;) {
            values.push_back(value);
        }
        if (kind == "v") {
            ASSERT_EQ(values.size(), 3u) << line;
            // Stops before an extra v line would index past the expected array; too few lines are
            // caught by the counts after the loop.
            ASSERT_LT(positions * 3, mesh.positions.size());
            for (std::size_t k = 0; k < 3; ++k) {
                expectReadsBackTo(values[k], positionsYUp[positions * 3 + k], line);
            }
            ++positions;
        } else if (kind == "vt") {
            ASSERT_EQ(values.size(), 2u) << line;
            ASSERT_LT(texCoords * 2, mesh.texCoords.size());
            // The first coordinate is taken as it is; only the second is flipped. The flip is done
            // in float, so t = 0.25 must read back as exactly 0.75.
            expectReadsBackTo(values[0], mesh.texCoords[texCoords * 2], line);
            // OBJ counts t from the bottom of the picture.
            expectReadsBackTo(values[1], 1.0f - mesh.texCoords[texCoords * 2 + 1], line);
            ++texCoords;
        } else if (kind == "vn") {
            ASSERT_EQ(values.size(), 3u) << line;
            ASSERT_LT(normals * 3, mesh.normals.size());
            for (std::size_t k = 0; k < 3; ++k) {
                expectReadsBackTo(values[k], normalsYUp[normals * 3 + k], line);
            }
            ++normals;
        } else if (kind == "f") {
            ASSERT_EQ(values.size(), 3u) << line;
            // A corner has the form position/texture/normal, such as 5/5/5. A form like 5//5 makes
            // sscanf stop after one number and fails the test.
            for (const std::string& corner : values) {
                unsigned v = 0;
                unsigned vt = 0;
                unsigned vn = 0;
                ASSERT_EQ(std::sscanf(corner.c_str(), "%u/%u/%u", &v, &vt, &vn), 3) << line;
                // The mesh has one index for position, texture coordinate and normal together, so
                // the three numbers must agree and v alone is kept.
                EXPECT_TRUE(v == vt && v == vn) << line;
                // OBJ counts from 1. An index of 0 would wrap to 4294967295 and show up in the
                // comparison with the mesh's indices.
                triangles.push_back(v - 1);
            }
        } else if (kind == "l") {
            ASSERT_EQ(values.size(), 2u) << line;
            for (const std::string& end : values) {
                // The two ends are stored flat, one after the other, which is the layout
                // wireIndices is compared in.
                segments.push_back(static_cast<std::uint32_t>(std::stoul(end)) - 1);
            }
        } else if (kind == "mtllib") {
            // Skips the 7 characters of "mtllib " and keeps the rest of the line whole, so a name
            // with spaces is not cut.
            mtllib = line.substr(7);
        }
    }
    // The loop checked the values that were there; these counts make sure that none were left out.
    EXPECT_EQ(positions, mesh.vertexCount());
    EXPECT_EQ(texCoords, mesh.texCoordCount());
    EXPECT_EQ(normals, mesh.normalCount());
    EXPECT_EQ(triangles, mesh.triangleIndices) << "1-based indices, the mesh's order";
    // Without wire the expected list is empty, so a single l line is a failure.
    EXPECT_EQ(segments, wire ? mesh.wireIndices : std::vector<std::uint32_t>{});

    EXPECT_EQ(mtllib, name + ".mtl");
    const std::string material = readText(folder + name + ".mtl");
    // The newline in the pattern ends the name, so a longer name that merely starts with atlas
    // does not match.
    EXPECT_NE(material.find("newmtl atlas\n"), std::string::npos) << material;
    EXPECT_NE(material.find("map_Kd " + name + ".png\n"), std::string::npos) << material;
    // The picture as it is: full diffuse and no ambient of its own to wash it out.
    EXPECT_NE(material.find("\nKd 1 1 1\n"), std::string::npos) << material;
    EXPECT_NE(material.find("\nKa 0 0 0\n"), std::string::npos) << material;
    expectTemplatePicture(readBytes(folder + name + ".png"));
}

void expectPly(const std::string& path, const Polyorb& mesh) {
    const std::vector<std::uint8_t> file = readBytes(path);
    const std::string endHeader = "end_header\n";
    // The header is searched for as bytes because binary data follows it directly and cannot be
    // read as lines.
    const auto found = std::search(file.begin(), file.end(), endHeader.begin(), endHeader.end());
    ASSERT_NE(found, file.end());
    const std::size_t bodyStart = static_cast<std::size_t>(found - file.begin()) + endHeader.size();
    std::istringstream header(std::string(file.begin(), found));
    std::vector<std::string> lines;
    for (std::string line; std::getline(header, line);) {
        // rfind with position 0 tests the start of the line only. Comment lines are left out, so
        // their text is free to change.
        if (line.rfind("comment ", 0) != 0) {
            lines.push_back(line);
        }
    }
    // The order matters as much as the names, since it fixes the layout of the body: ten floats,
    // 40 bytes, for a vertex, and 1 + 3 * 4 = 13 bytes for a face.
    const std::vector<std::string> expected = {
        "ply",
        "format binary_little_endian 1.0",
        "element vertex " + std::to_string(mesh.vertexCount()),
        "property float x",
        "property float y",
        "property float z",
        "property float nx",
        "property float ny",
        "property float nz",
        "property float s",
        "property float t",
        "property float u",
        "property float v",
        "element face " + std::to_string(mesh.triangleCount()),
        "property list uchar uint vertex_indices"};
    EXPECT_EQ(lines, expected);

    // Per vertex its position and normal bit for bit, Y up, then s and 1 - t twice (for the
    // readers that know one name or the other), counted from the bottom of the picture.
    const std::vector<float> positionsYUp = movedYUp(mesh.positions);
    const std::vector<float> normalsYUp = movedYUp(mesh.normals);
    std::vector<float> vertices;
    // Builds the expected body in full, vertices first and faces after, so that one comparison at
    // the end covers it.
    for (std::uint32_t v = 0; v < mesh.vertexCount(); ++v) {
        vertices.insert(vertices.end(), positionsYUp.begin() + v * 3,
                        positionsYUp.begin() + v * 3 + 3);
        vertices.insert(vertices.end(), normalsYUp.begin() + v * 3, normalsYUp.begin() + v * 3 + 3);
        const float s = mesh.texCoords[v * 2];
        const float fromBottom = 1.0f - mesh.texCoords[v * 2 + 1];
        vertices.insert(vertices.end(), {s, fromBottom, s, fromBottom});
    }
    std::vector<std::uint8_t> body = bytesOf(vertices);
    for (std::size_t i = 0; i < mesh.triangleIndices.size(); i += 3) {
        // The uchar in front of a face's list: its number of corners.
        body.push_back(3);
        const std::vector<std::uint8_t> corners = bytesOf(std::vector<std::uint32_t>(
            mesh.triangleIndices.begin() + i, mesh.triangleIndices.begin() + i + 3));
        body.insert(body.end(), corners.begin(), corners.end());
    }
    // The form of std::equal with both ends also compares lengths, so missing or surplus bytes at
    // the end of the file fail too.
    EXPECT_TRUE(std::equal(file.begin() + static_cast<std::ptrdiff_t>(bodyStart), file.end(),
                           body.begin(), body.end()))
        << "the body is not the mesh's vertices and triangles";
}

class ExportedFile : public ::testing::TestWithParam<ExportCase> {};

// Runs the tool once for a case, builds the same mesh in this process, and hands both to the
// checker of the format. A folder named after the case keeps the outputs of different cases apart.
TEST_P(ExportedFile, HoldsTheViewersMesh) {
    const ExportCase& exportCase = GetParam();
    const std::string folder = scratchFolder(exportCase.name());
    const std::string name = "sphere";
    const std::string path = folder + name + "." + exportCase.extension;
    const RunResult result = runExport(exportCase.arguments(path));
    // Nothing below makes sense without a file, so a failed run ends the test here and shows the
    // tool's own message.
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");

    const Polyorb mesh = meshOf(exportCase);
    if (exportCase.extension == "glb") {
        // The single-file formats have their folder listing checked here; expectGltf and expectObj
        // check theirs, which include the companion files.
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{"sphere.glb"});
        expectGlb(path, mesh, exportCase.wire);
    } else if (exportCase.extension == "gltf") {
        expectGltf(folder, name, mesh, exportCase.wire);
    } else if (exportCase.extension == "obj") {
        expectObj(folder, name, mesh, exportCase.wire);
    } else {
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{"sphere.ply"});
        expectPly(path, mesh);
    }
}

INSTANTIATE_TEST_SUITE_P(FormatsAndStyles, ExportedFile, ::testing::ValuesIn(allCases()),
                         [](const auto& test) { return test.param.name(); });

// Blender imports OBJ's l lines as loose edges on the faces: without --obj-wire there are none,
// while glTF, whose clients keep a LINES primitive apart, has its wire by default.
TEST(ExportedWire, GoesIntoObjOnlyWhenAskedFor) {
    const std::string folder = scratchFolder("default_wire");
    // The exit status has to be asserted first: a missing file reads as an empty string, which
    // contains no l line either and would pass.
    ASSERT_EQ(runExport({"-o", folder + "w.obj"}).exitStatus, 0);
    EXPECT_EQ(readText(folder + "w.obj").find("\nl "), std::string::npos);
    ASSERT_EQ(runExport({"-o", folder + "w.glb"}).exitStatus, 0);
    // Two primitives are the triangles and the lines, here without any wire option given.
    EXPECT_EQ(splitGlb(readBytes(folder + "w.glb")).json.at("meshes")[0].at("primitives").size(),
              2u);
}

// The arguments hold no -o, because the test appends it and runs the same case for two formats.
struct SmallRadiusCase {
    const char* name;
    std::vector<std::string> arguments;
};

void PrintTo(const SmallRadiusCase& smallRadius, std::ostream* out) {
    *out << smallRadius.name;
}

// Copies the bytes in the host's order, so the values are right on a little-endian machine. Up to
// 3 bytes at the end are dropped: 10 bytes give 2 floats.
std::vector<float> floatsOf(const std::vector<std::uint8_t>& bytes) {
    std::vector<float> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}

void expectFiniteFloats(const std::vector<float>& values, const std::string& what) {
    const auto bad = std::find_if(values.begin(), values.end(),
                                  [](float value) { return !std::isfinite(value); });
    // The message is built only when the check fails, so *bad is not read at the end iterator.
    EXPECT_EQ(bad, values.end()) << what << ": float " << (bad - values.begin()) << " is " << *bad;
}

class SmallRadius : public ::testing::TestWithParam<SmallRadiusCase> {};

// Just above the radii that are refused, every float of the files is a finite number and no
// normal is zero: the glTF buffers and bounds and the PLY vertices.
TEST_P(SmallRadius, WritesOnlyFiniteFloats) {
    const std::string folder = scratchFolder(GetParam().name);
    std::vector<std::string> arguments = GetParam().arguments;
    // The output path goes last on purpose: the second run replaces arguments.back() and keeps
    // everything else.
    arguments.insert(arguments.end(), {"-o", folder + "s.glb"});
    RunResult result = runExport(arguments);
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    arguments.back() = folder + "s.ply";
    result = runExport(arguments);
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;

    const GlbParts glb = splitGlb(readBytes(folder + "s.glb"));
    const json& attributes = glb.json.at("meshes")[0].at("primitives")[0].at("attributes");
    // The texture coordinates are included although they are not lengths: a division by a
    // vanishing length could spoil any of the three.
    for (const char* attribute : {"POSITION", "NORMAL", "TEXCOORD_0"}) {
        expectFiniteFloats(floatsOf(accessorBytes(glb.json, glb.binary, attributes.at(attribute))),
                           attribute);
    }
    const json& position = glb.json.at("accessors").at(attributes.at("POSITION").get<int>());
    // JSON cannot express infinity or NaN, and nlohmann's writer puts null in their place, so a
    // bound that is not a number points to such a value.
    for (const char* bound : {"min", "max"}) {
        for (const json& value : position.at(bound)) {
            EXPECT_TRUE(value.is_number()) << bound << " holds " << value;
        }
    }

    const std::vector<std::uint8_t> ply = readBytes(folder + "s.ply");
    const std::string endHeader = "end_header\n";
    const auto found = std::search(ply.begin(), ply.end(), endHeader.begin(), endHeader.end());
    ASSERT_NE(found, ply.end());
    const std::string header(ply.begin(), found);
    // 15 is the length of "element vertex "; stoul then reads the digits and stops at the line's
    // end.
    const std::size_t countAt = header.find("element vertex ") + 15;
    const std::size_t vertices = std::stoul(header.substr(countAt));
    const auto body = found + static_cast<std::ptrdiff_t>(endHeader.size());
    // Makes sure that the vertex block, 40 bytes for each vertex, is there before it is sliced;
    // the faces after it are not looked at.
    ASSERT_GE(ply.end() - body, static_cast<std::ptrdiff_t>(vertices * 40));
    const std::vector<float> values = floatsOf(
        std::vector<std::uint8_t>(body, body + static_cast<std::ptrdiff_t>(vertices * 40)));
    expectFiniteFloats(values, "PLY vertices");
    for (std::size_t v = 0; v < vertices; ++v) {
        // A vertex takes ten floats: position at 0 to 2, normal at 3 to 5, texture coordinates at
        // 6 to 9. For v = 2 the normal starts at float 23.
        const float* normal = &values[v * 10 + 3];
        EXPECT_TRUE(normal[0] != 0.0f || normal[1] != 0.0f || normal[2] != 0.0f)
            << "vertex " << v << " has no normal";
    }
}

// At 1e-22 a squared length is about 1e-44, far below the smallest normal float (about 1.2e-38),
// so float arithmetic on such lengths loses its digits or gives zero. Level 20 makes the edges
// shorter still.
INSTANTIATE_TEST_SUITE_P(
    NearTheLimit, SmallRadius,
    ::testing::Values(
        SmallRadiusCase{"smoothLevel1", {"--smooth", "--radius", "1e-22", "--level", "1"}},
        SmallRadiusCase{"smoothLevel20", {"--smooth", "--radius", "1e-22", "--level", "20"}},
        SmallRadiusCase{"flatLevel20", {"--radius", "1e-22", "--level", "20"}}),
    [](const auto& test) { return std::string(test.param.name); });

// The radius reaches every position, and only the positions: normals stay unit vectors.
TEST(ExportedRadius, ScalesThePositionsOnly) {
    const std::string folder = scratchFolder("radius");
    const RunResult result = runExport({"--radius", "2.5", "--smooth", "-o", folder + "r.ply"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    // The level is 3 although the command names none, so this depends on the tool's default. 2.5
    // is exact in a float, which the bitwise comparison of positions needs.
    expectPly(folder + "r.ply", Polyorb(2.5f, 3, true));
}

// A file's triangles as its reader sees them: each corner's position and normal.
struct Corner {
    // Doubles, so that the squares and cross products of edges at radius 1e-22 stay well inside
    // the number range, where floats would underflow.
    double position[3];
    double normal[3];
};
using Triangles = std::vector<std::array<Corner, 3>>;

// Resolves the indices into one record for each corner, which gives the three formats a common
// shape to compare. The number of indices must be a multiple of 3, as only whole triangles get a
// place.
Triangles trianglesOf(const std::vector<float>& positions, const std::vector<float>& normals,
                      const std::vector<std::uint32_t>& corners) {
    Triangles triangles(corners.size() / 3);
    for (std::size_t i = 0; i < corners.size(); ++i) {
        // Index 7 is corner 1 of triangle 2. The at() calls below throw when an index points
        // outside the arrays.
        Corner& corner = triangles[i / 3][i % 3];
        for (std::size_t k = 0; k < 3; ++k) {
            corner.position[k] = positions.at(3 * corners[i] + k);
            corner.normal[k] = normals.at(3 * corners[i] + k);
        }
    }
    return triangles;
}

// Returns the positions as stored, without the node's rotation, so they are in the mesh's own axes
// with north on +Z.
Triangles glbTriangles(const std::string& path) {
    const GlbParts glb = splitGlb(readBytes(path));
    const json& primitive = glb.json.at("meshes")[0].at("primitives")[0];
    const json& attributes = primitive.at("attributes");
    const std::vector<std::uint8_t> indexBytes =
        accessorBytes(glb.json, glb.binary, primitive.at("indices"));
    std::vector<std::uint32_t> corners(indexBytes.size() / 4);
    std::memcpy(corners.data(), indexBytes.data(), corners.size() * 4);
    return trianglesOf(floatsOf(accessorBytes(glb.json, glb.binary, attributes.at("POSITION"))),
                       floatsOf(accessorBytes(glb.json, glb.binary, attributes.at("NORMAL"))),
                       corners);
}

// Finds the end of the text header, takes the two counts from it, and reads the vertex block and
// then the face block at offsets computed from them.
Triangles plyTriangles(const std::string& path) {
    const std::vector<std::uint8_t> ply = readBytes(path);
    const std::string endHeader = "end_header\n";
    const auto found = std::search(ply.begin(), ply.end(), endHeader.begin(), endHeader.end());
    const std::string header(ply.begin(), found);
    const std::size_t vertices = std::stoul(header.substr(header.find("element vertex ") + 15));
    const std::size_t faces = std::stoul(header.substr(header.find("element face ") + 13));
    const std::size_t body = static_cast<std::size_t>(found - ply.begin()) + endHeader.size();
    // The exact size is checked before any slicing, because the reads below trust the two counts.
    // At level 1 the 20 faces take 20 * 13 = 260 bytes.
    if (ply.size() != body + vertices * 40 + faces * 13) {
        ADD_FAILURE() << path << " is not as long as its header says";
        return {};
    }
    const std::vector<float> values = floatsOf(
        std::vector<std::uint8_t>(ply.begin() + static_cast<std::ptrdiff_t>(body),
                                  ply.begin() + static_cast<std::ptrdiff_t>(body + vertices * 40)));
    std::vector<float> positions;
    std::vector<float> normals;
    for (std::size_t v = 0; v < vertices; ++v) {
        // Takes floats 0 to 2 as position and 3 to 5 as normal; the four texture values after them
        // are passed over.
        positions.insert(positions.end(), &values[v * 10], &values[v * 10 + 3]);
        normals.insert(normals.end(), &values[v * 10 + 3], &values[v * 10 + 6]);
    }
    std::vector<std::uint32_t> corners;
    for (std::size_t f = 0; f < faces; ++f) {
        // Face f starts 13 * f bytes after the vertices. The 1 added below skips its corner count,
        // so for f = 2 the corners are at 27, 31 and 35 from the start of the face block.
        const std::size_t at = body + vertices * 40 + f * 13;
        for (std::size_t k = 0; k < 3; ++k) {
            corners.push_back(read32(ply, at + 1 + 4 * k));
        }
    }
    return trianglesOf(positions, normals, corners);
}

// OBJ's f lines name a position and a normal for each corner, 1-based.
Triangles objTriangles(const std::string& path) {
    std::istringstream text(readText(path));
    std::vector<float> positions;
    std::vector<float> normals;
    // Entries 0 to 2 are the corners' position indices and 3 to 5 their normal indices, kept apart
    // because OBJ allows them to differ.
    std::vector<std::array<std::uint32_t, 6>> faces;
    for (std::string line; std::getline(text, line);) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "v" || kind == "vn") {
            std::vector<float>& into = kind == "v" ? positions : normals;
            for (int k = 0; k < 3; ++k) {
                std::string value;
                fields >> value;
                into.push_back(std::strtof(value.c_str(), nullptr));
            }
        } else if (kind == "f") {
            std::array<std::uint32_t, 6> face{};
            for (std::size_t k = 0; k < 3; ++k) {
                std::string corner;
                fields >> corner;
                // stoul stops at the first slash, and the part after the last slash is the normal:
                // 5/6/7 gives position 4 and normal 6, counted from 0.
                face[k] = static_cast<std::uint32_t>(std::stoul(corner)) - 1;
                face[3 + k] =
                    static_cast<std::uint32_t>(std::stoul(corner.substr(corner.rfind('/') + 1))) -
                    1;
            }
            faces.push_back(face);
        }
    }
    // Faces are resolved only after the whole text has been read, so it does not matter whether
    // their v and vn lines come before or after them.
    Triangles triangles;
    for (const auto& face : faces) {
        std::array<Corner, 3> triangle{};
        for (std::size_t k = 0; k < 3; ++k) {
            for (std::size_t c = 0; c < 3; ++c) {
                triangle[k].position[c] = positions.at(3 * face[k] + c);
                triangle[k].normal[c] = normals.at(3 * face[3 + k] + c);
            }
        }
        triangles.push_back(triangle);
    }
    return triangles;
}

// A vector of length 0 gives NaN components. Callers have to compare in a way that NaN does not
// pass.
std::array<double, 3> unit(const double (&v)[3]) {
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / length, v[1] / length, v[2] / length};
}

// The radius is kept as text, so it reaches the command line exactly as written and can also be
// part of the test name.
struct RadiusCase {
    const char* radius;
    bool smooth;
    int level;

    // The exporter's call that writes this sphere to output.
    std::vector<std::string> arguments(const std::string& output) const {
        std::vector<std::string> result = {"--radius", radius, "--level", std::to_string(level)};
        if (smooth) {
            result.push_back("--smooth");
        }
        result.insert(result.end(), {"-o", output});
        return result;
    }
};

void PrintTo(const RadiusCase& c, std::ostream* out) {
    *out << c.radius << (c.smooth ? " smooth" : " flat") << " level " << c.level;
}

// The case's name in test listings, with no '-', which GoogleTest does not take.
std::string radiusCaseName(const ::testing::TestParamInfo<RadiusCase>& test) {
    // For example 1e-22, smooth, level 20 becomes 1em22_smooth_l20.
    std::string name = std::string(test.param.radius) + (test.param.smooth ? "_smooth" : "_flat") +
                       "_l" + std::to_string(test.param.level);
    std::replace(name.begin(), name.end(), '-', 'm');
    return name;
}

class NormalsAtRadius : public ::testing::TestWithParam<RadiusCase> {};

// Read back from each format, every corner's normal is a unit vector that points where the
// surface faces: the triangle's own normal (from the positions the file holds) when flat, away
// from the centre when smooth.
TEST_P(NormalsAtRadius, AreUnitAndFaceOutwardInEveryFormat) {
    const RadiusCase& c = GetParam();
    const std::string folder = scratchFolder("normals");
    // Pairs an extension with the reader that turns such a file into Triangles, so that the loop
    // below is the same for the three formats.
    const struct {
        const char* extension;
        Triangles (*read)(const std::string&);
    } formats[] = {{"glb", glbTriangles}, {"ply", plyTriangles}, {"obj", objTriangles}};
    for (const auto& format : formats) {
        const std::string path = folder + "n." + format.extension;
        const RunResult result = runExport(c.arguments(path));
        ASSERT_EQ(result.exitStatus, 0) << format.extension << ": " << result.standardError;
        // No turning is needed here for the Y-up formats: normals are judged against positions of
        // the same file, and a rotation moves both alike.
        const Triangles triangles = format.read(path);
        // Each of the icosahedron's 20 faces is split into level * level triangles: 20 at level 1,
        // 8000 at level 20.
        ASSERT_EQ(triangles.size(), static_cast<std::size_t>(20 * c.level * c.level))
            << format.extension;
        // Counts the bad corners and describes the first, so a broken export gives one readable
        // failure instead of thousands.
        std::size_t wrong = 0;
        std::string first;
        for (std::size_t t = 0; t < triangles.size(); ++t) {
            const std::array<Corner, 3>& triangle = triangles[t];
            double e1[3];
            double e2[3];
            for (std::size_t k = 0; k < 3; ++k) {
                e1[k] = triangle[1].position[k] - triangle[0].position[k];
                e2[k] = triangle[2].position[k] - triangle[0].position[k];
            }
            // The cross product of the two edges depends on the order of the corners, so for flat
            // meshes a triangle wound the other way gives the opposite direction and fails.
            const double cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                     e1[0] * e2[1] - e1[1] * e2[0]};
            const std::array<double, 3> face = unit(cross);
            for (const Corner& corner : triangle) {
                // The sphere is centred on the origin, so the direction of a corner's position is
                // its outward direction.
                const std::array<double, 3> expected = c.smooth ? unit(corner.position) : face;
                const double* n = corner.normal;
                const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                // The cosine of the angle to the expected direction; above 1 - 1e-6 means within
                // about 0.08 degrees. The check below negates the passing conditions, so a NaN
                // from unit counts as wrong.
                const double along = n[0] * expected[0] + n[1] * expected[1] + n[2] * expected[2];
                // A float vector rounded from an exact one; OBJ's text reads back to the floats.
                if (!(std::fabs(length - 1.0) < 1e-6) || !(along > 1.0 - 1e-6)) {
                    if (wrong++ == 0) {
                        first = "triangle " + std::to_string(t) + ": length " +
                                std::to_string(length) + ", cosine " + std::to_string(along);
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0u) << format.extension << ", first " << first;
    }
}

class SphereAtRadius : public ::testing::TestWithParam<RadiusCase> {};

// At the smallest and the largest radius taken, read back from each format, every corner is the
// unit sphere's (the mesh at radius 1) times the radius to 1e-6 of the radius, on the sphere to
// 1e-6 of the radius, and its normal the unit sphere's to 1e-6 and of length 1 to 1e-6. OBJ and
// PLY hold the mesh turned to +Y up: (x, y, z) as (x, z, -y).
TEST_P(SphereAtRadius, IsTheUnitSphereScaledInEveryFormat) {
    const RadiusCase& c = GetParam();
    // Rounded to a float first and then widened, so the reference is the float nearest to the text
    // and not the exact decimal.
    const double radius = std::strtof(c.radius, nullptr);
    const Polyorb unitMesh(1.0f, c.level, c.smooth);
    // Within this test the name stands for the reference triangles and hides the function unit.
    const Triangles unit =
        trianglesOf(unitMesh.positions, unitMesh.normals, unitMesh.triangleIndices);
    const std::string folder = scratchFolder("sphere");
    const struct {
        const char* extension;
        Triangles (*read)(const std::string&);
        bool yUp;
    } formats[] = {
        {"glb", glbTriangles, false}, {"ply", plyTriangles, true}, {"obj", objTriangles, true}};
    for (const auto& format : formats) {
        const std::string path = folder + "s." + format.extension;
        const RunResult result = runExport(c.arguments(path));
        ASSERT_EQ(result.exitStatus, 0) << format.extension << ": " << result.standardError;
        const Triangles triangles = format.read(path);
        // Equal counts allow both lists to be walked with the same index; the comparison also
        // relies on the file keeping the mesh's triangle order.
        ASSERT_EQ(triangles.size(), unit.size()) << format.extension;
        std::size_t wrong = 0;
        std::string first;
        for (std::size_t t = 0; t < triangles.size(); ++t) {
            for (std::size_t k = 0; k < 3; ++k) {
                const Corner& got = triangles[t][k];
                const Corner& want = unit[t][k];
                // Brings a reference vector into the axes of the file and scales it: (1, 2, 3)
                // with scale 10 becomes (10, 30, -20) for OBJ and PLY, and (10, 20, 30) for GLB.
                const auto turned = [&](const double* v, double scale) {
                    return format.yUp
                               ? std::array<double, 3>{v[0] * scale, v[2] * scale, -v[1] * scale}
                               : std::array<double, 3>{v[0] * scale, v[1] * scale, v[2] * scale};
                };
                const std::array<double, 3> position = turned(want.position, radius);
                // Normals are turned like positions but keep scale 1, since the radius must not
                // reach them.
                const std::array<double, 3> normal = turned(want.normal, 1.0);
                double positionOff = 0, normalOff = 0, length2 = 0, normal2 = 0;
                // Sums the squares for four lengths: the error of the position, the error of the
                // normal, and the position and normal themselves.
                for (std::size_t i = 0; i < 3; ++i) {
                    positionOff += std::pow(got.position[i] - position[i], 2);
                    normalOff += std::pow(got.normal[i] - normal[i], 2);
                    length2 += got.position[i] * got.position[i];
                    normal2 += got.normal[i] * got.normal[i];
                }
                // The two position errors are divided by the radius, so one limit serves both ends
                // of the range: at radius 1e6 it allows an error of 1, at 1e-22 one of 1e-28.
                const double off[4] = {std::sqrt(positionOff) / radius,
                                       std::fabs(std::sqrt(length2) / radius - 1.0),
                                       std::sqrt(normalOff), std::fabs(std::sqrt(normal2) - 1.0)};
                // The count goes up only when the limit is exceeded, because && skips the right
                // side otherwise; it was 0 before the first bad corner, so only that one is
                // described.
                if (!(*std::max_element(off, off + 4) <= 1e-6) && wrong++ == 0) {
                    first = "triangle " + std::to_string(t) + " corner " + std::to_string(k) +
                            ": off the scaled point by " + std::to_string(off[0]) +
                            " radii, off the sphere by " + std::to_string(off[1]) +
                            ", normal off by " + std::to_string(off[2]) + ", of length 1 + " +
                            std::to_string(off[3]);
                }
            }
        }
        EXPECT_EQ(wrong, 0u) << format.extension << ", first " << first;
    }
}

// Both styles at both ends of the range, at level 20, where the edges are shortest in relation to
// the radius.
INSTANTIATE_TEST_SUITE_P(SmallestAndLargest, SphereAtRadius,
                         ::testing::Values(RadiusCase{"1e-22", false, 20},
                                           RadiusCase{"1e-22", true, 20},
                                           RadiusCase{"1e6", false, 20},
                                           RadiusCase{"1e6", true, 20}),
                         radiusCaseName);

// Radii across the range taken (1e-22 the smallest), the finest level and
// the icosahedron itself.
INSTANTIATE_TEST_SUITE_P(
    Radii, NormalsAtRadius,
    ::testing::Values(RadiusCase{"1e-6", false, 20}, RadiusCase{"1e-6", true, 20},
                      RadiusCase{"1e-3", false, 20}, RadiusCase{"1e-3", true, 20},
                      RadiusCase{"1", false, 20}, RadiusCase{"1", true, 20},
                      RadiusCase{"1e6", false, 20}, RadiusCase{"1e6", true, 20},
                      RadiusCase{"1e-22", false, 20}, RadiusCase{"1e-22", true, 20},
                      RadiusCase{"1e-22", false, 1}, RadiusCase{"1e-22", true, 1}),
    radiusCaseName);

}  // namespace
