#include <filesystem>
#include <fstream>
#include <system_error>

#include "bmp_image.h"

bool BmpImage::read(const std::string& fileName) {
    clear();
    // The length comes from the file system, so a directory or device is refused here rather
    // than read as a file of absurd length.
    std::ifstream file(fileName, std::ios::binary);
    std::error_code error;
    const std::uintmax_t length = std::filesystem::file_size(fileName, error);
    std::vector<uint8_t> bytes;
    if (file && !error) {
        bytes.resize(static_cast<size_t>(length));
        file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
    }
    if (!file || error || static_cast<std::uintmax_t>(file.gcount()) != length) {
        errorText = "Failed to open a BMP file to read.";
        return false;
    }
    file.close();
    return decodeFrom(bytes.data(), bytes.size(), &bytes);
}
