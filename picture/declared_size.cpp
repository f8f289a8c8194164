// The size a picture file declares in its header, read before a pixel is decoded: how a program
// tells a picture too large for one atlas without holding it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "load_picture.h"

namespace polyorb {

namespace {

int64_t bigEndian(const uint8_t* bytes, int count) {
    int64_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

int64_t littleEndian32(const uint8_t* bytes) {
    const uint32_t value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                           static_cast<uint32_t>(bytes[2]) << 16 |
                           static_cast<uint32_t>(bytes[3]) << 24;
    return static_cast<int32_t>(value);
}

// The JPEG's frame header (SOF0 to SOF15 but DHT, JPG and DAC), segment after segment from the
// start of image; at most a few thousand segments are skipped.
bool jpegSize(std::FILE* file, int64_t& width, int64_t& height) {
    if (std::fseek(file, 2, SEEK_SET) != 0) {
        return false;
    }
    for (int segment = 0; segment < 4096; ++segment) {
        uint8_t marker[2] = {};
        if (std::fread(marker, 1, 2, file) != 2 || marker[0] != 0xff) {
            return false;
        }
        // Fill bytes before a marker, and markers without a length.
        if (marker[1] == 0xff) {
            std::fseek(file, -1, SEEK_CUR);
            continue;
        }
        if (marker[1] == 0x01 || (marker[1] >= 0xd0 && marker[1] <= 0xd8)) {
            continue;
        }
        uint8_t length[2] = {};
        if (std::fread(length, 1, 2, file) != 2 || bigEndian(length, 2) < 2) {
            return false;
        }
        const int m = marker[1];
        if (m >= 0xc0 && m <= 0xcf && m != 0xc4 && m != 0xc8 && m != 0xcc) {
            uint8_t frame[5] = {};
            if (std::fread(frame, 1, 5, file) != 5) {
                return false;
            }
            height = bigEndian(frame + 1, 2);
            width = bigEndian(frame + 3, 2);
            return width > 0 && height > 0;
        }
        // Past the start of scan no frame header comes.
        if (m == 0xda || std::fseek(file, bigEndian(length, 2) - 2, SEEK_CUR) != 0) {
            return false;
        }
    }
    return false;
}

}  // namespace

bool readDeclaredSize(const std::string& path, int64_t& width, int64_t& height) {
    // Only a regular file is opened: a pipe's bytes could not be read again to decode them.
    std::error_code notRegular;
    if (!std::filesystem::is_regular_file(path, notRegular)) {
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    uint8_t head[26] = {};
    const size_t got = std::fread(head, 1, sizeof head, file);
    bool read = false;
    switch (pictureFormatOf(head, got)) {
        case PictureFormat::png:
            // The signature, then IHDR first: its length, its type, width and height.
            read = got >= 24 && std::equal(head + 12, head + 16, "IHDR");
            width = bigEndian(head + 16, 4);
            height = bigEndian(head + 20, 4);
            break;
        case PictureFormat::bmp:
            // An OS/2 core header holds 16-bit sides; the others 32-bit, a negative height for
            // rows top first.
            if (got >= 26 && littleEndian32(head + 14) == 12) {
                read = true;
                width = head[18] | head[19] << 8;
                height = head[20] | head[21] << 8;
            } else if (got >= 26) {
                read = true;
                width = littleEndian32(head + 18);
                height = littleEndian32(head + 22);
                height = height < 0 ? -height : height;
            }
            break;
        case PictureFormat::jpeg:
            read = jpegSize(file, width, height);
            break;
        case PictureFormat::unknown:
            break;
    }
    std::fclose(file);
    return read && width > 0 && height > 0;
}

}  // namespace polyorb
