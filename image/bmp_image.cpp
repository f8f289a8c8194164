// BmpImage: the header read field by field, its checks in order, and the picture's rows read
// from a file or a block in memory.
#include <algorithm>
#include <bitset>
#include <limits>
#include <new>

#include "bmp_internal.h"
#include "polyorb/bmp_image.h"

namespace {

using polyorb::ByteSource;

// The header fields the reader uses, in file order.
struct Header {
    uint8_t magic[2] = {0, 0};
    uint32_t dataOffset = 0;
    int32_t width = 0;
    int32_t height = 0;
    int16_t bitCount = 0;
    uint32_t infoSize = 0;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
    uint32_t masks[4] = {0, 0, 0, 0};
};

// Reads little-endian fields one after another; bytes past the end of the data read as 0.
class FieldReader {
  public:
    FieldReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t u8() {
        const uint8_t value = offset_ < size_ ? data_[offset_] : 0;
        ++offset_;
        return value;
    }
    uint16_t u16() {
        const uint32_t low = u8();
        return static_cast<uint16_t>(low | static_cast<uint32_t>(u8()) << 8);
    }
    uint32_t u32() {
        const uint32_t low = u16();
        return low | static_cast<uint32_t>(u16()) << 16;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t offset_ = 0;
};

Header readHeader(const uint8_t* data, size_t size) {
    FieldReader in(data, size);
    Header header;
    header.magic[0] = in.u8();
    header.magic[1] = in.u8();
    in.u32();  // file size: the real length is what counts
    in.u16();  // reserved
    in.u16();  // reserved
    header.dataOffset = in.u32();
    header.infoSize = in.u32();  // the 40-byte layout is assumed; it places the colour table
    header.width = static_cast<int32_t>(in.u32());
    header.height = static_cast<int32_t>(in.u32());
    in.u16();  // planes
    header.bitCount = static_cast<int16_t>(in.u16());
    header.compression = in.u32();
    in.u32();  // image size
    in.u32();  // horizontal resolution
    in.u32();  // vertical resolution
    header.coloursUsed = in.u32();
    in.u32();  // important colours
    for (uint32_t& mask : header.masks) {
        mask = in.u32();
    }
    return header;
}

const char* const readFailure = "Failed to open a BMP file to read.";

constexpr uint32_t biRgb = 0;
constexpr uint32_t biRle8 = 1;
constexpr uint32_t biBitfields = 3;

// The first failed check's text, or nullptr when the header passes them all.
const char* checkFormat(const Header& header) {
    if (header.magic[0] != 0x42 || header.magic[1] != 0x4D) {
        return "Magic ID is invalid.";
    }
    if (header.bitCount < 8) {
        return "Unsupported format.";
    }
    if (header.compression == biBitfields) {
        for (uint32_t mask : header.masks) {
            if (std::bitset<32>(mask).count() > 8) {
                return "Unsupported BI_BITFILEDS mode.";
            }
        }
    } else if (header.compression != biRgb && header.compression != biRle8) {
        return "Unsupported compression mode.";
    }
    return nullptr;
}

// Reads an 8-bit file's colour table into table, which starts empty; false when the file cannot
// be read.
bool readColourTable(const ByteSource& source, const Header& header, std::vector<uint8_t>& table) {
    // The table follows the info header (and the three masks of a 40-byte bit-field header),
    // 4 bytes an entry (blue, green, red, 0), as many as the header's colour count says (0: 256);
    // a header too short to hold that count has 256. Only entries before the pixel data count.
    const uint64_t start = 14 + static_cast<uint64_t>(header.infoSize) +
                           (header.compression == biBitfields && header.infoSize == 40 ? 12 : 0);
    const uint64_t end = std::min<uint64_t>(header.dataOffset, source.size());
    const uint32_t declared = header.infoSize >= 36 ? header.coloursUsed : 0;
    const size_t entries = declared == 0 || declared > 256 ? 256 : declared;
    const size_t present =
        end > start ? static_cast<size_t>(std::min<uint64_t>(entries, (end - start) / 4)) : 0;
    if (present == 0) {
        return true;
    }
    uint8_t stored[256 * 4];
    if (!source.copy(start, stored, present * 4)) {
        return false;
    }
    // Entries the file does not hold stay black.
    table.assign(entries * 3, 0);
    for (size_t i = 0; i < present; ++i) {
        table[3 * i] = stored[4 * i + 2];
        table[3 * i + 1] = stored[4 * i + 1];
        table[3 * i + 2] = stored[4 * i];
    }
    return true;
}

}  // namespace

void BmpImage::clear() {
    width = 0;
    height = 0;
    bitCount = 0;
    dataSize = 0;
    pixels = std::vector<uint8_t>();
    pixelsRgb = std::vector<uint8_t>();
    colourTable = std::vector<uint8_t>();
    cutShort = false;
    errorText = "No error.";
}

bool BmpImage::decode(const uint8_t* data, size_t size) {
    clear();
    return decodeFrom(ByteSource(data, size));
}

bool BmpImage::decodeFrom(const ByteSource& source) {
    // A header may rightly ask for two pictures of 2 GiB each; without the memory that is a
    // failed read, not an end of the program.
    try {
        if (decodePicture(source)) {
            return true;
        }
    } catch (const std::bad_alloc&) {
        clear();
        errorText = "Not enough memory for the image.";
        return false;
    }
    const std::string reason = errorText;
    clear();
    errorText = reason;
    return false;
}

bool BmpImage::decodePicture(const ByteSource& source) {
    uint8_t headerBytes[70] = {};
    const size_t headerSize = static_cast<size_t>(std::min<uint64_t>(source.size(), 70));
    const auto fail = [this](const char* text) {
        errorText = text;
        return false;
    };
    if (!source.copy(0, headerBytes, headerSize)) {
        return fail(readFailure);
    }
    const Header header = readHeader(headerBytes, headerSize);
    if (const char* refusal = checkFormat(header)) {
        return fail(refusal);
    }

    // Every size below fits 32 bits once the whole product does; |INT32_MIN| needs 64.
    if (header.width <= 0 || header.height == 0) {
        return fail("Invalid image dimensions.");
    }
    const int64_t rows = header.height < 0 ? -static_cast<int64_t>(header.height) : header.height;
    const int64_t bitsPerRow = static_cast<int64_t>(header.bitCount) * header.width;
    if (bitsPerRow > std::numeric_limits<int32_t>::max() / rows) {
        return fail("Image is too large.");
    }
    if (header.dataOffset > source.size()) {
        return fail("Data offset is beyond the end of the file.");
    }
    const int32_t rowBytes = header.bitCount * header.width / 8;
    const int32_t pad = (4 - rowBytes % 4) % 4;
    const int32_t rowCount = static_cast<int32_t>(rows);
    const int32_t packedSize = rowCount * header.bitCount * header.width / 8;
    const uint64_t storedSize = source.size() - header.dataOffset;
    // The last stored row of an uncompressed file may lack its pad. At bit counts that are not a
    // multiple of 8 the packed size can exceed the rows themselves, and that much must be there.
    const int64_t rowsNeed = (rows - 1) * (rowBytes + pad) + rowBytes;
    const int64_t need = std::max<int64_t>(rowsNeed, packedSize);
    if (header.compression != biRle8 && static_cast<int64_t>(storedSize) < need) {
        return fail("Pixel data is shorter than the image.");
    }
    // Room for both buffers before any pixel is read: a picture that does not fit fails at once.
    pixelsRgb.reserve(static_cast<size_t>(packedSize));
    // A positive height stores the bottom row first.
    const bool bottomUp = header.height > 0;
    bool flipped = false;

    if (header.compression == biRle8) {
        // Whole bytes a pixel: each decoded row goes straight to its final place. Otherwise the
        // packed size is not a whole number of rows: the stream fills it as one row, flipped
        // after.
        polyorb::resizeFresh(pixels, static_cast<size_t>(packedSize));
        const bool wholeRows = header.bitCount % 8 == 0;
        flipped = bottomUp && wholeRows;
        if (!polyorb::decodeRle8(source, header.dataOffset, pixels.data(),
                                 static_cast<size_t>(wholeRows ? rowBytes : packedSize),
                                 wholeRows ? static_cast<size_t>(rowCount) : 1, flipped,
                                 cutShort)) {
            return fail(readFailure);
        }
    } else {
        if (header.bitCount % 8 == 0) {
            // Whole bytes a pixel: each stored row is read straight into its final place, top
            // row first, and no byte behind the last row is read.
            polyorb::resizeFresh(pixels, static_cast<size_t>(packedSize));
            flipped = bottomUp;
            if (!source.copyRows(header.dataOffset, static_cast<size_t>(rowBytes + pad),
                                 static_cast<size_t>(rowBytes), static_cast<size_t>(rowCount),
                                 pixels.data(), bottomUp)) {
                return fail(readFailure);
            }
        } else {
            polyorb::resizeFresh(pixels, static_cast<size_t>(need));
            if (!source.copy(header.dataOffset, pixels.data(), pixels.size())) {
                return fail(readFailure);
            }
            if (pad > 0 && rowCount > 1) {
                polyorb::compactRows(pixels.data(), static_cast<size_t>(rowBytes),
                                     static_cast<size_t>(pad), static_cast<size_t>(rowCount));
            }
        }
    }
    if (header.bitCount == 8 && !readColourTable(source, header, colourTable)) {
        return fail(readFailure);
    }
    width = header.width;
    height = rowCount;
    bitCount = header.bitCount;
    dataSize = packedSize;

    if (bottomUp && !flipped) {
        flipRows(pixels.data(), width, height, bitCount / 8);
    }
    const size_t bytesPerPixel = static_cast<size_t>(bitCount / 8);
    polyorb::resizeFresh(pixelsRgb, static_cast<size_t>(dataSize));
    if (bitCount == 24 || bitCount == 32) {
        polyorb::copySwappingFirstAndThird(pixels.data(), pixelsRgb.data(), pixelsRgb.size(),
                                           bytesPerPixel);
    } else {
        std::copy_n(pixels.begin(), dataSize, pixelsRgb.begin());
    }
    return true;
}

bool BmpImage::read(const std::string& fileName) {
    clear();
    const polyorb::RegularFile file(fileName);
    if (!file.isOpen()) {
        errorText = "Failed to open a BMP file to read.";
        return false;
    }
    // The file is read in the parts the picture needs, never whole: a file far larger than its
    // picture costs no memory.
    return decodeFrom(file.bytes());
}
