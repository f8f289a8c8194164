/*
 * Reads the viewer's options into ViewerOptions. parseViewerOptions walks the arguments, steps
 * over those meant for GLUT, and hands the others to applyOptionRule with the rules table, whose
 * functions each fill in one field. Conflicts between options are checked after the walk, so their
 * order does not matter.
 */
#include "viewer_options.h"

#include <cstring>

#include "option_table.h"

namespace polyorb {

const char viewerUsage[] =
    "usage: polyorb [GLUT options] [--atlas FILE | --from PICTURE] [--level N] [--smooth] "
    "[--help] [--version]\n"
    "Shows the icosphere in a window; GLUT's own options (-display, -geometry, ...) go to GLUT.\n"
    "  --atlas FILE     the atlas picture, BMP, PNG or JPEG, instead of "
    "icosahedron_template3b.bmp\n"
    "                   (looked up here, then beside the program, then in its share/polyorb)\n"
    "  --from PICTURE   an equirectangular picture (PNG, JPEG or BMP) resampled into the atlas\n"
    "  --level N        the subdivision level to start with, 1 to 20 (default 3)\n"
    "  --smooth         start with smooth shading\n"
    "  --help, -h       print this text and exit\n"
    "  --version        print the version and exit\n";

namespace {

// The value is stored before it is checked, so options may hold a refused path; runViewer uses the
// options only when parsing succeeded.
bool applyAtlas(const char* value, ViewerOptions& options) {
    options.atlas = value;
    return isPathValue(value);
}

bool applyFrom(const char* value, ViewerOptions& options) {
    options.from = value;
    return isPathValue(value);
}

// The lower bound of 1 keeps 0 free to mean that no level was given.
bool applyLevel(const char* value, ViewerOptions& options) {
    return parseWholeNumber(value, 1, 20, options.level);
}

bool applySmooth(const char*, ViewerOptions& options) {
    options.smooth = true;
    return true;
}

bool applyHelp(const char*, ViewerOptions& options) {
    options.help = true;
    return true;
}

bool applyVersion(const char*, ViewerOptions& options) {
    options.version = true;
    return true;
}

// Each row holds the long name, the short name or null, the wording for an accepted value, and the
// function to apply. The wording is null for switches, whose functions ignore their value.
const OptionRule<ViewerOptions> rules[] = {
    {"--atlas", nullptr, pathAccepted, applyAtlas},
    {"--from", nullptr, pathAccepted, applyFrom},
    {"--level", nullptr, "a whole number from 1 to 20", applyLevel},
    {"--smooth", nullptr, nullptr, applySmooth},
    {"--help", "-h", nullptr, applyHelp},
    {"--version", nullptr, nullptr, applyVersion},
};

// GLUT's options that take the next argument as their value.
bool isGlutOptionWithValue(const char* argument) {
    return std::strcmp(argument, "-display") == 0 || std::strcmp(argument, "-geometry") == 0;
}

}  // namespace

bool parseViewerOptions(int argc, const char* const* argv, ViewerOptions& options,
                        std::string& error) {
    for (int i = 1; i < argc && !options.help && !options.version; ++i) {
        const char* argument = argv[i];
        if (std::strncmp(argument, "--", 2) != 0 && std::strcmp(argument, "-h") != 0) {
            // For "-geometry 500x500" this moves i onto the value and the loop's own step moves
            // past it, so a value is never read as an option. When the value is missing, i passes
            // argc and the loop ends.
            i += isGlutOptionWithValue(argument) ? 1 : 0;
            continue;
        }
        if (!applyOptionRule(rules, argc, argv, i, options, error)) {
            return false;
        }
    }
    // A request for help or the version outranks the conflict: "--atlas a.bmp --from b.png --help"
    // still returns true and prints the usage.
    if (!options.help && !options.version && !options.atlas.empty() && !options.from.empty()) {
        error = "--atlas " + options.atlas + " and --from " + options.from +
                " both give the atlas; give one of them";
        return false;
    }
    return true;
}

}  // namespace polyorb
