#include "file_kind.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

namespace polyorb {

FileKind fileKindOf(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return FileKind::missing;
    }
    if (!S_ISREG(status.st_mode)) {
        return FileKind::notRegular;
    }
    if (status.st_size == 0) {
        return FileKind::empty;
    }
    unsigned char start[8] = {};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return FileKind::other;
    }
    const std::size_t count = std::fread(start, 1, sizeof start, file);
    std::fclose(file);
    static const unsigned char pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (count == 8 && std::memcmp(start, pngSignature, 8) == 0) {
        return FileKind::png;
    }
    // The start-of-image marker and the first marker of the next segment.
    if (count >= 3 && start[0] == 0xFF && start[1] == 0xD8 && start[2] == 0xFF) {
        return FileKind::jpeg;
    }
    if (count >= 2 && start[0] == 'B' && start[1] == 'M') {
        return FileKind::bmp;
    }
    return FileKind::other;
}

}  // namespace polyorb
