// Decodes a user's picture: PNG, JPEG or BMP, red first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace polyorb {

struct LoadedPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // red first, rows packed, top row first
};

// False with a one-line reason in error when the file cannot be read or decoded.
bool loadPicture(const std::string& path, LoadedPicture& picture, std::string& error);

}  // namespace polyorb
