/*
 * Saves a picture as an RGB PNG with only zlib to help. writePng lays the pixels out as rows of
 * bytes, compresses them in one piece, and collects the signature and three chunks in memory
 * before opening the file. appendChunk frames each chunk, and appendBigEndian writes its numbers
 * in the byte order PNG uses.
 */
#include "screenshot_png.h"

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <vector>

namespace {

// Highest byte first: a width of 800 is 0x320 and becomes 00 00 03 20.
void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 24));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// A chunk is its length, its type, its data and a CRC over type and data.
void appendChunk(std::vector<std::uint8_t>& out, const char type[4],
                 const std::vector<std::uint8_t>& data) {
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    // Taken after the length, which the CRC leaves out. It is an index, not a pointer, because the
    // inserts may move the vector's memory.
    const std::size_t typeStart = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + typeStart, static_cast<uInt>(out.size() - typeStart));
    appendBigEndian(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

bool writePng(const std::string& path, const Picture& picture) {
    // The pixel count must match the size exactly, or at(x, y) below could reach past the pixels.
    // The signs are tested first because a negative size would turn into a huge unsigned one.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height) {
        return false;
    }
    // Every row starts with its filter type; 0 leaves the bytes as they are.
    std::vector<std::uint8_t> raw;
    // One filter byte and three bytes per pixel in each row: 800x600 takes 600 * 2401 = 1440600
    // bytes.
    raw.reserve(static_cast<std::size_t>(picture.height) * (1 + 3 * picture.width));
    for (int y = 0; y < picture.height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < picture.width; ++x) {
            const Rgb& pixel = picture.at(x, y);
            raw.push_back(pixel.r);
            raw.push_back(pixel.g);
            raw.push_back(pixel.b);
        }
    }
    // packedSize goes into compress2 as the room available and comes out as the bytes used.
    // compressBound gives the worst case, so the buffer is large enough even for data that does
    // not shrink.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) !=
        Z_OK) {
        return false;
    }
    // Cuts off the unused tail, which would otherwise be counted in the chunk's length and CRC.
    packed.resize(packedSize);

    // The header is 13 bytes: two sizes of four bytes and five single ones, in this fixed order.
    std::vector<std::uint8_t> header;
    appendBigEndian(header, static_cast<std::uint32_t>(picture.width));
    appendBigEndian(header, static_cast<std::uint32_t>(picture.height));
    header.push_back(8);  // bits per channel
    header.push_back(2);  // colour type: RGB
    header.push_back(0);  // deflate
    header.push_back(0);  // adaptive filtering
    header.push_back(0);  // no interlace

    std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // IHDR has to come first and IEND last. IEND has no data but still takes 12 bytes: length,
    // type and CRC.
    appendChunk(file, "IHDR", header);
    appendChunk(file, "IDAT", packed);
    appendChunk(file, "IEND", {});
    // Binary mode, as a text mode that translates line ends would alter the signature and the
    // compressed data.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
    // A file that could not be opened leaves the stream in a failed state, so it is reported here
    // without a test of its own.
    return static_cast<bool>(out);
}
