/*
 * Turns the viewer's arguments into a ViewerOptions, or into one line saying why they are refused.
 * parseViewerOptions hands the rule table to readOptionTable, and each row ties an option's name
 * to a small function that stores its value. Rules that span several options are checked only
 * after that pass, and a request for help or the version skips them. In the numeric fields 0 means
 * "not given"; the texture budget's 0 is replaced by its default at the very end, while the
 * level's is left for the caller.
 */
#include "viewer_options.h"

#include "option_table.h"

namespace polyorb {

// The first newline comes after --texture-memory, so that is where the usage's first line ends.
// The ranges and the default of 256 are written out here and must be changed together with the
// apply functions, the rule table and defaultTextureMegabytes.
const char viewerUsage[] =
    "usage: polyorb [GLUT options] [--atlas FILE | --from PICTURE | --tiles FILE "
    "[--texture-memory MB]]\n"
    "               [--level N] [--smooth] [--geojson FILE] [--help] [--version]\n"
    "Shows the icosphere in a window. GLUT's options: -display DISPLAY, -geometry WxH+X+Y,\n"
    "-iconic, -direct, -indirect, -gldebug, -sync.\n"
    "  --atlas FILE     the atlas picture, BMP, PNG or JPEG, instead of "
    "icosahedron_template3b.bmp\n"
    "                   (looked up here, then beside the program, then in its share/polyorb)\n"
    "  --from PICTURE   an equirectangular picture (PNG, JPEG or BMP) resampled into the atlas\n"
    "  --tiles FILE     a tile pyramid (.orbtiles, from make_atlas --tiles), zoomed down to its\n"
    "                   deepest tiles\n"
    "  --texture-memory MB  the tiles' GPU budget, 16 to 65536 megabytes (default 256)\n"
    "  --level N        the subdivision level to start with, 1 to 20 (default 3)\n"
    "  --smooth         start with smooth shading\n"
    "  --geojson FILE   GeoJSON points (named) and lines drawn over the sphere (G: graticule)\n"
    "  --help, -h       print this text and exit\n"
    "  --version        print the version and exit\n"
    "In the window: SPACE the next level (20, then 1 again), S flat or smooth shading, D filled,\n"
    "outlines or points, ESC quit; a left drag orbits the sphere, a right drag zooms (down "
    "nearer).\n";

namespace {

bool applyAtlas(const char* value, ViewerOptions& options) {
    return pathValue(value, options.atlas);
}

bool applyFrom(const char* value, ViewerOptions& options) {
    return pathValue(value, options.from);
}

bool applyTiles(const char* value, ViewerOptions& options) {
    return pathValue(value, options.tiles);
}

// The lower bound of 16 keeps 0 free to mean "not given", which parseViewerOptions relies on.
bool applyTextureMemory(const char* value, ViewerOptions& options) {
    return parseWholeNumber(value, 16, 65536, options.textureMegabytes);
}

// Starting at 1 leaves 0 to mean that no level was asked for.
bool applyLevel(const char* value, ViewerOptions& options) {
    return parseWholeNumber(value, 1, 20, options.level);
}

bool applySmooth(const char*, ViewerOptions& options) {
    options.smooth = true;
    return true;
}

bool applyGeojson(const char* value, ViewerOptions& options) {
    return pathValue(value, options.geojson);
}

bool applyHelp(const char*, ViewerOptions& options) {
    options.help = true;
    return true;
}

bool applyVersion(const char*, ViewerOptions& options) {
    options.version = true;
    return true;
}

// GLUT's own: left in argv for glutInit, which checks them.
bool leaveToGlut(const char*, ViewerOptions&) {
    // Accepting without storing anything is enough, since argv is not changed and still holds the
    // option.
    return true;
}

// A row holds the name, a short form or null, a description of the value or null for an option
// that takes none, and the function to apply. The ranges in the descriptions are plain text, so
// they must follow the limits in applyLevel and applyTextureMemory.
const OptionRule<ViewerOptions> rules[] = {
    {"--atlas", nullptr, pathAccepted, applyAtlas},
    {"--from", nullptr, pathAccepted, applyFrom},
    {"--level", nullptr, "a whole number from 1 to 20", applyLevel},
    {"--smooth", nullptr, nullptr, applySmooth},
    {"--geojson", nullptr, pathAccepted, applyGeojson},
    {"--tiles", nullptr, pathAccepted, applyTiles},
    {"--texture-memory", nullptr, "a whole number of megabytes from 16 to 65536",
     applyTextureMemory},
    {"--help", "-h", nullptr, applyHelp, true},
    {"--version", nullptr, nullptr, applyVersion, true},
    {"-display", nullptr, "an X display name (GLUT's option)", leaveToGlut},
    {"-geometry", nullptr, "WIDTHxHEIGHT+X+Y (GLUT's option)", leaveToGlut},
    {"-iconic", nullptr, nullptr, leaveToGlut},
    {"-direct", nullptr, nullptr, leaveToGlut},
    {"-indirect", nullptr, nullptr, leaveToGlut},
    {"-gldebug", nullptr, nullptr, leaveToGlut},
    {"-sync", nullptr, nullptr, leaveToGlut},
};

// "polyorb earth.jpg": the picture could be an atlas or a map; the user says which.
bool refuseOperand(const char* argument, ViewerOptions&, std::string& error) {
    // The argument is user text that goes into a message, so it passes through printableText
    // first, as the paths below do.
    const std::string shown = printableText(argument);
    error = "\"" + shown + "\" is not an option; a picture is given as --from " + shown +
            " (an equirectangular map) or --atlas " + shown + " (an atlas)";
    return false;
}

}  // namespace

bool parseViewerOptions(int argc, const char* const* argv, ViewerOptions& options,
                        std::string& error) {
    if (!readOptionTable(rules, argc, argv, options, error, refuseOperand)) {
        return false;
    }
    // Leaves before the cross-checks, so --help is honoured even beside options that conflict.
    // textureMegabytes can then still be 0.
    if (options.help || options.version) {
        return true;
    }
    if (!options.atlas.empty() && !options.from.empty()) {
        error = "--atlas " + printableText(options.atlas) + " and --from " +
                printableText(options.from) + " both give the atlas; give one of them";
        return false;
    }
    // At most one of the two is set by now, so this is the one given, or an empty string when
    // neither was.
    const std::string& other = options.atlas.empty() ? options.from : options.atlas;
    if (!options.tiles.empty() && !other.empty()) {
        error = std::string(options.atlas.empty() ? "--from " : "--atlas ") + printableText(other) +
                " and --tiles " + printableText(options.tiles) +
                " both give the texture; give one of them";
        return false;
    }
    // Must come before the default is filled in: afterwards the 256 would look like a given value,
    // and a run without --tiles would be refused.
    if (options.textureMegabytes != 0 && options.tiles.empty()) {
        error = "--texture-memory " + std::to_string(options.textureMegabytes) +
                " budgets the tiles' textures; it needs --tiles FILE";
        return false;
    }
    if (options.textureMegabytes == 0) {
        options.textureMegabytes = defaultTextureMegabytes;
    }
    return true;
}

}  // namespace polyorb
