// The viewer's own command-line options. They all start with "--"; anything else (GLUT's -display,
// -geometry, -iconic, ...) is left on the command line for glutInit, as without options.
#pragma once

#include <string>

namespace polyorb {

enum class ViewerCommand { run, printHelp, printVersion, usageError };

struct ViewerOptions {
    ViewerCommand command = ViewerCommand::run;
    std::string atlas = "icosahedron_template3b.bmp";
    int level = 0;  // 0: not given, the mesh keeps its start level
    bool smooth = false;
};

// What --help prints on standard output and a wrong call on standard error.
extern const char viewerUsage[];

// Reads argv[1..argc-1] without changing it. The values of GLUT's -display and -geometry are
// skipped with them. --help and --version end the reading at once; an unknown option or a missing
// or bad value makes the command usageError.
ViewerOptions parseViewerOptions(int argc, const char* const* argv);

}  // namespace polyorb
