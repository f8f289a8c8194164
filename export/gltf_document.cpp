/*
 * Turns a mesh and its atlas into a glTF 2.0 document: a JSON tree and the one binary buffer it
 * describes. Vertex and index arrays are packed to bytes, appended to the buffer through a builder
 * that records one view for each append, and then described by accessors that primitives refer to
 * by number. Those numbers are written as literals, so the order in which views, accessors and
 * materials are added is part of the format. The buffer's length goes into the JSON only after the
 * last append, and the buffer is moved out at the end.
 */
#include "gltf_document.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "polyorb/little_endian.h"

namespace polyorb {

namespace {

using Json = nlohmann::ordered_json;

// Constants of the glTF 2.0 schema.
constexpr int componentFloat = 5126;
constexpr int componentUint32 = 5125;
constexpr int targetArrayBuffer = 34962;
constexpr int targetElementArrayBuffer = 34963;
constexpr int modeLines = 1;
constexpr int modeTriangles = 4;
constexpr int filterLinear = 9729;
constexpr int filterLinearMipmapLinear = 9987;
constexpr int wrapRepeat = 10497;

// glTF's up axis is +Y and the mesh's pole is +Z: the node turns the mesh by -90 degrees about X,
// as the viewer does before it draws, so every client shows north up and the buffers keep the
// mesh's floats as they are. A unit quaternion x y z w.
Json upAxisRotation() {
    // The x y z part is the axis times sin(-45 degrees) and w is cos(-45 degrees), both half the
    // turn. A point (x, y, z) becomes (x, z, -y), so the pole (0, 0, 1) lands on (0, 1, 0).
    const double half = std::sqrt(0.5);
    return Json::array({-half, 0.0, 0.0, half});
}

// The viewer's wireframe grey, 0.3 in sRGB, as glTF's linear base colour.
constexpr double wireGrey = 0.0732;

// Keeps the view list and the bytes in step: a view's number is its place in views_, and buffer_
// is a multiple of 4 long between calls.
class BufferBuilder {
  public:
    // Appends bytes as a new buffer view, 4-byte aligned; returns the view's number.
    int addView(const std::vector<std::uint8_t>& bytes, int target) {
        // The offset is read before the bytes go in and is aligned because the previous call
        // padded the end. The length leaves the padding out: 10 bytes at offset 0 give byteLength
        // 10, and the next view starts at 12.
        Json view = {{"buffer", 0}, {"byteOffset", buffer_.size()}, {"byteLength", bytes.size()}};
        // Target 0 means no target: the picture's view holds neither vertices nor indices, so the
        // key is left out.
        if (target != 0) {
            view["target"] = target;
        }
        views_.push_back(view);
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
        buffer_.resize((buffer_.size() + 3) / 4 * 4, 0);
        return static_cast<int>(views_.size() - 1);
    }
    const Json& views() const { return views_; }
    std::vector<std::uint8_t>& buffer() { return buffer_; }

  private:
    Json views_ = Json::array();
    std::vector<std::uint8_t> buffer_;
};

std::vector<std::uint8_t> floatBytes(const std::vector<float>& values) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(values.size() * 4);
    for (float value : values) {
        appendFloat(bytes, value);
    }
    return bytes;
}

std::vector<std::uint8_t> indexBytes(const std::vector<std::uint32_t>& values) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(values.size() * 4);
    for (std::uint32_t value : values) {
        appendUint32(bytes, value);
    }
    return bytes;
}

// The bounds of the positions, as doubles equal to the floats, so they print exactly.
void positionBounds(const std::vector<float>& positions, Json& min, Json& max) {
    // Seeds both bounds with the first vertex, so positions must hold at least one. In the loop i
    // % 3 picks the axis, as the values run x y z x y z.
    float low[3] = {positions[0], positions[1], positions[2]};
    float high[3] = {positions[0], positions[1], positions[2]};
    for (std::size_t i = 0; i < positions.size(); ++i) {
        low[i % 3] = std::min(low[i % 3], positions[i]);
        high[i % 3] = std::max(high[i % 3], positions[i]);
    }
    min = Json::array({double{low[0]}, double{low[1]}, double{low[2]}});
    max = Json::array({double{high[0]}, double{high[1]}, double{high[2]}});
}

// Describes a tightly packed view read from its start. The count is in elements, not bytes or
// floats: 12 vertices are 36 floats but count 12 as VEC3.
Json accessor(int view, int componentType, std::size_t count, const char* type) {
    return {
        {"bufferView", view}, {"componentType", componentType}, {"count", count}, {"type", type}};
}

}  // namespace

// Works on single bytes, so a two-byte UTF-8 letter becomes two escapes, and a space (0x20)
// becomes %20. A slash is escaped too, so pass a bare file name, not a path. The unsigned type
// keeps c >> 4 within hex's 0 to 15 for bytes above 127.
std::string uriOf(const std::string& fileName) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri;
    for (unsigned char c : fileName) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

