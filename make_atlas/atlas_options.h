// make_atlas's command line: a table of options, so that a new one is one more row.
#pragma once

#include <string>

#include "polyorb/atlas_layout.h"

namespace polyorb {

struct AtlasOptions {
    int width = AtlasLayout::unitsAcross;  // a pixel an atlas unit unless --size says otherwise
    int height = AtlasLayout::unitsDown;
    std::string output;
    std::string from;     // an equirectangular picture to resample; empty draws the template
    int jpegQuality = 0;  // --jpeg; 0 when not given
    bool png = false;     // --png: a pyramid's tiles as PNG
    bool sizeGiven = false;
    bool force = false;  // replace whatever file is at the output
    bool help = false;   // --help or -h: print the usage, nothing else
    bool version = false;
};

// The usage text that --help prints on standard output; its first line follows a refusal on
// standard error.
extern const char atlasUsage[];

// Reads argv[1..argc-1] as readOptionTable does (option_table.h): options in any order and
// exactly one output path (after "--" when it starts with a dash). False with the reason in error
// for anything unknown or repeated, a missing or bad value, or a missing or second path.
bool parseAtlasOptions(int argc, const char* const* argv, AtlasOptions& options,
                       std::string& error);

}  // namespace polyorb
