// Binary little-endian PLY: a text header, then per vertex x y z nx ny nz s t u v as float32, then
// per triangle its corner count (a byte, 3) and three uint32 vertex numbers. Positions and normals
// are Y up (yUp), as f3d and three.js take them; Blender 3.4 alone takes a PLY as Z up.
//
// The texture coordinates go in twice because no name is read everywhere: Blender 3.4's importer
// reads only s t, VTK (f3d, ParaView) only u v or texture_u texture_v, assimp any of them. Those
// readers put the texture origin at the bottom left and the mesh at the top left, so the second
// number is 1 - t, as in OBJ.
#include "export_writers.h"
#include "polyorb/little_endian.h"

namespace polyorb {

std::vector<OutputFile> writePly(const ExportInput& input, const OutputNames& names) {
    const Polyorb& mesh = input.mesh;
    std::string header = "ply\nformat binary_little_endian 1.0\n";
    header += "comment " + input.generator + ": " + input.settings + "\n";
    header += "comment s t and u v are the same texture coordinates, from the bottom left\n";
    header += "element vertex " + std::to_string(mesh.vertexCount()) + "\n";
    for (const char* name : {"x", "y", "z", "nx", "ny", "nz", "s", "t", "u", "v"}) {
        header += std::string("property float ") + name + "\n";
    }
    header += "element face " + std::to_string(mesh.triangleCount()) + "\n";
    header += "property list uchar uint vertex_indices\nend_header\n";
    std::vector<std::uint8_t> file(header.begin(), header.end());
    file.reserve(file.size() + mesh.vertexCount() * 40 + mesh.triangleCount() * 13);
    for (std::uint32_t v = 0; v < mesh.vertexCount(); ++v) {
        for (const std::vector<float>* xyz : {&mesh.positions, &mesh.normals}) {
            for (const float value : yUp(*xyz, v)) {
                appendFloat(file, value);
            }
        }
        for (int pair = 0; pair < 2; ++pair) {
            appendFloat(file, mesh.texCoords[v * 2]);
            appendFloat(file, 1.0f - mesh.texCoords[v * 2 + 1]);
        }
    }
    for (std::size_t i = 0; i + 2 < mesh.triangleIndices.size(); i += 3) {
        file.push_back(3);
        for (std::size_t k = 0; k < 3; ++k) {
            appendUint32(file, mesh.triangleIndices[i + k]);
        }
    }
    return {{names.path, file}};
}

}  // namespace polyorb
