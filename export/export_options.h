// The command line of polyorb-export.
#pragma once

#include <string>

namespace polyorb {

enum class ExportFormat { glb, gltf, obj, ply, html };

struct ExportOptions {
    int level = 3;
    bool smooth = false;
    float radius = 1.0f;
    std::string atlasPath;  // empty: the template atlas
    std::string fromPath;   // an equirectangular picture to resample into the atlas
    std::string tilesPath;  // a tile pyramid (.orbtiles) to read the atlas from
    bool wire = true;
    int jpegQuality = 0;   // glTF's or the page's atlas as JPEG at this quality; 0 keeps PNG
    bool objWire = false;  // OBJ's l lines, which Blender turns into loose edges on the faces
    bool force = false;    // replace files beside OUT that no earlier export of OUT wrote
    bool png = false;      // the HTML page's atlas as PNG rather than its JPEG at 90
    std::string title;     // the HTML page's title; empty: the file's name
    std::string outputPath;
    ExportFormat format = ExportFormat::glb;
    bool help = false;
    bool version = false;
};

extern const char exportUsage[];

// Reads argv into options. On a refusal returns false with a one-line reason in error.
bool parseExportOptions(int argc, const char* const* argv, ExportOptions& options,
                        std::string& error);

}  // namespace polyorb
