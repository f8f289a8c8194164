// The viewer's own command-line options. They all start with "--" (and -h); anything else (GLUT's
// -display, -geometry, -iconic, ...) is left on the command line for glutInit, as without options.
#pragma once

#include <string>

namespace polyorb {

struct ViewerOptions {
    std::string atlas;  // empty: icosahedron_template3b.bmp, looked up as atlas_path.h says
    std::string from;   // an equirectangular picture to resample into the atlas
    int level = 0;      // 0: not given, the mesh keeps its start level
    bool smooth = false;
    bool help = false;  // --help or -h: print the usage, nothing else
    bool version = false;
};

// What --help prints on standard output; its first line follows a refusal on standard error.
extern const char viewerUsage[];

// Reads argv[1..argc-1] without changing it. The values of GLUT's -display and -geometry are
// skipped with them. --help and --version end the reading at once; an unknown option, a missing
// or bad value, or both --atlas and --from make the command usageError with the reason in error.
bool parseViewerOptions(int argc, const char* const* argv, ViewerOptions& options,
                        std::string& error);

}  // namespace polyorb
