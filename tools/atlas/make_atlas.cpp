// make_atlas: draws the viewer's atlas picture and writes it as a 24-bit BMP file.
#include <cstdio>
#include <string>

#include "atlas_options.h"
#include "draw_atlas.h"
#include "polyorb/bmp_writer.h"

using polyorb::drawAtlas;
using polyorb::encodeBmp24;
using polyorb::writeFile;

// Exit status 0 means the picture or the usage was written, 1 that writing failed, 2 that the
// command line was wrong.
int main(int argc, char** argv) {
    const AtlasOptions options = parseAtlasOptions(argc, argv);
    switch (options.command) {
        case AtlasCommand::help:
            // fputs may only fill the buffer, so the flush is what brings a full disk or closed
            // pipe to light while the status can still say so.
            if (std::fputs(atlasUsage, stdout) < 0 || std::fflush(stdout) != 0) {
                std::perror("make_atlas: cannot write the usage to standard output");
                return 1;
            }
            return 0;
        case AtlasCommand::usageError:
            std::fputs(atlasUsage, stderr);
            return 2;
        case AtlasCommand::draw:
            break;
    }
    // The whole file is encoded in memory before writeFile is given the output path.
    const std::vector<uint8_t> file =
        encodeBmp24(options.width, options.height, drawAtlas(options.width, options.height));
    std::string failure;
    if (!writeFile(options.output, file, &failure)) {
        std::fprintf(stderr, "make_atlas: %s\n", failure.c_str());
        return 1;
    }
    return 0;
}
