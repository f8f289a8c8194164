/*
 * Makes the atlas files that tests feed to the viewer, and decodes pictures with stb_image for
 * comparison. The rewrite functions work in place, so a readable picture must be at the path
 * first: two of them decode it to RGBA and encode it again through storedRows, while the palette
 * one leaves the work to ImageMagick. The remaining writers start from the built atlas, the atlas
 * tool, another picture or plain bytes. Failure is reported as false, and an unavailable
 * ImageMagick is also recorded as a test failure.
 */
#include "atlas_files.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "child_process.h"
#include "polyorb/bmp_writer.h"

using polyorb::BmpHeader;
using polyorb::encodeBmp;
using polyorb::writeFile;

namespace {

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Stored rows bottom row first, each padded to a multiple of 4 bytes.
std::vector<uint8_t> storedRows(
    const AtlasPicture& picture, int bytesPerPixel,
    const std::function<uint8_t(const uint8_t* rgba, int k)>& pixelByte) {
    const std::size_t width = static_cast<std::size_t>(picture.width);
    const std::size_t height = static_cast<std::size_t>(picture.height);
    // Rounds up to a multiple of 4: 1001 pixels of 1 byte give (1001 + 3) / 4 * 4 = 1004, and the
    // 3 spare bytes keep the zero that fills the buffer.
    const std::size_t stride = (width * bytesPerPixel + 3) / 4 * 4;
    std::vector<uint8_t> stored(stride * height, 0);
    for (std::size_t row = 0; row < height; ++row) {
        // Decoded rows run top first, so stored row 0 comes from the last of them, height - 1.
        const uint8_t* source = &picture.rgba[(height - 1 - row) * width * 4];
        uint8_t* target = &stored[row * stride];
        for (std::size_t x = 0; x < width; ++x) {
            for (int k = 0; k < bytesPerPixel; ++k) {
                target[x * bytesPerPixel + k] = pixelByte(source + x * 4, k);
            }
        }
    }
    return stored;
}

// A header for picture's size at bitCount bits.
BmpHeader headerFor(const AtlasPicture& picture, int16_t bitCount) {
    BmpHeader header;
    header.width = picture.width;
    header.height = picture.height;
    header.bitCount = bitCount;
    return header;
}

}  // namespace

bool decodeAtlas(const std::string& path, AtlasPicture& picture) {
    int channels = 0;
    // The final 4 asks for RGBA whatever the file holds; channels receives the file's own count,
    // which is not needed.
    stbi_uc* data = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 4);
    if (data == nullptr) {
        return false;
    }
    picture.rgba.assign(data, data + static_cast<std::size_t>(picture.width) * picture.height * 4);
    stbi_image_free(data);
    return true;
}

bool copyBuiltAtlas(const std::string& path) {
    std::error_code error;
    // The error_code overload returns false instead of throwing. With no overwrite option, a file
    // already at path is a failure too.
    return std::filesystem::copy_file(BUILT_ATLAS_PATH, path, error);
}

bool copyBuiltAtlasCut(const std::string& path, std::size_t byteCount) {
    std::vector<uint8_t> bytes = readBytes(BUILT_ATLAS_PATH);
    // An unreadable atlas arrives here as 0 bytes and is refused, as is one of exactly byteCount,
    // so a true result means a file really cut short.
    if (bytes.size() <= byteCount) {
        return false;
    }
    bytes.resize(byteCount);
    return writeFile(path, bytes);
}

bool drawAtlasWithTool(const std::string& path, int width, int height) {
    const gui::ToolResult result = gui::runTool(
        {MAKE_ATLAS_PATH, "--size", std::to_string(width) + "x" + std::to_string(height), path});
    return result.finished && result.exitCode == 0;
}

bool rewriteAt32Bits(const std::string& path, int alpha) {
    AtlasPicture image;
    if (!decodeAtlas(path, image)) {
        return false;
    }
    const BmpHeader header = headerFor(image, 32);
    // Blue, green, red, alpha.
    return writeFile(path,
                     encodeBmp(header, storedRows(image, 4, [alpha](const uint8_t* rgba, int k) {
                                   // 2 - k swaps red and blue: k = 0, 1, 2 picks bytes 2, 1, 0.
                                   // The decoded alpha is dropped in favour of the argument.
                                   return k == 3 ? static_cast<uint8_t>(alpha) : rgba[2 - k];
                               })));
}

bool rewriteAsGreyLevels(const std::string& path) {
    AtlasPicture image;
    if (!decodeAtlas(path, image)) {
        return false;
    }
    BmpHeader header = headerFor(image, 8);
    // Entry n is the grey n, so the index stored for a pixel is also its brightness.
    for (int level = 0; level < 256; ++level) {
        const uint8_t grey = static_cast<uint8_t>(level);
        header.colourTable.insert(header.colourTable.end(), {grey, grey, grey, 0});
    }
    return writeFile(path,
                     encodeBmp(header, storedRows(image, 1, [](const uint8_t* rgba, int) {
                                   // The sum is taken in int, so it does not wrap at 255: (230,
                                   // 40, 40) gives 310 / 3 = 103.
                                   return static_cast<uint8_t>((rgba[0] + rgba[1] + rgba[2]) / 3);
                               })));
}

bool rewriteAsPaletteWithImageMagick(const std::string& path) {
    const std::string convert = IMAGEMAGICK_CONVERT;
    if (convert.empty()) {
        ADD_FAILURE() << "ImageMagick's convert not found: tools/install-deps.sh test installs it";
        return false;
    }
    const std::string command = "'" + convert + "' '" + path +
                                "' +dither -colors 256 -compress None -type Palette 'BMP3:" + path +
                                "'";
    return std::system(command.c_str()) == 0;
}

bool convertWithImageMagick(const std::string& from, const std::string& to) {
    const std::string convert = IMAGEMAGICK_CONVERT;
    if (convert.empty()) {
        ADD_FAILURE() << "ImageMagick's convert not found: tools/install-deps.sh test installs it";
        return false;
    }
    // to is passed on unchanged inside the quotes, so a format prefix in it reaches convert.
    const std::string command = "'" + convert + "' '" + from + "' '" + to + "'";
    return std::system(command.c_str()) == 0;
}

bool writeSixteenBitPicture(const std::string& path) {
    BmpHeader header;
    header.width = 64;
    header.height = 32;
    header.bitCount = 16;
    // A mid grey in 5-5-5: rows of 128 bytes need no pad.
    std::vector<uint8_t> stored;
    for (int i = 0; i < 64 * 32; ++i) {
        // Low byte first this is 0x3DEF, which is 15 out of 31 in each of the three channels.
        stored.insert(stored.end(), {0xEF, 0x3D});
    }
    return writeFile(path, encodeBmp(header, stored));
}

bool writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Flushing pushes the buffered text out before the stream's state is read, so a failed open or
    // write gives false.
    return static_cast<bool>(out.flush());
}
