// libFuzzer target for BmpImage::decode: any bytes must decode or be refused without a fault,
// and leave the object in the state its header promises.
#include <cstdint>
#include <cstdlib>

#include "polyorb/bmp_image.h"

namespace {

// An RLE8 header may rightly ask for up to 2 GiB from a few bytes; such inputs only make the
// fuzzer run out of memory, so they are skipped.
constexpr double maxRlePictureBytes = 64.0 * 1024 * 1024;

uint32_t field(const uint8_t* data, size_t size, size_t offset, size_t width) {
    uint32_t value = 0;
    for (size_t i = width; i-- > 0;) {
        value = value << 8 | (offset + i < size ? data[offset + i] : 0u);
    }
    return value;
}

bool hugeRlePicture(const uint8_t* data, size_t size) {
    if (field(data, size, 30, 4) != 1) {
        return false;
    }
    const double width = static_cast<int32_t>(field(data, size, 18, 4));
    const double height = static_cast<int32_t>(field(data, size, 22, 4));
    const double bitCount = static_cast<int16_t>(field(data, size, 28, 2));
    const double bytes = (height < 0 ? -height : height) * bitCount * width / 8;
    return bytes > maxRlePictureBytes && bytes < 2147483648.0;
}

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void checkDecoded(const BmpImage& image) {
    check(image.errorText == "No error.");
    check(image.width > 0 && image.height > 0 && image.bitCount >= 8);
    check(image.dataSize == static_cast<int64_t>(image.height) * image.bitCount * image.width / 8);
    const size_t size = static_cast<size_t>(image.dataSize);
    check(image.pixelsRgb.size() == size && image.pixels.size() >= size);
    // A colour table only at 8 bits, whole entries, at most 256.
    check(image.colourTable.size() % 3 == 0 && image.colourTable.size() <= 256 * 3);
    check(image.bitCount == 8 || image.colourTable.empty());
    const size_t step = static_cast<size_t>(image.bitCount / 8);
    const bool swapped = image.bitCount == 24 || image.bitCount == 32;
    for (size_t i = 0; i < size; ++i) {
        const size_t k = i % step;
        const size_t from = swapped && k != 1 && k < 3 ? i - k + (2 - k) : i;
        check(image.pixelsRgb[i] == image.pixels[from]);
    }
}

void checkRefused(const BmpImage& image) {
    check(image.errorText != "No error." && !image.errorText.empty());
    check(image.width == 0 && image.height == 0 && image.bitCount == 0 && image.dataSize == 0);
    check(image.pixels.empty() && image.pixelsRgb.empty() && image.colourTable.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (hugeRlePicture(data, size)) {
        return 0;
    }
    BmpImage image;
    const bool decoded = image.decode(data, size);
    if (decoded) {
        checkDecoded(image);
    } else {
        checkRefused(image);
    }
    // Decoding again into the used object must give the same outcome.
    const std::vector<uint8_t> first = image.pixelsRgb;
    check(image.decode(data, size) == decoded && image.pixelsRgb == first);
    return 0;
}
