// Which pictures go to GDAL, told by their first bytes, in builds with GDAL and without.
#include <cstdio>
#include <cstring>

#include "gdal_picture.h"

namespace polyorb {

bool isGdalPicture(const std::string& path) {
    char start[12] = {};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    const size_t got = std::fread(start, 1, sizeof start, file);
    std::fclose(file);
    const bool tiff =
        got >= 4 && (std::memcmp(start, "II*\0", 4) == 0 || std::memcmp(start, "MM\0*", 4) == 0);
    return tiff || (got >= 11 && std::memcmp(start, "<VRTDataset", 11) == 0);
}

}  // namespace polyorb
