// Binary little-endian PLY: a text header, then per vertex x y z nx ny nz s t as float32, then
// per triangle its corner count (a byte, 3) and three uint32 vertex numbers.
#include "export_writers.h"
#include "little_endian.h"

namespace polyorb {

std::vector<OutputFile> writePly(const ExportInput& input, const std::string& path) {
    const Polyorb& mesh = input.mesh;
    std::string header = "ply\nformat binary_little_endian 1.0\n";
    header += "comment " + input.generator + ": " + input.settings + "\n";
    header += "comment t = 0 is the top row of the picture\n";
    header += "element vertex " + std::to_string(mesh.vertexCount()) + "\n";
    for (const char* name : {"x", "y", "z", "nx", "ny", "nz", "s", "t"}) {
        header += std::string("property float ") + name + "\n";
    }
    header += "element face " + std::to_string(mesh.triangleCount()) + "\n";
    header += "property list uchar uint vertex_indices\nend_header\n";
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
