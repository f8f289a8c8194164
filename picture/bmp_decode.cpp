// BMP through the project's own reader, with the rules and texts the viewer's --atlas has, turned
// into red, green, blue: 8-bit pictures through their colour table or as grey levels, 24-bit as
// they are, 32-bit without their fourth byte.
#include <algorithm>
#include <cstdlib>
#include <new>

#include "picture_limits.h"
#include "polyorb/bmp_image.h"

namespace polyorb {

namespace {

int64_t field(const uint8_t* header, size_t offset, size_t width) {
    uint64_t value = 0;
    for (size_t i = width; i-- > 0;) {
        value = value << 8 | header[offset + i];
    }
    return static_cast<int64_t>(value);
}

// The reader checks the header itself; this adds the pixel cap and, for run-length files, which
// it decodes as far as they go, the pixels the file's bytes can code. A header the reader will
// refuse anyway is left to it, for its text.
bool checkBmpHeader(std::FILE* file, int64_t fileBytes, std::string& error) {
    uint8_t header[34] = {};
    if (std::fread(header, 1, sizeof(header), file) != sizeof(header)) {
        return true;
    }
    const int64_t width = static_cast<int32_t>(field(header, 18, 4));
    const int64_t height = std::llabs(static_cast<int32_t>(field(header, 22, 4)));
    const int64_t bitCount = static_cast<int16_t>(field(header, 28, 2));
    const int64_t compression = field(header, 30, 4);
    if (width <= 0 || height == 0 || bitCount < 8) {
        return true;
    }
    const int64_t most = compression == 1 ? fileBytes * rle8PixelsPerFileByte : width * height;
    if (!checkDeclaredSize(width, height, most, error)) {
        return false;
    }
    // The reader holds the picture twice (as stored and red first); an 8-bit picture through its
    // colour table takes three bytes a pixel more.
    const int64_t stored = width * height * bitCount / 8;
    const int64_t held = 2 * stored + (bitCount == 8 ? 3 * width * height : 0);
    if (held > maxDecodingBytes) {
        error = "a " + std::to_string(width) + "x" + std::to_string(height) + " BMP at " +
                std::to_string(bitCount) + " bits needs more than " +
                std::to_string(maxDecodingBytes >> 20) + " MiB to decode";
        return false;
    }
    return true;
}

// Grey levels repeated into all three channels; colours as they are.
bool toRgb(BmpImage& image, LoadedPicture& picture, std::string& error) {
    const int width = image.width;
    const int height = image.height;
    ShownPixels shown;
    if (!takeShownPixels(image, true, shown, error)) {
        return false;
    }
    if (shown.channels == 1) {
        picture.rgb.resize(shown.bytes.size() * 3);
        for (size_t i = 0; i < shown.bytes.size(); ++i) {
            std::fill_n(&picture.rgb[i * 3], 3, shown.bytes[i]);
        }
    } else {
        picture.rgb = std::move(shown.bytes);
    }
    picture.width = width;
    picture.height = height;
    return true;
}

}  // namespace

bool decodeBmp(const std::string& path, std::FILE* file, int64_t fileBytes, LoadedPicture& picture,
               std::string& error) {
    if (!checkBmpHeader(file, fileBytes, error)) {
        return false;
    }
    BmpImage image;
    if (!image.read(path)) {
        error = image.errorText;
        return false;
    }
    try {
        return toRgb(image, picture, error);
    } catch (const std::bad_alloc&) {
        picture = LoadedPicture();
        error = "Not enough memory for the image.";
        return false;
    }
}

}  // namespace polyorb
