/*
 * Sorts a file by cheap checks first, then by content: its status and size are queried before
 * anything opens it, and later checks rely on the earlier ones having passed.
 */
#include "file_kind.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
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
    // On failure file_size returns the largest value, not 0, so an error falls through to the
    // opening test below.
    if (std::filesystem::file_size(path, error) == 0) {
        return FileKind::empty;
    }
    if (!whyUnreadable(path).empty()) {
        return FileKind::unreadable;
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
    // An SQLite database, as a tile pyramid is.
    char magic[16] = {};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    const size_t got = file != nullptr ? std::fread(magic, 1, sizeof magic, file) : 0;
    if (file != nullptr) {
        std::fclose(file);
    }
    // The literal's 15 characters and its closing zero byte make the 16 compared; a shorter file
    // fails on got and ends as other.
    if (got == sizeof magic && std::memcmp(magic, "SQLite format 3", sizeof magic) == 0) {
        return FileKind::sqlite;
    }
    return FileKind::other;
}

std::string whyUnreadable(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return std::strerror(errno);
    }
    std::fclose(file);
    return "";
}

bool isSameFile(const std::string& a, const std::string& b) {
    std::error_code ignored;
    // With an error code passed, equivalent returns false on failure instead of throwing, so a
    // path that does not exist yet counts as different.
    return std::filesystem::equivalent(a, b, ignored);
}

}  // namespace polyorb
