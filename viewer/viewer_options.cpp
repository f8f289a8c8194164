#include "viewer_options.h"

#include <cstring>

#include "option_rules.h"

namespace polyorb {

const char viewerUsage[] =
    "usage: polyorb [GLUT options] [--atlas FILE] [--level N] [--smooth] [--help] [--version]\n"
    "Shows the icosphere in a window; GLUT's own options (-display, -geometry, ...) go to GLUT.\n"
    "  --atlas FILE  the atlas picture, a BMP, instead of icosahedron_template3b.bmp here\n"
    "  --level N     the subdivision level to start with, 1 to 20 (default 3)\n"
    "  --smooth      start with smooth shading\n"
    "  --help        print this text and exit\n"
    "  --version     print the version and exit\n";

namespace {

bool applyAtlas(const char* value, ViewerOptions& options) {
    options.atlas = value;
    // A file whose name starts with '-' is named ./-name.
    return value[0] != '\0' && value[0] != '-';
}

bool applyLevel(const char* value, ViewerOptions& options) {
    int level = 0;
    const char* digit = value;
    for (; *digit != '\0'; ++digit) {
        if (*digit < '0' || *digit > '9' || level > 20) {
            return false;
        }
        level = level * 10 + (*digit - '0');
    }
    options.level = level;
    return digit != value && level >= 1 && level <= 20;
}

bool applySmooth(const char*, ViewerOptions& options) {
    options.smooth = true;
    return true;
}

bool applyHelp(const char*, ViewerOptions& options) {
    options.command = ViewerCommand::printHelp;
    return true;
}

bool applyVersion(const char*, ViewerOptions& options) {
    options.command = ViewerCommand::printVersion;
    return true;
}

const OptionRule<ViewerOptions> rules[] = {
    {"--atlas", true, applyAtlas},      {"--level", true, applyLevel},
    {"--smooth", false, applySmooth},   {"--help", false, applyHelp},
    {"--version", false, applyVersion},
};

// GLUT's options that take the next argument as their value.
bool isGlutOptionWithValue(const char* argument) {
    return std::strcmp(argument, "-display") == 0 || std::strcmp(argument, "-geometry") == 0;
}

ViewerOptions usageError() {
    ViewerOptions options;
    options.command = ViewerCommand::usageError;
    return options;
}

}  // namespace

ViewerOptions parseViewerOptions(int argc, const char* const* argv) {
    ViewerOptions options;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strncmp(argument, "--", 2) != 0) {
            i += isGlutOptionWithValue(argument) ? 1 : 0;
            continue;
        }
        if (!applyOptionRule(rules, argc, argv, i, options)) {
            return usageError();
        }
        if (options.command != ViewerCommand::run) {
            return options;
        }
    }
    return options;
}

}  // namespace polyorb
