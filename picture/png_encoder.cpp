#include "png_encoder.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstddef>
#include <new>
#include <string>

namespace polyorb {

namespace {

struct Output {
    std::vector<std::uint8_t>* file;
    std::string* error;
};

// libpng is C: nothing may unwind through it. A buffer that cannot grow becomes libpng's own
// error, which returns to encodePng's setjmp.
void appendBytes(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<Output*>(png_get_io_ptr(png));
    bool grown = true;
    try {
        out->file->insert(out->file->end(), data, data + size);
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    if (!grown) {
        png_error(png, "not enough memory");
    }
}

void flushNothing(png_structp) {}

void onError(png_structp png, png_const_charp message) {
    *static_cast<Output*>(png_get_error_ptr(png))->error = std::string("PNG: ") + message;
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

}  // namespace

std::vector<std::uint8_t> encodePng(int width, int height, int channels,
                                    const std::vector<std::uint8_t>& pixels, std::string& error,
                                    const EncodeProgress& progress, const std::string& software) {
    if (width <= 0 || height <= 0) {
        error = "a PNG needs both sides above 0, not " + std::to_string(width) + "x" +
                std::to_string(height);
        return {};
    }
    if (channels < 1 || channels > 4) {
        error = "a PNG has 1 to 4 channels, not " + std::to_string(channels);
        return {};
    }
    const std::size_t rowBytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    if (pixels.size() / rowBytes != static_cast<std::size_t>(height) ||
        pixels.size() % rowBytes != 0) {
        error = std::to_string(pixels.size()) + " bytes of pixels are not " +
                std::to_string(width) + "x" + std::to_string(height) + " pixels of " +
                std::to_string(channels) + " channels";
        return {};
    }
    static const int colourTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA,
                                      PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA};
    std::vector<std::uint8_t> file;
    Output output{&file, &error};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &output, onError, onWarning);
    if (png == nullptr) {
        error = "not enough memory for the PNG encoder";
        return {};
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        error = "not enough memory for the PNG encoder";
        return {};
    }
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &output, appendBytes, flushNothing);
    // zlib's level 6 with one filter for every row (Paeth suits photographs and drawings alike),
    // zlib's filtered-data strategy and its largest state, in IDAT chunks of 1 MiB: on the
    // template and an 8192x4096 Earth atlas as small as Pillow's adaptive level-6 files, at
    // three quarters of its time (bench_png, bench/peers/pillow_png.py). libpng's own choice
    // among all five filters picks Paeth on such rows anyway, after trying the others.
    png_set_compression_level(png, 6);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
    png_set_compression_strategy(png, Z_FILTERED);
    png_set_compression_mem_level(png, 9);
    png_set_compression_buffer_size(png, 1 << 20);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 colourTypes[channels - 1], PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    if (!software.empty()) {
        png_text text{};
        text.compression = PNG_TEXT_COMPRESSION_NONE;
        text.key = const_cast<png_charp>("Software");
        text.text = const_cast<png_charp>(software.c_str());
        text.text_length = software.size();
        png_set_text(png, info, &text, 1);
    }
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, pixels.data() + static_cast<std::size_t>(y) * rowBytes);
        // A few dozen times over the picture, whatever its height.
        if (progress && ((y + 1) % 64 == 0 || y + 1 == height)) {
            progress(static_cast<double>(y + 1) / height);
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return file;
}

std::vector<std::uint8_t> encodePng(int width, int height, int channels,
                                    const std::vector<std::uint8_t>& pixels) {
    std::string ignored;
    return encodePng(width, height, channels, pixels, ignored);
}

}  // namespace polyorb
