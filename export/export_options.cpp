/*
 * Turns the command line of polyorb-export into a filled ExportOptions or a one-line reason for
 * refusing it. The rules table pairs each option with an apply function that stores its value, and
 * readOptionTable reads the arguments by that table. parseExportOptions then settles what one
 * option cannot know alone: clashes, the format from the output's extension, options that format
 * has no use for, and defaults. The defaults come after checkFormatOptions, because until then a 0
 * in level, jpegQuality or maxBytes means that the option was not given.
 */
#include "export_options.h"

#include <cstdlib>

#include "jpeg_encoder.h"
#include "option_table.h"
#include "output_files.h"

namespace polyorb {

// The synopsis runs over several literals but has its first line break at the end, so refuseCall,
// given this text, would print the synopsis and nothing more. Ranges and defaults stand here as
// plain words: a change to the apply functions, the rules or the defaults in parseExportOptions
// has to be made here as well.
const char exportUsage[] =
    "usage: polyorb-export [--level N] [--smooth | --flat] [--radius R] [--atlas FILE | --from "
    "PICTURE | --tiles FILE] [--max-bytes N] [--no-wire] [--obj-wire] [--jpeg QUALITY | --png] "
    "[--title TEXT] [--view LAT,LON,ALTITUDE] [--turn] [--geojson FILE] [--force] -o OUT\n"
    "Writes the sphere the viewer draws to OUT; its extension, in any case, chooses the format:\n"
    "  .glb   glTF 2.0 binary, the atlas embedded as PNG\n"
    "  .gltf  glTF 2.0 with OUT's .bin and .png beside it\n"
    "  .obj   Wavefront OBJ with OUT's .mtl and .png beside it\n"
    "  .ply   binary PLY: x y z nx ny nz s t u v per vertex, the triangles; no picture\n"
    "  .html  one web page that shows the sphere as the viewer does, everything inside\n"
    "Options:\n"
    "  --level N       subdivision level, 1 to 20 (default 3; the web page's 8)\n"
    "  --smooth        shared vertices with normals from the centre (the web page's default)\n"
    "  --flat          each triangle its own vertices and face normal (the others' default)\n"
    "  --radius R      sphere radius, 1e-22 to 1e6 (default 1)\n"
    "  --atlas FILE    the atlas picture, BMP, PNG or JPEG (default the template atlas)\n"
    "  --from PICTURE  an equirectangular picture (PNG, JPEG or BMP) resampled into the atlas\n"
    "  --tiles FILE    a tile pyramid (make_atlas's .orbtiles) read into the atlas; the web\n"
    "                  page also embeds its levels, from level 0 down, that fit --max-bytes\n"
    "  --max-bytes N   the tiled page's size in bytes at most (default 20000000, 20 MB: a\n"
    "                  page that goes by mail)\n"
    "  --no-wire       leave out the wireframe lines of glTF and of the web page\n"
    "  --obj-wire      write the wireframe into OBJ too, as l lines\n"
    "  --jpeg QUALITY  the atlas as JPEG at QUALITY, 1 to 100 (glTF: instead of PNG; HTML: 90)\n"
    "  --png           the HTML page's atlas as PNG instead of JPEG\n"
    "  --title TEXT    the HTML page's title (default the file's name)\n"
    "  --view LAT,LON,ALTITUDE  the page's first view: degrees north and east, the altitude\n"
    "                  above the surface in the radius's units, 0.01 to 99 radii (default\n"
    "                  0,-90 from 2 radii: the viewer's first frame)\n"
    "  --turn          the page turns the globe from the start\n"
    "  --geojson FILE  GeoJSON points (named) and lines drawn on the HTML page's globe\n"
    "  --force         replace files beside OUT that no earlier export to OUT wrote\n"
    "  --help, -h      this text\n"
    "  --version       the version\n";

namespace {

// Far beyond any use either way. The mesh is the unit one scaled, so every radius between gives
// the same shape; the tests hold both ends to it.
constexpr float minRadius = 1e-22f;
// Both limits are also spelled out in the rules table and in the usage text, so they have to
// change together.
constexpr float maxRadius = 1e6f;

// The range starts at 1, which leaves 0 free to mean "not given"; parseExportOptions replaces that
// 0 with the format's default.
bool applyLevel(const char* text, ExportOptions& options) {
    return parseWholeNumber(text, 1, 20, options.level);
}

// Here too 0 cannot be typed: a quality other than 0 tells checkFormatOptions that --jpeg was
// given.
bool applyJpeg(const char* text, ExportOptions& options) {
    return parseWholeNumber(text, 1, 100, options.jpegQuality);
}

// The upper limit stays below 2147483647, the largest value of a 32-bit int.
bool applyMaxBytes(const char* text, ExportOptions& options) {
    return parseWholeNumber(text, 1, 2000000000, options.maxBytes);
}

// The lower limit is above 0, which also keeps the division by the radius in parseExportOptions
// from dividing by zero.
bool applyRadius(const char* text, ExportOptions& options) {
    return parseDecimalNumber(text, minRadius, maxRadius, options.radius);
}

// By the extension of the file's name, whatever its case.
bool formatOf(const std::string& path, ExportFormat& format) {
    const std::string extension = lowerExtensionOf(path);
    static const struct {
        const char* extension;
        ExportFormat format;
    } formats[] = {{".glb", ExportFormat::glb},
                   {".gltf", ExportFormat::gltf},
                   {".obj", ExportFormat::obj},
                   {".ply", ExportFormat::ply},
                   {".html", ExportFormat::html}};
    // Entries are compared whole with a lower-case extension, so a new one has to be written in
    // lower case and with its dot. With no match, format keeps the value it had.
    for (const auto& entry : formats) {
        if (extension == entry.extension) {
            format = entry.format;
            return true;
        }
    }
    return false;
}

// Smooth and flat are two flags, not one, so that giving both can be refused and giving neither
// leaves the choice to the format.
bool applySmooth(const char*, ExportOptions& options) {
    options.smooth = true;
    return true;
}

bool applyFlat(const char*, ExportOptions& options) {
    options.flat = true;
    return true;
}

// A decimal number with an optional minus sign, in the form parseDecimalNumber takes.
bool parseSigned(const std::string& text, double low, double high, double& number) {
    // The sign is taken off first because the digits are checked against a range that starts at 0.
    // "-33.5" is checked as "33.5" and becomes 33.5 * -1 = -33.5; in "--5" the remaining "-5" is
    // refused.
    const bool negative = !text.empty() && text[0] == '-';
    const std::string digits = negative ? text.substr(1) : text;
    // This call just checks the form. Its float is dropped and the digits are read again below as
    // a double, which keeps more of them.
    float unused = 0;
    if (!parseDecimalNumber(digits.c_str(), 0.0f, 1e30f, unused)) {
        return false;
    }
    number = std::strtod(digits.c_str(), nullptr) * (negative ? -1 : 1);
    return number >= low && number <= high;
}

// LAT,LON,ALTITUDE; the altitude is checked against the radius once every option is read.
bool applyView(const char* text, ExportOptions& options) {
    const std::string value = text;
    const std::size_t first = value.find(',');
    // second is npos when either comma is missing, so one test below covers both cases. For
    // "48.85,2.35,3" first is 5 and second is 10: the parts are the 5 characters from 0, the 10 -
    // 5 - 1 = 4 from 6, and the rest from 11.
    const std::size_t second = first == std::string::npos ? first : value.find(',', first + 1);
    if (second == std::string::npos || value.find(',', second + 1) != std::string::npos) {
        return false;
    }
    options.hasView = true;
    // Kept as typed, because the altitude can be refused long after this call and the message then
    // quotes the whole value.
    options.viewText = value;
    return parseSigned(value.substr(0, first), -90, 90, options.viewLatitude) &&
           parseSigned(value.substr(first + 1, second - first - 1), -180, 180,
                       options.viewLongitude) &&
           parseSigned(value.substr(second + 1), 0, 1e30, options.viewAltitude);
}

bool applyTurn(const char*, ExportOptions& options) {
    options.turn = true;
    return true;
}

// A false wire also marks that --no-wire was given; checkFormatOptions refuses it for OBJ and PLY.
bool applyNoWire(const char*, ExportOptions& options) {
    options.wire = false;
    return true;
}

bool applyObjWire(const char*, ExportOptions& options) {
    options.objWire = true;
    return true;
}

bool applyPng(const char*, ExportOptions& options) {
    options.png = true;
    return true;
}

bool applyTitle(const char* text, ExportOptions& options) {
    options.title = text;
    // Tells an empty --title, which checkTitle refuses, from no --title at all, which is accepted.
    options.titleGiven = true;
    return true;
}

bool applyGeojson(const char* path, ExportOptions& options) {
    return pathValue(path, options.geojsonPath);
}

bool applyForce(const char*, ExportOptions& options) {
    options.force = true;
    return true;
}

// Just stores the path. Whether --atlas, --from and --tiles clash is decided after the whole
// command line is read, so their order does not matter.
bool applyAtlas(const char* path, ExportOptions& options) {
    return pathValue(path, options.atlasPath);
}

bool applyFrom(const char* path, ExportOptions& options) {
    return pathValue(path, options.fromPath);
}

bool applyTiles(const char* path, ExportOptions& options) {
    return pathValue(path, options.tilesPath);
}

bool applyOutput(const char* path, ExportOptions& options) {
    return pathValue(path, options.outputPath);
}

// With help or version set, parseExportOptions returns true before its own checks, so neither
// option needs an -o.
bool applyHelp(const char*, ExportOptions& options) {
    options.help = true;
    return true;
}

bool applyVersion(const char*, ExportOptions& options) {
    options.version = true;
    return true;
}

// Shared by the option's rule and the later altitude check, so that both refusals describe the
// value in the same words.
const char viewAccepted[] =
    "LAT,LON,ALTITUDE: latitude -90 to 90, longitude -180 to 180, altitude 0.01 to 99 radii above "
    "the surface";

// A row holds the option's name, a second spelling or null, the words for an acceptable value
// (null where the function ignores its text), and the function to call. A new option needs a row
// here, a place in exportUsage and, when it suits some formats but not others, a branch in
// checkFormatOptions.
const OptionRule<ExportOptions> rules[] = {
    {"--level", nullptr, "a whole number from 1 to 20", applyLevel},
    {"--smooth", nullptr, nullptr, applySmooth},
    {"--flat", nullptr, nullptr, applyFlat},
    {"--radius", nullptr, "a number from 1e-22 to 1e6", applyRadius},
    {"--atlas", nullptr, pathAccepted, applyAtlas},
    {"--from", nullptr, pathAccepted, applyFrom},
    {"--tiles", nullptr, pathAccepted, applyTiles},
    {"--max-bytes", nullptr, "a whole number of bytes from 1 to 2000000000", applyMaxBytes},
    {"--no-wire", nullptr, nullptr, applyNoWire},
    {"--obj-wire", nullptr, nullptr, applyObjWire},
    {"--jpeg", nullptr, "a whole number from 1 to 100 (the JPEG quality)", applyJpeg},
    {"--png", nullptr, nullptr, applyPng},
    {"--title", nullptr, "a line of text", applyTitle},
    {"--view", nullptr, viewAccepted, applyView},
    {"--turn", nullptr, nullptr, applyTurn},
    {"--geojson", nullptr, pathAccepted, applyGeojson},
    {"--force", nullptr, nullptr, applyForce},
    {"-o", nullptr, "a file name ending in .glb, .gltf, .obj, .ply or .html", applyOutput},
    {"--help", "-h", nullptr, applyHelp, true},
    {"--version", nullptr, nullptr, applyVersion, true},
};

// "polyorb-export sphere.glb": the output is -o's value.
bool refuseOperand(const char* argument, ExportOptions&, std::string& error) {
    // The argument goes through printableText because it is repeated in a message on the terminal,
    // twice here: once as the mistake and once in the suggested -o.
    const std::string shown = printableText(argument);
    error = "\"" + shown + "\" is not an option; the output is given as -o " + shown;
    return false;
}

// A title is one line of UTF-8 text, as the page declares its characters: the title bar shows
// no more. An empty one is no title; without --title the page takes the file's name.
bool checkTitle(const std::string& title, std::string& error) {
    const std::string shown = "\"" + printableText(title) + "\"";
    if (title.empty()) {
        error =
            "--title takes a line of text, not an empty one (without --title the page takes "
            "the file's name)";
    } else if (!isUtf8(title)) {
        error = "--title takes UTF-8 text: " + shown + " is not";
    } else if (printableText(title) != title) {
        // The title passes when printableText has nothing to change in it. The message shows the
        // changed form, not the raw title.
        error = "--title takes a line of text without control characters or line breaks: " + shown;
    } else {
        return true;
    }
    return false;
}

// An option that would change nothing in the chosen format: the user meant something else.
bool checkFormatOptions(const ExportOptions& options, std::string& error) {
    // The chain reports the first clash it meets; others show up once that one is mended. It has
    // to see the options as typed: if maxBytes already held its default, a plain .glb export would
    // be refused for a --max-bytes nobody gave.
    const bool gltf = options.format == ExportFormat::glb || options.format == ExportFormat::gltf;
    const bool html = options.format == ExportFormat::html;
    if (options.jpegQuality != 0 && !gltf && !html) {
        error = "--jpeg is for glTF (.glb, .gltf) and HTML: OBJ's and PLY's readers take the PNG";
    } else if ((options.png || options.titleGiven || options.hasView || options.turn) && !html) {
        // Names the first given of the four in this order, so --title with --turn for an .obj is
        // reported as --title.
        error = std::string(options.png          ? "--png"
                            : options.titleGiven ? "--title"
                            : options.hasView    ? "--view"
                                                 : "--turn") +
                " is for the HTML page (.html): the other formats have no such choice";
    } else if (options.maxBytes != 0 && (!html || options.tilesPath.empty())) {
        error =
            "--max-bytes is for the HTML page from --tiles: it bounds the pyramid's levels "
            "the page takes";
    } else if (options.smooth && options.flat) {
        // Tests what the user typed; the smooth shading that the web page gets by default is set
        // after this check.
        error = "--smooth and --flat both choose the shading; give one of them";
    } else if (!options.geojsonPath.empty() && !html) {
        error = "--geojson is for the HTML page (.html): glTF, OBJ and PLY get no layers";
    } else if (options.png && options.jpegQuality != 0) {
        error = "--png and --jpeg both choose the page's picture format; give one of them";
    } else if (options.format == ExportFormat::ply &&
               (!options.atlasPath.empty() || !options.fromPath.empty() ||
                !options.tilesPath.empty())) {
        // Refused instead of ignored, since a picture named on the command line would leave no
        // trace in the file.
        error = "a PLY file holds no picture: leave out --atlas, --from and --tiles";
    } else if (options.objWire && options.format != ExportFormat::obj) {
        error = "--obj-wire is for OBJ (.obj); glTF writes the wireframe unless --no-wire";
    } else if (!options.wire && !gltf && !html) {
        error = std::string("--no-wire is for glTF (.glb, .gltf) and HTML: ") +
                (options.format == ExportFormat::obj ? "OBJ gets the wireframe only with --obj-wire"
                                                     : "PLY holds no wireframe");
    } else {
        return true;
    }
    return false;
}

}  // namespace

bool parseExportOptions(int argc, const char* const* argv, ExportOptions& options,
                        std::string& error) {
    if (!readOptionTable(rules, argc, argv, options, error, refuseOperand)) {
        return false;
    }
    if (options.help || options.version) {
        return true;
    }
    if (!options.atlasPath.empty() && !options.fromPath.empty()) {
        error = "--atlas " + printableText(options.atlasPath) + " and --from " +
                printableText(options.fromPath) + " both give the atlas; give one of them";
        return false;
    }
    if (!options.tilesPath.empty() && (!options.atlasPath.empty() || !options.fromPath.empty())) {
        // At most one of --atlas and --from is left here, as the check above has refused both
        // together. An empty atlasPath therefore means that --from is the one to name.
        error = "--tiles " + printableText(options.tilesPath) + " and --" +
                (options.atlasPath.empty() ? "from " + printableText(options.fromPath)
                                           : "atlas " + printableText(options.atlasPath)) +
                " both give the atlas; give one of them";
        return false;
    }
    if (options.outputPath.empty()) {
        error = "no output file: give -o OUT, OUT ending in .glb, .gltf, .obj, .ply or .html";
        return false;
    }
    // The format has to be known before checkFormatOptions and before the defaults, which both
    // depend on it.
    if (!formatOf(options.outputPath, options.format)) {
        error = badValueReason("-o", options.outputPath,
                               "a file name ending in .glb, .gltf, .obj, .ply or .html (unknown "
                               "extension)");
        return false;
    }
    if (!checkFormatOptions(options, error)) {
        return false;
    }
    // Comes after the format check, so a --title for a .ply is refused for its format and not for
    // its text.
    if (options.titleGiven && !checkTitle(options.title, error)) {
        return false;
    }
    // The page opens as a round globe: smooth and fine enough for its outline, unless told.
    if (options.level == 0) {
        // Still 0 means no --level, as applyLevel takes nothing below 1; a level that was given is
        // kept.
        options.level = options.format == ExportFormat::html ? 8 : 3;
    }
    // An explicit --flat wins over the page's default. In the other formats smooth is left as the
    // options gave it.
    if (options.format == ExportFormat::html && !options.flat) {
        options.smooth = true;
    }
    // Brings the altitude from the radius's units to radii: --radius 2 with an altitude of 6 gives
    // 3 radii, which is accepted, while 300 gives 150 and is refused. It is worked out here
    // because --radius may follow --view on the command line.
    const double altitude = options.viewAltitude / options.radius;
    if (options.hasView && !(altitude >= minPageAltitude && altitude <= maxPageAltitude)) {
        error = badValueReason("--view", options.viewText, viewAccepted);
        return false;
    }
    if (options.maxBytes == 0) {
        // Filled in for each format, though the option itself is accepted for the tiled page
        // alone.
        options.maxBytes = defaultPageBytes;
    }
    // A photographic atlas keeps a page small as JPEG; at 90 the globe shows no blocks.
    if (options.format == ExportFormat::html && !options.png && options.jpegQuality == 0) {
        // A quality given with --jpeg is kept. With --png it stays 0, so for the page 0 now stands
        // for PNG.
        options.jpegQuality = defaultJpegQuality;
    }
    // OBJ names its .mtl and the .mtl its picture in lines that end at a blank or a '#'.
    if (options.format == ExportFormat::obj &&
        fileNameOf(options.outputPath).find_first_of(" \t#") != std::string::npos) {
        // The test looks at the file's name without its folders: "my maps/orb.obj" passes, "my
        // orb.obj" does not.
        error = badValueReason("-o", options.outputPath, "an OBJ file name without a blank or '#'");
        return false;
    }
    return true;
}

}  // namespace polyorb
