/*
 * Builds BMP files in memory and puts finished byte blocks on disk. A header and ready-made stored
 * rows become a whole file by appending the fields in file order, so the sizes and offsets are
 * worked out before the first byte. Red-first pictures are first turned into padded, blue-first,
 * bottom-up rows and then take that same path. Writing to disk is separate and knows nothing of
 * the format; it reports the first step that failed.
 */
#include "polyorb/bmp_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "polyorb/little_endian.h"

namespace polyorb {

namespace {

// Takes the error number as an argument because later library calls may change errno. Always
// returns false, so callers can return its result directly.
bool fail(std::string* failure, const char* step, const std::string& path, int error) {
    if (failure != nullptr) {
        *failure = std::string("cannot ") + step + " " + path + ": " + std::strerror(error);
    }
    return false;
}

bool needsMasks(const BmpHeader& header) {
    return header.compression == 3 || std::any_of(std::begin(header.masks), std::end(header.masks),
                                                  [](uint32_t mask) { return mask != 0; });
}

}  // namespace

std::vector<uint8_t> encodeBmp(const BmpHeader& header, const std::vector<uint8_t>& storedPixels) {
    const bool withMasks = header.infoSize == 0 ? needsMasks(header) : header.infoSize != 40;
    const uint32_t infoSize = withMasks ? 56 : 40;
    // The pixels start right after the headers and table: 14 + 40 = 54 with neither masks nor
    // table, 14 + 40 + 1024 = 1078 with 256 table entries.
    const uint32_t dataOffset = 14 + infoSize + static_cast<uint32_t>(header.colourTable.size());
    std::vector<uint8_t> out;
    out.reserve(dataOffset + storedPixels.size());
    out.push_back('B');
    out.push_back('M');
    appendUint32(out, dataOffset + static_cast<uint32_t>(storedPixels.size()));
    appendUint32(out, 0);
    appendUint32(out, dataOffset);
    appendUint32(out, infoSize);
    appendUint32(out, static_cast<uint32_t>(header.width));
    // A negative height keeps its two's complement bits through the cast, so -2 is stored as FE FF
    // FF FF and still means top row first.
    appendUint32(out, static_cast<uint32_t>(header.height));
    appendUint16(out, 1);
    appendUint16(out, static_cast<uint16_t>(header.bitCount));
    appendUint32(out, header.compression);
    appendUint32(out, static_cast<uint32_t>(storedPixels.size()));
    appendUint32(out, 2835);  // 72 dots per inch
    appendUint32(out, 2835);
    appendUint32(out, static_cast<uint32_t>(header.colourTable.size() / 4));
    appendUint32(out, 0);
    // These 16 bytes bring the info header from 40 to the 56 declared above, so they must come
    // before the colour table.
    if (withMasks) {
        for (uint32_t mask : header.masks) {
            appendUint32(out, mask);
        }
    }
    out.insert(out.end(), header.colourTable.begin(), header.colourTable.end());
    out.insert(out.end(), storedPixels.begin(), storedPixels.end());
    return out;
}

// rgb must hold at least width * height * 3 bytes.
std::vector<uint8_t> encodeBmp24(int32_t width, int32_t height, const std::vector<uint8_t>& rgb) {
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    // Rounds up to a multiple of 4: 3 pixels give 9 bytes and a stride of 12, while 4 pixels give
    // 12 and need no pad. The buffer starts zeroed, so pad bytes stay 0.
    const size_t stride = (rowBytes + 3) / 4 * 4;
    std::vector<uint8_t> stored(stride * static_cast<size_t>(height), 0);
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* source = &rgb[static_cast<size_t>(height - 1 - row) * rowBytes];
        uint8_t* target = &stored[static_cast<size_t>(row) * stride];
        for (size_t x = 0; x < rowBytes; x += 3) {
            target[x] = source[x + 2];
            target[x + 1] = source[x + 1];
            target[x + 2] = source[x];
        }
    }
    BmpHeader header;
    header.width = width;
    header.height = height;
    header.bitCount = 24;
    return encodeBmp(header, stored);
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* failure) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return fail(failure, "open", path, errno);
    }
    // Each step is checked on its own: a full disk may show only at the flush or the close.
    const char* failedStep = nullptr;
    int error = 0;
    // An empty vector's data() may be null, which fwrite may not take even for no bytes.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        failedStep = "write";
        error = errno;
    } else if (std::fflush(file) != 0) {
        failedStep = "flush";
        error = errno;
    }
    // The close runs even after a failed write or flush, to release the stream, but its own error
    // is kept only when no earlier step failed.
    if (std::fclose(file) != 0 && failedStep == nullptr) {
        failedStep = "close";
        error = errno;
    }
    return failedStep == nullptr || fail(failure, failedStep, path, error);
}

}  // namespace polyorb
