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

// A pipe's bytes, all of them, in memory; false with the reason when they are more than
// maxStreamBytes or do not fit.
bool readStream(std::FILE* file, std::vector<uint8_t>& bytes, std::string& error) {
    constexpr size_t chunk = size_t{1} << 20;
    size_t used = 0;
    try {
        for (;;) {
            bytes.resize(used + chunk);
            const size_t got = std::fread(bytes.data() + used, 1, chunk, file);
            used += got;
            if (got < chunk) {
                break;
            }
            if (static_cast<int64_t>(used) > maxStreamBytes) {
                error = "more than the " + std::to_string(maxStreamBytes >> 20) +
                        " MiB read from a pipe";
                return false;
            }
        }
    } catch (const std::bad_alloc&) {
        error = memoryShortReason("the bytes read from the pipe", used + chunk);
        return false;
    }
    if (std::ferror(file) != 0) {
        error = std::strerror(errno);
        return false;
    }
    bytes.resize(used);
    return true;
}

// What is decoded, and how: the sizes a JPEG may be reduced to, and a BMP's rules.
struct Request {
    int neededWidth;
    int neededHeight;
    bool asAtlas;
};

// The format the first bytes of a file open at its start tell, the file left at its start; false
// with the reason when they cannot be read or tell none.
bool formatOfOpenFile(std::FILE* file, PictureFormat& format, std::string& error) {
    uint8_t magic[8] = {};
    const size_t got = std::fread(magic, 1, sizeof(magic), file);
    if (std::ferror(file) != 0) {
        error = std::strerror(errno);
        return false;
    }
    std::rewind(file);
    format = pictureFormatOf(magic, got);
    if (format == PictureFormat::unknown) {
        error = got == 0 ? "an empty file" : "not a PNG, JPEG or BMP picture";
        return false;
    }
    return true;
}

// The length of a regular file open at its start, read from its end; -1 with errno when it
// cannot be.
int64_t lengthOf(std::FILE* file) {
    const int64_t length = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    std::rewind(file);
    return length;
}

bool decodeOpenFile(std::FILE* file, int64_t fileBytes, const std::string& path,
                    const std::vector<uint8_t>* bytes, const Request& request,
                    LoadedPicture& picture, std::string& error) {
    PictureFormat format = PictureFormat::unknown;
    if (!formatOfOpenFile(file, format, error)) {
        return false;
    }
    switch (format) {
        case PictureFormat::png:
            return decodePng(file, fileBytes, picture, error);
        case PictureFormat::jpeg:
            return decodeJpeg(file, fileBytes, request.neededWidth, request.neededHeight, picture,
                              error);
        case PictureFormat::bmp:
        case PictureFormat::unknown:
            break;
    }
    return decodeBmp({file, fileBytes, path, bytes, request.asAtlas}, picture, error);
}

bool decodeFile(const std::string& path, const Request& request, LoadedPicture& picture,
                std::string& error) {
    picture = LoadedPicture();
    const OpenFile open(path);
    std::FILE* file = open.get();
    if (file == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    std::error_code ignored;
    const std::filesystem::file_type type = std::filesystem::status(path, ignored).type();
    if (type == std::filesystem::file_type::directory) {
        error = std::strerror(EISDIR);
        return false;
    }
    if (type == std::filesystem::file_type::regular) {
        const int64_t fileBytes = lengthOf(file);
        if (fileBytes < 0) {
            error = std::strerror(errno);
            return false;
        }
        return decodeOpenFile(file, fileBytes, path, nullptr, request, picture, error);
    }
    // A pipe or a device: its bytes cannot be read twice, so they are held and read from memory.
    std::vector<uint8_t> bytes;
    if (!readStream(file, bytes, error)) {
        return false;
    }
    std::FILE* held = bytes.empty() ? nullptr : ::fmemopen(bytes.data(), bytes.size(), "rb");
    if (held == nullptr) {
        error = bytes.empty() ? "an empty file" : std::strerror(errno);
        return false;
    }
    const bool decoded = decodeOpenFile(held, static_cast<int64_t>(bytes.size()), path, &bytes,
                                        request, picture, error);
    std::fclose(held);
    return decoded;
}

}  // namespace

bool decodePictureRows(const std::string& path, const PictureRowStart& start,
                       const PictureRowSink& sink, std::string& error) {
    const OpenFile open(path);
    std::FILE* file = open.get();
    const int64_t fileBytes = file == nullptr ? -1 : lengthOf(file);
    PictureFormat format = PictureFormat::unknown;
    if (fileBytes < 0) {
        error = std::strerror(errno);
        return false;
    }
    if (!formatOfOpenFile(file, format, error)) {
        return false;
    }
    switch (format) {
        case PictureFormat::png:
            return decodePngRows(file, fileBytes, start, sink, error);
        case PictureFormat::jpeg:
            return decodeJpegRows(file, fileBytes, start, sink, error);
        case PictureFormat::bmp:
        case PictureFormat::unknown:
            break;
    }
    return decodeBmpRows(file, fileBytes, start, sink, error);
}

bool decodePictureBytes(const std::vector<uint8_t>& bytes, const std::string& name,
                        LoadedPicture& picture, std::string& error) {
    picture = LoadedPicture();
    // fmemopen only reads through the pointer: "rb" never writes to the bytes.
    std::FILE* held = bytes.empty()
                          ? nullptr
                          : ::fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb");
    if (held == nullptr) {
        error = bytes.empty() ? "an empty file" : std::strerror(errno);
        return false;
    }
    const bool decoded = decodeOpenFile(held, static_cast<int64_t>(bytes.size()), name, &bytes,
                                        Request{1 << 30, 1 << 30, false}, picture, error);
    std::fclose(held);
    return decoded;
}

bool loadPicture(const std::string& path, LoadedPicture& picture, std::string& error) {
    return loadPictureReduced(path, 0, 0, picture, error);
}

bool loadPictureReduced(const std::string& path, int neededWidth, int neededHeight,
                        LoadedPicture& picture, std::string& error) {
    // A full-size request never reduces: the reduction must keep more than every side.
    if (neededWidth <= 0 && neededHeight <= 0) {
        neededWidth = 1 << 30;
    }
    return decodeFile(path, {neededWidth, neededHeight, false}, picture, error);
}

bool loadAtlasPicture(const std::string& path, LoadedPicture& picture, std::string& error) {
    return decodeFile(path, {1 << 30, 0, true}, picture, error);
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

std::string memoryShortReason(const std::string& what, uint64_t bytes) {
    const uint64_t mib = (bytes + (uint64_t{1} << 20) - 1) >> 20;
    return memoryShortReason(what) + " (" + std::to_string(mib) + " MiB)";
}

std::string memoryShortReason(const std::string& what) {
    return "not enough memory for " + what;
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
