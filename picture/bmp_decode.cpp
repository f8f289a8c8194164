// BMP turned into red, green, blue. At 8 bits and more through the project's own reader, with its
// rules and texts: 8-bit pictures through their colour table or as grey levels, 16-bit ones
// through their bit fields (5-5-5 without them), 24-bit as they are, 32-bit without their fourth
// byte or through their bit fields where those are not the usual bytes. The reader takes no depth
// below 8, so 1-, 2- and 4-bit pictures (uncompressed, or RLE4 at 4 bits) are expanded here
// through their colour table. An atlas keeps the reader's rules and the viewer's way of showing
// them. A run-length file that ends before its picture is refused, whichever the rules.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "picture_limits.h"
#include "polyorb/bmp_image.h"

namespace polyorb {

namespace {

constexpr int64_t biRgb = 0;
constexpr int64_t biRle8 = 1;
constexpr int64_t biBitfields = 3;

int64_t field(const uint8_t* header, size_t offset, size_t width) {
    uint64_t value = 0;
    for (size_t i = width; i-- > 0;) {
        value = value << 8 | header[offset + i];
    }
    return static_cast<int64_t>(value);
}

// The header fields these checks use, read as the reader reads them (the 40-byte info header).
struct BmpFacts {
    int64_t dataOffset = 0;
    int64_t infoSize = 0;
    int64_t width = 0;
    int64_t height = 0;  // negative: top row first
    int64_t bitCount = 0;
    int64_t compression = 0;
    int64_t coloursUsed = 0;
    uint32_t masks[3] = {0, 0, 0};  // red, green, blue of a BI_BITFIELDS file
};

// False when the file is too short for the fields, which the reader then refuses with its text.
bool readFacts(std::FILE* file, BmpFacts& facts) {
    uint8_t header[66] = {};
    const size_t got = std::fread(header, 1, sizeof(header), file);
    std::rewind(file);
    if (got < 50) {
        return false;
    }
    facts.dataOffset = field(header, 10, 4);
    facts.infoSize = field(header, 14, 4);
    facts.width = static_cast<int32_t>(field(header, 18, 4));
    facts.height = static_cast<int32_t>(field(header, 22, 4));
    facts.bitCount = static_cast<int16_t>(field(header, 28, 2));
    facts.compression = field(header, 30, 4);
    facts.coloursUsed = field(header, 46, 4);
    for (size_t i = 0; i < 3; ++i) {
        facts.masks[i] = static_cast<uint32_t>(field(header, 54 + 4 * i, 4));
    }
    return true;
}

// The cap and, for run-length files, which the reader decodes as far as they go, the pixels the
// file's bytes can code; then the memory the reader's two buffers take. A header the reader will
// refuse anyway is left to it, for its text.
bool checkReaderLimits(const BmpFacts& facts, int64_t fileBytes, std::string& error) {
    const int64_t width = facts.width;
    const int64_t height = std::llabs(facts.height);
    if (width <= 0 || height == 0 || facts.bitCount < 8) {
        return true;
    }
    const int64_t most =
        facts.compression == biRle8 ? fileBytes * rle8PixelsPerFileByte : width * height;
    if (!checkDeclaredSize(width, height, most, error)) {
        return false;
    }
    // The reader holds the picture twice (as stored and red first); an 8-bit picture through its
    // colour table takes three bytes a pixel more.
    const int64_t stored = width * height * facts.bitCount / 8;
    const int64_t held = 2 * stored + (facts.bitCount <= 16 ? 3 * width * height : 0);
    if (held > maxDecodingBytes) {
        error = "a " + std::to_string(width) + "x" + std::to_string(height) + " BMP at " +
                std::to_string(facts.bitCount) + " bits needs more than " +
                std::to_string(maxDecodingBytes >> 20) + " MiB to decode";
        return false;
    }
    return true;
}

// One channel of a pixel's word scaled to the nearest of 0-255; a channel without bits is 0.
uint8_t channelOf(uint32_t word, uint32_t mask) {
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while ((mask >> shift & 1u) == 0) {
        ++shift;
    }
    const uint32_t top = mask >> shift;
    return static_cast<uint8_t>((((word & mask) >> shift) * 255u + top / 2) / top);
}

// Little-endian words of 2 or 4 bytes through the file's masks (5-5-5 for 16-bit BI_RGB files).
void expandThroughMasks(const BmpImage& image, const BmpFacts& facts, LoadedPicture& picture) {
    static const uint32_t fiveFiveFive[3] = {0x7c00, 0x03e0, 0x001f};
    const uint32_t* masks = facts.compression == biBitfields ? facts.masks : fiveFiveFive;
    const size_t bytes = static_cast<size_t>(image.bitCount / 8);
    const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    for (size_t i = 0; i < pixels; ++i) {
        uint32_t word = 0;
        for (size_t k = bytes; k-- > 0;) {
            word = word << 8 | image.pixels[bytes * i + k];
        }
        for (size_t c = 0; c < 3; ++c) {
            picture.rgb[3 * i + c] = channelOf(word, masks[c]);
        }
    }
}

// 32-bit bit fields other than blue, green, red bytes, which the reader keeps as stored.
bool hasOwnMasks(const BmpFacts& facts) {
    return facts.bitCount == 32 && facts.compression == biBitfields &&
           !(facts.masks[0] == 0xff0000 && facts.masks[1] == 0xff00 && facts.masks[2] == 0xff);
}

// Grey levels repeated into all three channels; colours as they are.
bool shownAsRgb(BmpImage& image, LoadedPicture& picture, std::string& error) {
    const int width = image.width;
    const int height = image.height;
    ShownPixels shown;
    if (!takeShownPixels(image, true, shown, error)) {
        return false;
    }
    if (shown.channels != 1) {
        picture.rgb = std::move(shown.bytes);
        picture.width = width;
        picture.height = height;
        return true;
    }
    if (!allocatePicture(width, height, picture, error)) {
        return false;
    }
    for (size_t i = 0; i < shown.bytes.size(); ++i) {
        std::fill_n(&picture.rgb[i * 3], 3, shown.bytes[i]);
    }
    return true;
}

// As the viewer shows an atlas: grey levels stay one channel.
bool shownAsAtlas(BmpImage& image, LoadedPicture& picture, std::string& error) {
    const int width = image.width;
    const int height = image.height;
    ShownPixels shown;
    if (!takeShownPixels(image, true, shown, error)) {
        return false;
    }
    picture.rgb = std::move(shown.bytes);
    picture.channels = shown.channels;
    picture.width = width;
    picture.height = height;
    return true;
}

bool readAt(std::FILE* file, int64_t offset, uint8_t* out, size_t count) {
    return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 &&
           std::fread(out, 1, count, file) == count;
}

constexpr int64_t biRle4 = 2;

// A run-length stream that the file ends before the picture is complete.
const char cutShortReason[] = "the file ends before the picture does";

// The colour table of a 1-, 2- or 4-bit file as red, green, blue: the declared number of entries,
// at most 2^bits, the others black.
bool readLowDepthTable(std::FILE* file, const BmpFacts& facts, uint8_t (&rgb)[16 * 3],
                       std::string& error) {
    const int64_t bits = facts.bitCount;
    const int64_t entries = facts.coloursUsed == 0 || facts.coloursUsed > (1 << bits)
                                ? int64_t{1} << bits
                                : facts.coloursUsed;
    uint8_t table[16 * 4] = {};
    const int64_t tableAt = 14 + facts.infoSize;
    if (tableAt + entries * 4 > facts.dataOffset ||
        !readAt(file, tableAt, table, static_cast<size_t>(entries * 4))) {
        error = "the colour table is not there before the pixels";
        return false;
    }
    // The table holds blue, green, red, unused.
    for (size_t i = 0; i < 16; ++i) {
        rgb[3 * i] = table[4 * i + 2];
        rgb[3 * i + 1] = table[4 * i + 1];
        rgb[3 * i + 2] = table[4 * i];
    }
    return true;
}

// Uncompressed rows of 1, 2 or 4 bits a pixel, each index through the table.
bool expandRows(std::FILE* file, int64_t fileBytes, const BmpFacts& facts,
                const uint8_t (&colours)[16 * 3], LoadedPicture& picture, std::string& error) {
    const int64_t bits = facts.bitCount;
    const int64_t width = facts.width;
    const int64_t height = std::llabs(facts.height);
    const int64_t stride = (width * bits + 31) / 32 * 4;
    // The last row's pad may be missing, as the reader allows.
    const int64_t rowBytes = (width * bits + 7) / 8;
    if (!checkDeclaredSize(width, height, fileBytes * 8 / bits, error)) {
        return false;
    }
    if (facts.dataOffset + stride * (height - 1) + rowBytes > fileBytes) {
        error = "Pixel data is shorter than the image.";
        return false;
    }
    if (!allocatePicture(static_cast<int>(width), static_cast<int>(height), picture, error)) {
        return false;
    }
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    const int64_t perByte = 8 / bits;
    const unsigned indexMask = (1u << bits) - 1u;
    for (int64_t y = 0; y < height; ++y) {
        // Stored bottom row first unless the height is negative.
        const int64_t stored = facts.height < 0 ? y : height - 1 - y;
        if (!readAt(file, facts.dataOffset + stored * stride, row.data(), row.size())) {
            error = "cannot read the pixel rows";
            return false;
        }
        uint8_t* out = &picture.rgb[static_cast<size_t>(y * width * 3)];
        for (int64_t x = 0; x < width; ++x) {
            const unsigned byte = row[static_cast<size_t>(x / perByte)];
            const unsigned shift = static_cast<unsigned>(8 - bits * (x % perByte + 1));
            std::copy_n(&colours[3 * (byte >> shift & indexMask)], 3, &out[3 * x]);
        }
    }
    return true;
}

// The write position of a run-length stream, rows counted in storage order; writes past the
// row's end or the last row are dropped, as the reader's RLE8 drops them.
class IndexRows {
  public:
    IndexRows(std::vector<uint8_t>& indices, int64_t width, int64_t height, bool fromBottom)
        : indices_(indices), width_(width), height_(height), fromBottom_(fromBottom) {}
    void put(unsigned index) {
        if (x_ < width_ && row_ < height_) {
            const int64_t y = fromBottom_ ? height_ - 1 - row_ : row_;
            indices_[static_cast<size_t>(y * width_ + x_)] = static_cast<uint8_t>(index);
        }
        ++x_;
    }
    void endLine() {
        x_ = 0;
        ++row_;
    }
    void delta(int64_t right, int64_t down) {
        x_ = std::min(x_ + right, width_);
        row_ += down;
    }
    // Past the last row, or the last row full: no later code can write.
    bool done() const { return row_ >= height_ || (row_ + 1 == height_ && x_ >= width_); }

