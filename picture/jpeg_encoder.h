// JPEG files through libjpeg-turbo: the exported atlas of a glTF file, for photographic atlases
// that PNG keeps at many times the size, and make_atlas's JPEG output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "png_encoder.h"

namespace polyorb {

// The quality a JPEG is written at when none is given: photographs show no blocks at 90.
constexpr int defaultJpegQuality = 90;

// The bytes of a baseline JPEG file of width x height pixels with 1 (grey) or 3 (red, green,
// blue) channels, from rows packed top row first, at quality 1 to 100 (libjpeg's scale). Empty
// with the reason in error when a side is not positive or above 65500 (JPEG's limit), channels or
// quality is another number, pixels does not hold exactly width * height * channels bytes, or the
// encoder fails (libjpeg's own message, or memory). A comment goes into a COM marker after the
// JFIF one: the mark by which a program knows its own file again.
std::vector<std::uint8_t> encodeJpeg(int width, int height, int channels,
                                     const std::vector<std::uint8_t>& pixels, int quality,
                                     std::string& error, const EncodeProgress& progress = {},
                                     const std::string& comment = {});

}  // namespace polyorb
