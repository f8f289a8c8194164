// make_atlas's command line: a table of options, so that a new one is one more row.
#pragma once

#include <string>

namespace polyorb {

enum class AtlasCommand { draw, printHelp, printVersion, usageError };

struct AtlasOptions {
    AtlasCommand command = AtlasCommand::draw;
    int width = 2048;
    int height = 1024;
    std::string output;
    std::string from;   // an equirectangular picture to resample; empty draws the template
    std::string error;  // why the call is a usageError
};

// The usage text that --help prints on standard output; its first line follows a refusal on
// standard error.
extern const char atlasUsage[];

// Reads argv[1..argc-1]: options in any order and exactly one output path. --help and --version
// end the reading at once; anything unknown, a missing or bad value, or a missing or second path
// makes the command usageError with the reason in error.
AtlasOptions parseAtlasOptions(int argc, const char* const* argv);

}  // namespace polyorb
