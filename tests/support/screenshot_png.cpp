/*
 * Flattens a picture into RGB bytes, encodes them as PNG and writes the file.
 */
#include "screenshot_png.h"

#include <cstdint>
#include <vector>

#include "png_encoder.h"
#include "polyorb/bmp_writer.h"

namespace polyorb {

bool writePng(const std::string& path, const Picture& picture, std::string* failure) {
    // An empty picture, or one whose pixel count does not fit its size, is refused before encoding
    // and leaves failure untouched.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height) {
        return false;
    }
    std::vector<std::uint8_t> rgb;
    rgb.reserve(picture.pixels.size() * 3);
    for (const Rgb& pixel : picture.pixels) {
        rgb.insert(rgb.end(), {pixel.r, pixel.g, pixel.b});
    }
    const std::vector<std::uint8_t> file = encodePng(picture.width, picture.height, 3, rgb);
    return !file.empty() && writeFile(path, file, failure);
}

}  // namespace polyorb
