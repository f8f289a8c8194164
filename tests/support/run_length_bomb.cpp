/*
 * Builds an 8-bit run-length BMP whose 1000 bytes of runs code only 127,500 pixels, whatever side
 * the header declares.
 */
#include "run_length_bomb.h"

#include "polyorb/bmp_writer.h"

namespace polyorbtest {

std::vector<std::uint8_t> runLengthBomb(std::int32_t side) {
    polyorb::BmpHeader header;
    header.width = side;
    header.height = side;
    header.bitCount = 8;
    header.compression = 1;
    header.colourTable.assign(256 * 4, 0);
    std::vector<std::uint8_t> stream;
    for (int run = 0; run < 500; ++run) {
        // One run: 255 pixels of colour index 7.
        stream.insert(stream.end(), {255, 7});
    }
    return polyorb::encodeBmp(header, stream);
}

}  // namespace polyorbtest
