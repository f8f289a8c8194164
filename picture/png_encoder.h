// PNG files through libpng, the project's one PNG encoder: the exported atlas, make_atlas's PNG
// output and the window pictures of the screenshot tool and the GUI tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace polyorb {

// Share of the rows encoded, 0 to 1.
using EncodeProgress = std::function<void(double done)>;

// The bytes of a PNG file of width x height pixels with 1 (grey), 2 (grey, alpha), 3 (red, green,
// blue) or 4 (red, green, blue, alpha) channels, from rows packed top row first. Empty with the
// reason in error when a side is not positive, channels is another number, pixels does not hold
// exactly width * height * channels bytes, or the encoder fails (libpng's own message, or memory).
// A software text goes into a tEXt chunk "Software" before the pixels: the mark by which a
// program knows its own file again.
std::vector<std::uint8_t> encodePng(int width, int height, int channels,
                                    const std::vector<std::uint8_t>& pixels, std::string& error,
                                    const EncodeProgress& progress = {},
                                    const std::string& software = {});
// The same where the reason is not wanted: empty on failure.
std::vector<std::uint8_t> encodePng(int width, int height, int channels,
                                    const std::vector<std::uint8_t>& pixels);

}  // namespace polyorb
