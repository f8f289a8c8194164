// One writer per format. Each turns the mesh, exactly as the viewer draws it, into the bytes of
// its files: the main file at names.path first, then the files that go beside it, at
// names.sidePaths. A writer only makes bytes; OutputPlan (output_files.h)
// writes them, and side_files.h chooses the side files' names, so a new format takes
// OutputNames and returns its files in the same way.
//
// Every writer keeps the mesh's vertex order, its triangles with their winding (counter-clockwise
// seen from outside) and its values, its unit normals at every radius included: floats go into the
// binary formats bit for bit and into OBJ as "%.9g", which reads back to the same float32.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "geo_layers.h"
#include "output_files.h"
#include "polyorb/polyorb.h"

namespace polyorb {

struct ExportInput {
    const Polyorb& mesh;
    bool wire;                                  // write wireIndices as lines
    const std::vector<std::uint8_t>& atlasPng;  // the texture, a whole PNG file (or JPEG below)
    std::string generator;                      // the tool and its version
    std::string settings;                       // level, style and radius, for the files' comments
    bool atlasIsJpeg = false;                   // glTF and HTML: atlasPng holds a JPEG file
    const GeoLayer* layer = nullptr;            // HTML: GeoJSON lines and points to draw
};

// OBJ and PLY carry no up axis, and their readers take +Y as up. Vertex v of a position or normal
// array with the mesh's north (+Z) turned to +Y and its front (-Y) to +Z: (x, y, z) -> (x, z, -y),
// a quarter turn that moves every float without rounding it.
inline std::array<float, 3> yUp(const std::vector<float>& xyz, std::size_t v) {
    return {xyz[v * 3], xyz[v * 3 + 2], -xyz[v * 3 + 1]};
}

// Where a writer puts its files.
struct OutputNames {
    std::string path;  // the main file, -o
    // The side files, as side_files.h chose them: the .bin or .mtl, then the picture.
    std::vector<std::string> sidePaths;
};

// glTF 2.0 binary: one mesh with a TRIANGLES primitive and, with wire, a LINES primitive; the
// atlas embedded as the base colour texture.
std::vector<OutputFile> writeGlb(const ExportInput& input, const OutputNames& names);
// glTF 2.0 as JSON, with the buffer and the atlas (PNG or JPEG) in the two side files.
std::vector<OutputFile> writeGltf(const ExportInput& input, const OutputNames& names);
// Wavefront OBJ with 1-based v/vt/vn faces, with wire the wireframe as l lines, the .mtl side
// file naming the picture side file.
std::vector<OutputFile> writeObj(const ExportInput& input, const OutputNames& names);
// Binary little-endian PLY: x y z nx ny nz s t u v per vertex, then the triangles. It has no lines
// and no picture.
std::vector<OutputFile> writePly(const ExportInput& input, const OutputNames& names);
// What the web page adds to the mesh: its title and the view it opens at.
struct PageSettings {
    std::string title;
    double latitude = 0;   // degrees north
    double longitude = 0;  // degrees east
    double altitude = 0;   // above the surface, in the radius's units
    bool turn = false;     // turning from the start
};

struct PageTiles;
// One self-contained web page that draws the sphere as the viewer does: the .glb of the same
// input inside it as base64, its Content-Security-Policy allowing its own script and style by
// their SHA-256 alone; the graticule and input.layer's lines and points
// (export/page/layers.js); with tiles, the pyramid's levels it shows instead of the atlas
// (page_tiles.h).
std::vector<OutputFile> writeHtml(const ExportInput& input, const PageSettings& page,
                                  const OutputNames& names, const PageTiles* tiles = nullptr);

}  // namespace polyorb
