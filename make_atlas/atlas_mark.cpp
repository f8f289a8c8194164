/*
 * Marks make_atlas's output and recognises that mark later. carriesAtlasMark reads the head of the
 * file and passes it to the checker for the given kind, while a database goes through the tiles
 * reader. PNG, JPEG and pyramid files are matched on a text beginning with markStart, which
 * atlasMark also begins with. A BMP is matched on its header fields, and there markAtlasBmp and
 * bmpCarriesMark must agree on the two resolution constants.
 */
#include "atlas_mark.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>

#include <polyorb/version.h>

#include "tile_pyramid.h"

namespace polyorb {

namespace {

// Only this prefix is compared, so an atlas from another version still counts.
const char markStart[] = "Polyorb make_atlas ";
constexpr std::uint32_t bmpHeaderSize = 54;
constexpr std::uint32_t markedWidthResolution = 2834;
constexpr std::uint32_t markedHeightResolution = 2836;
// The mark stands before the pixels, near the start.
constexpr std::streamsize headLimit = 1 << 16;

// A file that cannot be opened gives an empty head, which the PNG, JPEG and BMP checks all answer
// with false.
std::string headOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string head(static_cast<std::size_t>(headLimit), '\0');
    file.read(head.data(), headLimit);
    head.resize(static_cast<std::size_t>(file.gcount()));
    return head;
}

std::uint32_t bigEndian32(const std::string& bytes, std::size_t at) {
    // The step through unsigned char keeps a byte of 0x80 or more from being sign-extended where
    // char is signed.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

std::uint32_t littleEndian32(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

bool startsWithMark(const std::string& text) {
    // sizeof counts the closing null, hence the - 1; a text shorter than the mark compares
    // unequal.
    return text.compare(0, sizeof markStart - 1, markStart) == 0;
}

// The chunks after the signature, up to the first IDAT.
bool pngCarriesMark(const std::string& head) {
    // The null that ends a tEXt keyword is part of the key, so a longer keyword beginning with
    // "Software" does not match.
    const std::string key = std::string("Software") + '\0';
    std::size_t at = 8;
    while (at + 8 <= head.size()) {
        const std::uint32_t length = bigEndian32(head, at);
        const std::string type = head.substr(at + 4, 4);
        // The loop condition keeps this subtraction from wrapping. A chunk reaching past the head
        // ends the search.
        if (type == "IDAT" || length > head.size() - at - 8) {
            return false;
        }
        if (type == "tEXt") {
            const std::string data = head.substr(at + 8, length);
            // The key must match first: substr would throw on data shorter than the key.
            if (data.compare(0, key.size(), key) == 0 && startsWithMark(data.substr(key.size()))) {
                return true;
            }
        }
        // Length, type and CRC take 4 bytes each around the data: an IHDR of 13 bytes at 8 puts
        // the next chunk at 33.
        at += std::size_t{12} + length;
    }
    return false;
}

// The markers after SOI, up to the first frame or scan.
bool jpegCarriesMark(const std::string& head) {
    std::size_t at = 2;
    while (at + 4 <= head.size() && static_cast<unsigned char>(head[at]) == 0xFF) {
        const unsigned char marker = static_cast<unsigned char>(head[at + 1]);
        if (marker == 0xFF) {
            ++at;  // fill byte
            continue;
        }
        // Big-endian, and it counts its own two bytes but not the marker's.
        const std::size_t length =
            static_cast<std::size_t>(static_cast<unsigned char>(head[at + 2])) << 8 |
            static_cast<unsigned char>(head[at + 3]);
        // C4 and CC lie among the frame markers but are tables, so the walk goes on past them.
        // Refusing a length under 2 keeps length - 2 below from wrapping.
        if ((marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xCC) ||
            marker == 0xDA || length < 2 || at + 2 + length > head.size()) {
            return false;
        }
        if (marker == 0xFE && startsWithMark(head.substr(at + 4, length - 2))) {
            return true;
        }
        at += 2 + length;
    }
    return false;
}

bool bmpCarriesMark(const std::string& path, const std::string& head) {
    struct stat status {};
    if (head.size() < bmpHeaderSize || stat(path.c_str(), &status) != 0) {
        return false;
    }
    // The top bit set in height would mean top-down rows, which are refused. Both limits also keep
    // the product below within 64 bits.
    const std::uint32_t width = littleEndian32(head, 18);
    const std::uint32_t height = littleEndian32(head, 22);
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
        return false;
    }
    // Rows are padded to a multiple of 4 bytes: a width of 5 gives 15, padded to 16.
    const std::uint64_t stride = (std::uint64_t{width} * 3 + 3) / 4 * 4;
    const std::uint64_t pixelBytes = stride * height;
    const auto at16 = [&](std::size_t at) { return littleEndian32(head, at) & 0xFFFF; };
    // Every field has to fit, since the resolution alone would be a weak sign. For 2048x1024 the
    // stride is 6144, the pixels 6291456 bytes and the file 6291510.
    return pixelBytes + bmpHeaderSize == static_cast<std::uint64_t>(status.st_size) &&
           littleEndian32(head, 2) == pixelBytes + bmpHeaderSize && littleEndian32(head, 6) == 0 &&
           littleEndian32(head, 10) == bmpHeaderSize && littleEndian32(head, 14) == 40 &&
           at16(26) == 1 && at16(28) == 24 && littleEndian32(head, 30) == 0 &&
           littleEndian32(head, 34) == pixelBytes &&
           littleEndian32(head, 38) == markedWidthResolution &&
           littleEndian32(head, 42) == markedHeightResolution && littleEndian32(head, 46) == 0 &&
           littleEndian32(head, 50) == 0;
}

void putLittleEndian32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace

std::string atlasMark() {
    return markStart + std::string(version);
}

// Call this on the finished file: it overwrites the two resolution fields in place and leaves the
// size and the other fields that bmpCarriesMark compares as they were. Anything shorter than a
// header stays untouched.
void markAtlasBmp(std::vector<std::uint8_t>& file) {
    if (file.size() >= bmpHeaderSize) {
        putLittleEndian32(file, 38, markedWidthResolution);
        putLittleEndian32(file, 42, markedHeightResolution);
    }
}

bool carriesAtlasMark(const std::string& path, FileKind kind) {
    const std::string head = headOf(path);
    switch (kind) {
        case FileKind::png:
            return pngCarriesMark(head);
        case FileKind::jpeg:
            return jpegCarriesMark(head);
        case FileKind::bmp:
            return bmpCarriesMark(path, head);
        case FileKind::sqlite: {
            // A pyramid: one the tiles reader takes whose generator is the mark.
            TilePyramidFile pyramid;
            std::string ignored;
            // The generator is looked at only once open has succeeded; the reason for a failed
            // open is dropped, as it just means no mark.
            return pyramid.open(path, ignored) && startsWithMark(pyramid.info().generator);
        }
        default:
            return false;
    }
}

}  // namespace polyorb
