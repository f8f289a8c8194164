// PNG files through libpng, the project's one PNG encoder: the exported atlas and the
// window pictures of the screenshot tool and the GUI tests.
#pragma once

#include <cstdint>
#include <vector>

namespace polyorb {

// The bytes of a PNG file of width x height pixels with 1 (grey), 2 (grey, alpha), 3 (red, green,
// blue) or 4 (red, green, blue, alpha) channels, from rows packed top row first. Empty when a side
// is not positive, channels is another number, pixels does not hold exactly width * height *
// channels bytes, or the encoder fails.
std::vector<std::uint8_t> encodePng(int width, int height, int channels,
                                    const std::vector<std::uint8_t>& pixels);

}  // namespace polyorb
