#include "png_encoder.h"

#include <climits>
#include <cstddef>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace polyorb {

namespace {

void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::vector<std::uint8_t> encodePng(int width, int height, int channels,
                                    const std::vector<std::uint8_t>& pixels) {
    if (width <= 0 || height <= 0 || channels < 1 || channels > 4) {
        return {};
    }
    // stb takes the row length as an int and sizes its buffers with int arithmetic.
    const std::size_t rowBytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    if (rowBytes > INT_MAX / 2 || rowBytes * static_cast<std::size_t>(height) > INT_MAX / 2 ||
        pixels.size() != rowBytes * static_cast<std::size_t>(height)) {
        return {};
    }
    std::vector<std::uint8_t> file;
    if (stbi_write_png_to_func(appendBytes, &file, width, height, channels, pixels.data(),
                               static_cast<int>(rowBytes)) == 0) {
        return {};
    }
    return file;
}

}  // namespace polyorb
