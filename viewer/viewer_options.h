// The viewer's command line: its own options and GLUT's. GLUT's (-display, -geometry, -iconic,
// -direct, -indirect, -gldebug, -sync) are rows of the table that store nothing: they stay on the
// command line for glutInit. Anything else is refused before GLUT or the window starts.
#pragma once

#include <string>

namespace polyorb {

struct ViewerOptions {
    std::string atlas;    // empty: icosahedron_template3b.bmp, looked up as atlas_source.h says
    std::string from;     // an equirectangular picture to resample into the atlas
    std::string geojson;  // GeoJSON lines and points to draw over the sphere
    std::string tiles;    // a tile pyramid (.orbtiles) shown instead of the atlas
    int textureMegabytes = 0;  // --texture-memory; 0: not given, the tiles' default budget
    int level = 0;             // 0: not given, the mesh keeps its start level
    bool smooth = false;
    bool help = false;  // --help or -h: print the usage, nothing else
    bool version = false;
};

// What --help prints on standard output; its first line follows a refusal on standard error.
extern const char viewerUsage[];

// The GPU budget of the tiles' textures without --texture-memory, megabytes.
constexpr int defaultTextureMegabytes = 256;

// Reads argv[1..argc-1] without changing it, as readOptionTable does (option_table.h). False with
// the reason in error for an unknown or repeated option, a missing or bad value, an argument that
// is no option (a picture is given with --from or --atlas), two of --atlas, --from and --tiles,
// or --texture-memory without --tiles.
bool parseViewerOptions(int argc, const char* const* argv, ViewerOptions& options,
                        std::string& error);

}  // namespace polyorb
