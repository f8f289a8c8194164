// Binary little-endian PLY: a text header, then per vertex x y z nx ny nz s t as float32, then
// per triangle its corner count (a byte, 3) and three uint32 vertex numbers.
#include "export_writers.h"
#include "little_endian.h"

namespace polyorb {

std::vector<OutputFile> writePly(const ExportInput& input, const std::string& path) {
    const Polyorb& mesh = input.mesh;
    const std::string header =
        "ply\n"
        "format binary_little_endian 1.0\n"
        "comment " +
        input.generator + ": " + input.settings +
        "\n"
        "element vertex " +
        std::to_string(mesh.vertexCount()) +
        "\n"
        "property float x\nproperty float y\nproperty float z\n"
        "property float nx\nproperty float ny\nproperty float nz\n"
        "property float s\nproperty float t\n"
        "element face " +
        std::to_string(mesh.triangleCount()) +
        "\n"
        "property list uchar uint vertex_indices\n"
        "end_header\n";
    std::vector<std::uint8_t> file(header.begin(), header.end());
    file.reserve(file.size() + mesh.vertexCount() * 32 + mesh.triangleCount() * 13);
    for (std::uint32_t v = 0; v < mesh.vertexCount(); ++v) {
        for (int k = 0; k < 3; ++k) {
            appendFloat(file, mesh.positions[v * 3 + k]);
        }
        for (int k = 0; k < 3; ++k) {
            appendFloat(file, mesh.normals[v * 3 + k]);
        }
        appendFloat(file, mesh.texCoords[v * 2]);
        appendFloat(file, mesh.texCoords[v * 2 + 1]);
    }
    for (std::size_t i = 0; i + 2 < mesh.triangleIndices.size(); i += 3) {
        file.push_back(3);
        for (std::size_t k = 0; k < 3; ++k) {
            appendUint32(file, mesh.triangleIndices[i + k]);
        }
    }
    return {{path, file}};
}

}  // namespace polyorb
