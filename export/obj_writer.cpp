// Wavefront OBJ: v, vt, vn and f v/vt/vn lines with 1-based indices, l lines for the wireframe
// when asked for, and a material file whose map_Kd names the atlas picture. OBJ puts the texture
// origin at the bottom left, the mesh at the top left: vt's second number is 1 - t. Positions and
// normals are written Y up (yUp), as OBJ importers expect.
#include <cstdio>

#include "export_writers.h"

namespace polyorb {

namespace {

class TextOut {
  public:
    template <typename... Values>
    void line(const char* format, Values... values) {
        char text[160];
        const int length = std::snprintf(text, sizeof text, format, values...);
        text_.append(text, static_cast<std::size_t>(length));
    }
    void raw(const std::string& text) { text_ += text; }
    std::vector<std::uint8_t> bytes() const { return {text_.begin(), text_.end()}; }

  private:
    std::string text_;
};

std::vector<std::uint8_t> objText(const ExportInput& input, const std::string& materialName) {
    const Polyorb& mesh = input.mesh;
    TextOut out;
    out.raw("# " + input.generator + ": " + input.settings + "\n");
    out.raw("mtllib " + materialName + "\n");
    out.raw("o polyorb\n");
    for (std::size_t v = 0; v < mesh.vertexCount(); ++v) {
        const std::array<float, 3> p = yUp(mesh.positions, v);
        out.line("v %.9g %.9g %.9g\n", double{p[0]}, double{p[1]}, double{p[2]});
    }
    for (std::size_t i = 0; i + 1 < mesh.texCoords.size(); i += 2) {
        out.line("vt %.9g %.9g\n", double{mesh.texCoords[i]}, double{1.0f - mesh.texCoords[i + 1]});
    }
    for (std::size_t v = 0; v < mesh.normalCount(); ++v) {
        const std::array<float, 3> n = yUp(input.mesh.normals, v);
        out.line("vn %.9g %.9g %.9g\n", double{n[0]}, double{n[1]}, double{n[2]});
    }
    out.raw("usemtl atlas\n");
    for (std::size_t i = 0; i + 2 < mesh.triangleIndices.size(); i += 3) {
        const unsigned a = mesh.triangleIndices[i] + 1;
        const unsigned b = mesh.triangleIndices[i + 1] + 1;
        const unsigned c = mesh.triangleIndices[i + 2] + 1;
        out.line("f %u/%u/%u %u/%u/%u %u/%u/%u\n", a, a, a, b, b, b, c, c, c);
    }
    if (input.wire) {
        for (std::size_t i = 0; i + 1 < mesh.wireIndices.size(); i += 2) {
            out.line("l %u %u\n", mesh.wireIndices[i] + 1, mesh.wireIndices[i + 1] + 1);
        }
    }
    return out.bytes();
}

std::vector<std::uint8_t> mtlText(const ExportInput& input, const std::string& pictureName) {
    TextOut out;
    out.raw("# " + input.generator + "\n");
    out.raw("newmtl atlas\n");
    // The picture as the diffuse colour and no ambient of its own: a white Ka washes the sphere
    // out in VTK's viewers (f3d) and reads as metal in Blender.
    out.raw("Ka 0 0 0\nKd 1 1 1\nKs 0 0 0\nd 1\nillum 1\n");
    out.raw("map_Kd " + pictureName + "\n");
    return out.bytes();
}

}  // namespace

std::vector<OutputFile> writeObj(const ExportInput& input, const OutputNames& names) {
    const std::string& materialPath = names.sidePaths.at(0);
    const std::string& imagePath = names.sidePaths.at(1);
    return {{names.path, objText(input, fileNameOf(materialPath))},
            {materialPath, mtlText(input, fileNameOf(imagePath))},
            {imagePath, input.atlasPng}};
}

}  // namespace polyorb
