// The command line of polyorb-export.
#pragma once

#include <string>

namespace polyorb {

enum class ExportFormat { glb, gltf, obj, ply, html };

struct ExportOptions {
    int level = 0;  // 0 until given: the page's 8, the other formats' 3
    bool smooth = false;
    bool flat = false;  // the page is smooth unless this says otherwise
    float radius = 1.0f;
    std::string atlasPath;  // empty: the template atlas
    std::string fromPath;   // an equirectangular picture to resample into the atlas
    std::string tilesPath;  // a tile pyramid (.orbtiles) to read the atlas from
    // The page from a pyramid: its levels are embedded, from level 0 down, while the whole page
    // stays within this many bytes; 0 until given, then defaultPageBytes.
    int maxBytes = 0;
    bool wire = true;
    int jpegQuality = 0;   // glTF's or the page's atlas as JPEG at this quality; 0 keeps PNG
    bool objWire = false;  // OBJ's l lines, which Blender turns into loose edges on the faces
    bool force = false;    // replace files beside OUT that no earlier export of OUT wrote
    bool png = false;      // the HTML page's atlas as PNG rather than its JPEG at 90
    std::string title;     // the HTML page's title; empty: the file's name
    bool titleGiven = false;
    // The page's first view: latitude and longitude in degrees, altitude above the surface in the
    // radius's units; hasView false keeps the viewer's first frame.
    bool hasView = false;
    std::string viewText;  // as given, for a refusal
    double viewLatitude = 0;
    double viewLongitude = -90;
    double viewAltitude = 2;
    bool turn = false;        // the page turns the globe from the start
    std::string geojsonPath;  // GeoJSON drawn on the HTML page's globe; empty: none
    std::string outputPath;
    ExportFormat format = ExportFormat::glb;
    bool help = false;
    bool version = false;
};

extern const char exportUsage[];

// A tiled page's default size bound: small enough to go by mail.
constexpr int defaultPageBytes = 20000000;

// The page's altitudes, in radii above the surface: the camera stays between them.
constexpr double minPageAltitude = 0.01;
constexpr double maxPageAltitude = 99;

// Reads argv into options. On a refusal returns false with a one-line reason in error.
bool parseExportOptions(int argc, const char* const* argv, ExportOptions& options,
                        std::string& error);

}  // namespace polyorb
