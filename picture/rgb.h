// One 8-bit RGB colour: of the atlas picture and of a window's picture alike.
#pragma once

#include <cstdint>

namespace polyorb {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb& other) const { return r == other.r && g == other.g && b == other.b; }
    bool operator!=(const Rgb& other) const { return !(*this == other); }
};

}  // namespace polyorb