  private:
    std::vector<uint8_t>& indices_;
    int64_t width_;
    int64_t height_;
    bool fromBottom_;
    int64_t x_ = 0;
    int64_t row_ = 0;
};

// RLE4: a run of two alternating indices, or after a zero byte the end of a line (0), of the
// picture (1), a delta (2, then right and down) or an absolute run of that many indices packed
// two a byte and padded to a whole 16-bit word. Decoded as the reader decodes RLE8; a pixel never
// written takes index 0. False when the file ends before the stream ends the picture (its end
// code, past the last row, or the last row full).
bool decodeRle4(std::FILE* file, IndexRows& rows) {
    while (!rows.done()) {
        const int count = std::fgetc(file);
        const int value = count == EOF ? EOF : std::fgetc(file);
        if (value == EOF) {
            return false;
        }
        if (count > 0) {
            for (int i = 0; i < count; ++i) {
                rows.put(i % 2 == 0 ? static_cast<unsigned>(value) >> 4 : value & 15u);
            }
        } else if (value == 0) {
            rows.endLine();
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            const int right = std::fgetc(file);
            const int down = std::fgetc(file);
            if (down == EOF) {
                return rows.done();
            }
            rows.delta(right, down);
        } else {
            const int bytes = (value + 1) / 2;
            for (int i = 0; i < bytes; ++i) {
                const int pair = std::fgetc(file);
                if (pair == EOF) {
                    return rows.done();
                }
                rows.put(static_cast<unsigned>(pair) >> 4);
                if (2 * i + 1 < value) {
                    rows.put(pair & 15u);
                }
            }
            if (bytes % 2 == 1 && std::fgetc(file) == EOF) {
                return rows.done();
            }
        }
    }
    return true;
}

bool expandRle4(std::FILE* file, int64_t fileBytes, const BmpFacts& facts,
                const uint8_t (&colours)[16 * 3], LoadedPicture& picture, std::string& error) {
    const int64_t width = facts.width;
    const int64_t height = std::llabs(facts.height);
    if (!checkDeclaredSize(width, height, fileBytes * rle8PixelsPerFileByte, error)) {
        return false;
    }
    // The indices and the colours at once: four bytes a pixel.
    if (4 * width * height > maxDecodingBytes) {
        error = "a " + std::to_string(width) + "x" + std::to_string(height) +
                " BMP at 4 bits needs more than " + std::to_string(maxDecodingBytes >> 20) +
                " MiB to decode";
        return false;
    }
    std::vector<uint8_t> indices;
    try {
        indices.assign(static_cast<size_t>(width * height), 0);
    } catch (const std::bad_alloc&) {
        error = memoryShortReason("the picture's indices", static_cast<uint64_t>(width * height));
        return false;
    }
    if (std::fseek(file, static_cast<long>(facts.dataOffset), SEEK_SET) != 0) {
        error = "Data offset is beyond the end of the file.";
        return false;
    }
    IndexRows rows(indices, width, height, facts.height > 0);
    const bool whole = decodeRle4(file, rows);
    if (std::ferror(file) != 0) {
        error = "cannot read the pixel stream";
        return false;
    }
    if (!whole) {
        error = cutShortReason;
        return false;
    }
    if (!allocatePicture(static_cast<int>(width), static_cast<int>(height), picture, error)) {
        return false;
    }
    for (size_t i = 0; i < indices.size(); ++i) {
        std::copy_n(&colours[3 * indices[i]], 3, &picture.rgb[3 * i]);
    }
    return true;
}

// 1, 2 or 4 bits a pixel through the colour table: uncompressed, or RLE4 at 4 bits.
bool expandLowDepth(std::FILE* file, int64_t fileBytes, const BmpFacts& facts,
                    LoadedPicture& picture, std::string& error) {
    const int64_t bits = facts.bitCount;
    const bool rle4 = bits == 4 && facts.compression == biRle4;
    if (facts.compression != biRgb && !rle4) {
        error = std::to_string(bits) + "-bit BMP with compression " +
                std::to_string(facts.compression) + " is not supported";
        return false;
    }
    if (facts.infoSize < 40) {
        error = "a BMP header of " + std::to_string(facts.infoSize) +
                " bytes is not supported (40 or more)";
        return false;
    }
    uint8_t colours[16 * 3];
    if (!readLowDepthTable(file, facts, colours, error)) {
        return false;
    }
    return rle4 ? expandRle4(file, fileBytes, facts, colours, picture, error)
                : expandRows(file, fileBytes, facts, colours, picture, error);
}

}  // namespace

bool decodeBmp(const PictureInput& input, LoadedPicture& picture, std::string& error) {
    BmpFacts facts;
    const bool known = readFacts(input.file, facts);
    if (!input.asAtlas && known &&
        (facts.bitCount == 1 || facts.bitCount == 2 || facts.bitCount == 4) && facts.width > 0 &&
        facts.height != 0) {
        return expandLowDepth(input.file, input.fileBytes, facts, picture, error);
    }
    if (known && !checkReaderLimits(facts, input.fileBytes, error)) {
        return false;
    }
    BmpImage image;
    const bool read = input.bytes != nullptr
                          ? image.decode(input.bytes->data(), input.bytes->size())
                          : image.read(input.path);
    if (!read) {
        error = image.errorText;
        return false;
    }
    if (image.cutShort) {
        error = cutShortReason;
        return false;
    }
    if (!input.asAtlas && (image.bitCount == 16 || hasOwnMasks(facts))) {
        if (!allocatePicture(image.width, image.height, picture, error)) {
            return false;
        }
        expandThroughMasks(image, facts, picture);
        return true;
    }
    return input.asAtlas ? shownAsAtlas(image, picture, error) : shownAsRgb(image, picture, error);
}

bool decodeBmpRows(std::FILE* file, int64_t fileBytes, const PictureRowStart& start,
                   const PictureRowSink& sink, std::string& error) {
    BmpFacts facts;
    const bool known = readFacts(file, facts);
    const int64_t width = facts.width;
    const int64_t height = std::llabs(facts.height);
    // Rows of 4-byte words; a file of bottom-up rows is read from its last row back.
    const int64_t stride = (width * facts.bitCount + 31) / 32 * 4;
    bool read = false;
    if (!known) {
        error = "a BMP too short for its header";
    } else if (facts.compression != biRgb || (facts.bitCount != 24 && facts.bitCount != 32) ||
               facts.infoSize < 40) {
        error = "a BMP of " + std::to_string(facts.bitCount) +
                " bits or compressed, which cannot be read row by row (only 24 or 32 bits, "
                "uncompressed)";
    } else if (width <= 0 || height == 0 || width > maxRowPixels) {
        error = "declares " + std::to_string(width) + "x" + std::to_string(height) +
                " pixels, none or more than " + std::to_string(maxRowPixels) + " a row";
    } else if (facts.dataOffset < 0 || facts.dataOffset + stride * height > fileBytes) {
        error = "declares " + std::to_string(width) + "x" + std::to_string(height) +
                " pixels, more than its bytes can hold";
    } else if (height <= std::numeric_limits<int>::max() &&
               start(static_cast<int>(width), static_cast<int>(height), error)) {
        read = true;
        try {
            std::vector<uint8_t> stored(static_cast<size_t>(stride));
            std::vector<uint8_t> rgb(static_cast<size_t>(width) * 3);
            const size_t step = static_cast<size_t>(facts.bitCount / 8);
            for (int64_t y = 0; y < height && read; ++y) {
                const int64_t row = facts.height > 0 ? height - 1 - y : y;
                if (std::fseek(file, static_cast<long>(facts.dataOffset + row * stride),
                               SEEK_SET) != 0 ||
                    std::fread(stored.data(), 1, stored.size(), file) != stored.size()) {
                    error = std::ferror(file) != 0 ? std::strerror(errno) : cutShortReason;
                    read = false;
                    break;
                }
                for (size_t x = 0; x < static_cast<size_t>(width); ++x) {
                    for (size_t c = 0; c < 3; ++c) {
                        rgb[x * 3 + c] = stored[x * step + 2 - c];
                    }
                }
                read = sink(static_cast<int>(y), rgb.data(), error);
            }
        } catch (const std::bad_alloc&) {
            error = memoryShortReason("a row of the BMP", static_cast<uint64_t>(stride));
            read = false;
        }
    }
    return read;
}

}  // namespace polyorb
