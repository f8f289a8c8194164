// Opens the file, tells the format from its first bytes and hands it to that format's decoder.
#include "load_picture.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

#include "picture_limits.h"

namespace polyorb {

namespace {

// Closes the file however the decoding ends.
class OpenFile {
  public:
    explicit OpenFile(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {}
    ~OpenFile() {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    std::FILE* get() const { return file_; }

  private:
    std::FILE* file_;
};

bool decodeFile(const std::string& path, int neededWidth, int neededHeight, LoadedPicture& picture,
                std::string& error) {
    const OpenFile open(path);
    std::FILE* file = open.get();
    if (file == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    std::error_code notRegular;
    if (!std::filesystem::is_regular_file(path, notRegular)) {
        error = "not a regular file";
        return false;
    }
    // The length of the file opened, read from its end.
    const int64_t fileBytes = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    if (fileBytes < 0) {
        error = std::strerror(errno);
        return false;
    }
    std::rewind(file);
    uint8_t magic[8] = {};
    const size_t got = std::fread(magic, 1, sizeof(magic), file);
    if (std::ferror(file) != 0) {
        error = std::strerror(errno);
        return false;
    }
    std::rewind(file);
    switch (pictureFormatOf(magic, got)) {
        case PictureFormat::png:
            return decodePng(file, fileBytes, picture, error);
        case PictureFormat::jpeg:
            return decodeJpeg(file, fileBytes, neededWidth, neededHeight, picture, error);
        case PictureFormat::bmp:
            return decodeBmp(path, file, fileBytes, picture, error);
        case PictureFormat::unknown:
            break;
    }
    error = "not a PNG, JPEG or BMP picture";
    return false;
}

}  // namespace

bool loadPicture(const std::string& path, LoadedPicture& picture, std::string& error) {
    return loadPictureReduced(path, 0, 0, picture, error);
}

bool loadPictureReduced(const std::string& path, int neededWidth, int neededHeight,
                        LoadedPicture& picture, std::string& error) {
    picture = LoadedPicture();
    // A full-size request never reduces: the reduction must keep more than every side.
    if (neededWidth <= 0 && neededHeight <= 0) {
        neededWidth = 1 << 30;
    }
    return decodeFile(path, neededWidth, neededHeight, picture, error);
}

PictureFormat pictureFormatOf(const uint8_t* start, size_t count) {
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (count >= 8 && std::memcmp(start, png, 8) == 0) {
        return PictureFormat::png;
    }
    // The start-of-image marker and the first marker of the next segment.
    if (count >= 3 && start[0] == 0xff && start[1] == 0xd8 && start[2] == 0xff) {
        return PictureFormat::jpeg;
    }
    if (count >= 2 && start[0] == 'B' && start[1] == 'M') {
        return PictureFormat::bmp;
    }
    return PictureFormat::unknown;
}

PictureFormat pictureFormatOfFile(const std::string& path) {
    // Only a regular file is opened: opening a named pipe would wait for a writer.
    std::error_code notRegular;
    if (!std::filesystem::is_regular_file(path, notRegular)) {
        return PictureFormat::unknown;
    }
    uint8_t start[8] = {};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return PictureFormat::unknown;
    }
    const size_t count = std::fread(start, 1, sizeof start, file);
    std::fclose(file);
    return pictureFormatOf(start, count);
}

}  // namespace polyorb
