// The atlas picture of an export, as PNG file bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace polyorb {

// The template atlas at its default size, as the build draws it for the viewer.
std::vector<std::uint8_t> templateAtlasPng();

// A BMP file read with the viewer's reader, as the viewer shows it: 8-bit pictures as grey levels,
// or through their colour table when it is not the grey ramp; 24-bit as colour; 32-bit as colour
// without the fourth byte (the viewer draws the sphere opaque). On failure returns nothing and
// error says why.
std::vector<std::uint8_t> bmpAtlasPng(const std::string& path, std::string& error);

}  // namespace polyorb
