// Decodes the picture make_atlas --from resamples: PNG, JPEG or BMP through stb_image, not the
// viewer's own BMP reader, which keeps its own stricter rules for the atlas.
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

// False with a short reason in *failure when the file cannot be read or decoded.
bool loadPicture(const std::string& path, LoadedPicture& picture, std::string* failure);

}  // namespace polyorb
