#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "polyorb/bmp_image.h"

namespace {

// Reads size bytes from the start of fd; false on an error or a file that ends early.
bool readAll(int fd, uint8_t* out, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, out + done, size - done);
        if (got <= 0) {
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

}  // namespace

bool BmpImage::read(const std::string& fileName) {
    clear();
    // Without O_NONBLOCK, opening a named pipe would wait for a writer. Only a regular file is
    // read: a pipe, socket, device or folder is refused at once.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    bool ok = fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    std::vector<uint8_t> bytes;
    if (ok) {
        bytes.resize(static_cast<size_t>(status.st_size));
        ok = readAll(fd, bytes.data(), bytes.size());
    }
    if (fd >= 0) {
        ::close(fd);
    }
    if (!ok) {
        errorText = "Failed to open a BMP file to read.";
        return false;
    }
    return decodeFrom(bytes.data(), bytes.size(), &bytes);
}
