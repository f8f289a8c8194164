#include "file_kind.h"

#include <filesystem>
#include <system_error>

#include "load_picture.h"

namespace polyorb {

FileKind fileKindOf(const std::string& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) {
        return FileKind::missing;
    }
    if (!std::filesystem::is_regular_file(status)) {
        return FileKind::notRegular;
    }
    if (std::filesystem::file_size(path, error) == 0) {
        return FileKind::empty;
    }
    switch (pictureFormatOfFile(path)) {
        case PictureFormat::png:
            return FileKind::png;
        case PictureFormat::jpeg:
            return FileKind::jpeg;
        case PictureFormat::bmp:
            return FileKind::bmp;
        case PictureFormat::unknown:
            break;
    }
    return FileKind::other;
}

bool isSameFile(const std::string& a, const std::string& b) {
    std::error_code ignored;
    return std::filesystem::equivalent(a, b, ignored);
}

}  // namespace polyorb
