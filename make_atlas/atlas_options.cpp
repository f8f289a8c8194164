/*
 * Turns make_atlas's arguments into AtlasOptions. parseAtlasOptions hands the rules table and
 * takeOutput to readOptionTable; the functions named in the table store their values in the shared
 * options and return false for a value they refuse. Whether an output is still lacking is checked
 * after that. Combinations of options, such as --png with an atlas, are not judged here.
 */
#include "atlas_options.h"

#include <cstring>

#include "option_table.h"

namespace polyorb {

// The limits are plain text here and in the rules table, so a change to maxSide or to applyJpeg's
// range has to be made in all these places.
const char atlasUsage[] =
    "usage: make_atlas [--from PICTURE] [--size WIDTHxHEIGHT] [--jpeg QUALITY] [--png] [--force] "
    "OUTPUT | --help | --version\n"
    "Draws the atlas of the unfolded icosahedron (20 numbered faces), 2048x1024 pixels unless\n"
    "--size gives another size (each side 1 to 8192). With --from, the atlas is resampled from\n"
    "PICTURE instead: an equirectangular map (PNG, JPEG or BMP), longitude -180 to 180 degrees\n"
    "from left to right and north at the top. OUTPUT's extension chooses the format: .bmp (24-bit\n"
    "BMP), .png, or .jpg and .jpeg (JPEG at --jpeg's quality, 1 to 100, default 90); a terminal\n"
    "or a pipe gets BMP, or JPEG with --jpeg. An OUTPUT that is there and is not a file of that\n"
    "format is left alone unless --force is given. An OUTPUT ending in .orbtiles is a tile\n"
    "pyramid of PICTURE instead (an SQLite file, every level down to the picture's pixels), its\n"
    "tiles JPEG at --jpeg's quality (default 85) or PNG with --png. -h is --help.\n";

namespace {

constexpr int maxSide = 8192;

// Reads decimal digits up to stop; false when there are none or the value is out of range.
bool parseSide(const char*& text, char stop, int& side) {
    // On success text is left at the stop character, from which applySize goes on. A missing 'x'
    // is caught at the closing null, which is no digit, so the loop cannot run past the end.
    side = 0;
    const char* start = text;
    for (; *text != stop; ++text) {
        if (*text < '0' || *text > '9') {
            return false;
        }
        side = side * 10 + (*text - '0');
        // Checked after each digit, so side is at most 8192 before the next one and the
        // multiplication cannot overflow, however many digits follow.
        if (side > maxSide) {
            return false;
        }
    }
    // Refuses an empty number, as in "x1024", and a zero side.
    return text != start && side >= 1;
}

// "WIDTHxHEIGHT", both sides in range.
bool applySize(const char* text, AtlasOptions& options) {
    // Recorded apart from the sides, because --size 2048x1024 would otherwise look the same as no
    // --size.
    options.sizeGiven = true;
    if (!parseSide(text, 'x', options.width)) {
        return false;
    }
    ++text;
    return parseSide(text, '\0', options.height);
}

bool applyFrom(const char* path, AtlasOptions& options) {
    return pathValue(path, options.from);
}

bool applyJpeg(const char* text, AtlasOptions& options) {
    // The lower limit of 1 leaves 0 free to mean that --jpeg was not given.
    return parseWholeNumber(text, 1, 100, options.jpegQuality);
}

bool applyPng(const char*, AtlasOptions& options) {
    options.png = true;
    return true;
}

bool applyForce(const char*, AtlasOptions& options) {
    options.force = true;
    return true;
}

bool applyHelp(const char*, AtlasOptions& options) {
    options.help = true;
    return true;
}

bool applyVersion(const char*, AtlasOptions& options) {
    options.version = true;
    return true;
}

const OptionRule<AtlasOptions> rules[] = {
    {"--size", nullptr, "WIDTHxHEIGHT, each side a whole number from 1 to 8192", applySize},
    {"--from", nullptr, pathAccepted, applyFrom},
    {"--jpeg", nullptr, "a whole number from 1 to 100 (the JPEG quality)", applyJpeg},
    {"--png", nullptr, nullptr, applyPng},
    {"--force", nullptr, nullptr, applyForce},
    {"--help", "-h", nullptr, applyHelp, true},
    {"--version", nullptr, nullptr, applyVersion, true},
};

// The one output path; one that starts with a dash follows "--".
bool takeOutput(const char* argument, AtlasOptions& options, std::string& error) {
    // An empty output stands for "none yet" in the checks below and in parseAtlasOptions, so an
    // empty argument must not be stored.
    if (argument[0] == '\0') {
        error = "an empty OUTPUT; it takes a file name";
        return false;
    }
    if (std::strcmp(argument, "-") == 0) {
        error = "\"-\" is not a file name here; standard output is /dev/stdout";
        return false;
    }
    if (!options.output.empty()) {
        error = "a second OUTPUT \"" + printableText(argument) + "\" after \"" +
                printableText(options.output) + "\"; it takes one";
        return false;
    }
    options.output = argument;
    return true;
}

}  // namespace

bool parseAtlasOptions(int argc, const char* const* argv, AtlasOptions& options,
                       std::string& error) {
    if (!readOptionTable(rules, argc, argv, options, error, takeOutput)) {
        return false;
    }
    // This waits until all arguments are read, since OUTPUT may stand anywhere among them. --help
    // and --version need none.
    if (!options.help && !options.version && options.output.empty()) {
        error = "no OUTPUT; give the file to write";
        return false;
    }
    return true;
}

}  // namespace polyorb