GltfDocument buildGltfDocument(const ExportInput& input, const std::string& bufferUri,
                               const std::string& imageUri) {
    const Polyorb& mesh = input.mesh;
    BufferBuilder builder;
    const int positionView = builder.addView(floatBytes(mesh.positions), targetArrayBuffer);
    const int normalView = builder.addView(floatBytes(input.mesh.normals), targetArrayBuffer);
    const int texCoordView = builder.addView(floatBytes(mesh.texCoords), targetArrayBuffer);
    const int triangleView =
        builder.addView(indexBytes(mesh.triangleIndices), targetElementArrayBuffer);

    Json positionAccessor = accessor(positionView, componentFloat, mesh.vertexCount(), "VEC3");
    positionBounds(mesh.positions, positionAccessor["min"], positionAccessor["max"]);
    // The places here are the numbers the primitives use: 0 positions, 1 normals, 2 texture
    // coordinates, 3 triangle indices. A new accessor belongs after these, or the literals below
    // must change.
    Json accessors = Json::array({
        positionAccessor,
        accessor(normalView, componentFloat, mesh.normalCount(), "VEC3"),
        accessor(texCoordView, componentFloat, mesh.texCoordCount(), "VEC2"),
        accessor(triangleView, componentUint32, mesh.triangleIndices.size(), "SCALAR"),
    });
    Json primitives =
        Json::array({{{"attributes", {{"POSITION", 0}, {"NORMAL", 1}, {"TEXCOORD_0", 2}}},
                      {"indices", 3},
                      {"material", 0},
                      {"mode", modeTriangles}}});
    // metallicFactor is given because glTF takes 1 when it is absent, which would shade the globe
    // as metal.
    Json materials = Json::array({{{"name", "atlas"},
                                   {"pbrMetallicRoughness",
                                    {{"baseColorTexture", {{"index", 0}}},
                                     {"metallicFactor", 0},
                                     {"roughnessFactor", 1}}}}});
    if (input.wire) {
        const int wireView =
            builder.addView(indexBytes(mesh.wireIndices), targetElementArrayBuffer);
        // Becomes accessor 4, and the material pushed below becomes 1. The lines share the
        // triangles' positions, so no vertex is stored twice.
        accessors.push_back(accessor(wireView, componentUint32, mesh.wireIndices.size(), "SCALAR"));
        primitives.push_back({{"attributes", {{"POSITION", 0}}},
                              {"indices", 4},
                              {"material", 1},
                              {"mode", modeLines}});
        // Unlit, as the viewer draws its wireframe.
        materials.push_back(
            {{"name", "wire"},
             {"pbrMetallicRoughness",
              {{"baseColorFactor", {wireGrey, wireGrey, wireGrey, 1}}, {"metallicFactor", 0}}},
             {"extensions", {{"KHR_materials_unlit", Json::object()}}}});
    }
    Json image = {{"name", "atlas"}};
    if (bufferUri.empty()) {
        // The picture's view comes last: number 5 with the wireframe, 4 without, hence the
        // returned number rather than a literal.
        image["bufferView"] = builder.addView(input.atlasPng, 0);
        image["mimeType"] = input.atlasIsJpeg ? "image/jpeg" : "image/png";
    } else {
        image["uri"] = imageUri;
    }

    // Must follow every addView, the picture's included, or the length would fall short of the
    // buffer.
    Json buffer = {{"byteLength", builder.buffer().size()}};
    if (!bufferUri.empty()) {
        buffer["uri"] = bufferUri;
    }
    // A brace list made up of pairs led by strings becomes a JSON object; lists of one are
    // therefore built with Json::array.
    Json document = {
        {"asset",
         {{"version", "2.0"},
          {"generator", input.generator},
          {"extras", {{"settings", input.settings}}}}},
        {"scene", 0},
        {"scenes", Json::array({{{"nodes", Json::array({0})}}})},
        {"nodes",
         Json::array({{{"name", "polyorb"}, {"rotation", upAxisRotation()}, {"mesh", 0}}})},
        {"meshes", Json::array({{{"name", "polyorb"}, {"primitives", primitives}}})},
        {"materials", materials},
        {"textures", Json::array({{{"sampler", 0}, {"source", 0}}})},
        // The viewer's texture settings.
        {"samplers", Json::array({{{"magFilter", filterLinear},
                                   {"minFilter", filterLinearMipmapLinear},
                                   {"wrapS", wrapRepeat},
                                   {"wrapT", wrapRepeat}}})},
        {"images", Json::array({image})},
        {"accessors", accessors},
        {"bufferViews", builder.views()},
        {"buffers", Json::array({buffer})},
    };
    // glTF requires each extension a file uses to be listed here, and only the wire material uses
    // one.
    if (input.wire) {
        document["extensionsUsed"] = Json::array({"KHR_materials_unlit"});
    }
    // The .gltf is read by people too; the GLB chunk stays compact.
    return {document.dump(bufferUri.empty() ? -1 : 2), std::move(builder.buffer())};
}

}  // namespace polyorb
