#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bmp_internal.h"
#include "polyorb/bmp_image.h"

bool BmpImage::read(const std::string& fileName) {
    clear();
    // Without O_NONBLOCK, opening a named pipe would wait for a writer. Only a regular file is
    // read: a pipe, socket, device or folder is refused at once.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (fd >= 0) {
            ::close(fd);
        }
        errorText = "Failed to open a BMP file to read.";
        return false;
    }
    // The file is read in the parts the picture needs, never whole: a file far larger than its
    // picture costs no memory.
    const bool decoded = decodeFrom(polyorb::ByteSource(fd, static_cast<uint64_t>(status.st_size)));
    ::close(fd);
    return decoded;
}
