/*
 * Turns make_atlas's command line into an AtlasOptions value. parseAtlasOptions takes a bare
 * argument as the output path and hands anything starting with a dash to the rules table, whose
 * functions write into the same options. A refusal at any point discards what was gathered and
 * returns fresh options marked usageError, so the appliers may leave half-filled values behind.
 */
#include "atlas_options.h"

#include "option_rules.h"

namespace polyorb {

const char atlasUsage[] =
    "usage: make_atlas [--size WIDTHxHEIGHT] OUTPUT.bmp\n"
    "       make_atlas --from PICTURE [--size WIDTHxHEIGHT] OUTPUT.bmp\n"
    "       make_atlas --help | --version\n"
    "Draws the atlas of the unfolded icosahedron (20 numbered faces) as a 24-bit BMP file,\n"
    "2048x1024 pixels unless --size gives another size (each side 1 to 8192). With --from,\n"
    "the atlas is resampled from PICTURE instead: an equirectangular map (PNG, JPEG or BMP),\n"
    "longitude -180 to 180 degrees from left to right and north at the top.\n";

namespace {

constexpr int maxSide = 8192;

// Reads decimal digits up to stop; false when there are none or the value is out of range.
bool parseSide(const char*& text, char stop, int& side) {
    // On success text is left at the stop character, which lets applySize carry on from there. The
    // end of the string is no digit, so "2048" without an x is refused while looking for 'x'.
    side = 0;
    const char* start = text;
    for (; *text != stop; ++text) {
        if (*text < '0' || *text > '9') {
            return false;
        }
        side = side * 10 + (*text - '0');
        // Testing after every digit keeps side from overflowing however long the number is: it is
        // at most 8192 before the next digit, so at most 81929 after it.
        if (side > maxSide) {
            return false;
        }
    }
    // Refuses an empty number, as in "x1024", and zero; leading zeros pass, so "0800" is 800.
    return text != start && side >= 1;
}

// "WIDTHxHEIGHT", both sides in range.
bool applySize(const char* text, AtlasOptions& options) {
    if (!parseSide(text, 'x', options.width)) {
        return false;
    }
    // Steps over the 'x'. The height must then run to the end of the string, so "2048x1024x" is
    // refused.
    ++text;
    return parseSide(text, '\0', options.height);
}

// Like the output path, a picture path may not look like an option (./-x.png names such a file).
bool applyFrom(const char* path, AtlasOptions& options) {
    options.from = path;
    return path[0] != '\0' && path[0] != '-';
}

bool applyHelp(const char*, AtlasOptions& options) {
    options.command = AtlasCommand::printHelp;
    return true;
}

bool applyVersion(const char*, AtlasOptions& options) {
    options.command = AtlasCommand::printVersion;
    return true;
}

const OptionRule<AtlasOptions> rules[] = {
    {"--size", true, applySize},
    {"--from", true, applyFrom},
    {"--help", false, applyHelp},
    {"--version", false, applyVersion},
};

AtlasOptions usageError() {
    AtlasOptions options;
    options.command = AtlasCommand::usageError;
    return options;
}

}  // namespace

AtlasOptions parseAtlasOptions(int argc, const char* const* argv) {
    AtlasOptions options;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument[0] != '-') {
            // An empty argument lands here too, as it does not start with a dash; it and a second
            // output path are usage errors.
            if (argument[0] == '\0' || !options.output.empty()) {
                return usageError();
            }
            options.output = argument;
            continue;
        }
        // Passes i by reference: a rule with a value moves it onto that value, and the loop's own
        // increment then goes past it.
        if (!applyOptionRule(rules, argc, argv, i, options)) {
            return usageError();
        }
        // Help and version answer at once, without an output path and without looking at later
        // arguments; a mistake before them has already been refused.
        if (options.command != AtlasCommand::draw) {
            return options;
        }
    }
    return options.output.empty() ? usageError() : options;
}

}  // namespace polyorb
