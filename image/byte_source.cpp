// The BMP reader's calls into the system (Linux): the file opened, its bytes read at offsets on
// demand, and fresh buffers for the picture.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "bmp_internal.h"

namespace polyorb {

namespace {

// Fills the buffers of iov from offset on, however many calls that takes; false on an error or
// an end of file before the last buffer is full.
bool readFully(int fd, iovec* iov, size_t count, uint64_t offset) {
    while (count > 0) {
        const ssize_t got = ::preadv(fd, iov, static_cast<int>(std::min<size_t>(count, IOV_MAX)),
                                     static_cast<off_t>(offset));
        if (got <= 0) {
            return false;
        }
        offset += static_cast<uint64_t>(got);
        size_t left = static_cast<size_t>(got);
        while (count > 0 && left >= iov->iov_len) {
            left -= iov->iov_len;
            ++iov;
            --count;
        }
        if (count > 0) {
            iov->iov_base = static_cast<uint8_t*>(iov->iov_base) + left;
            iov->iov_len -= left;
        }
    }
    return true;
}

}  // namespace

RegularFile::RegularFile(const std::string& path) {
    // Without O_NONBLOCK, opening a named pipe would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    if (fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        fd_ = fd;
        size_ = static_cast<uint64_t>(status.st_size);
    } else if (fd >= 0) {
        ::close(fd);
    }
}

RegularFile::~RegularFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool ByteSource::copy(uint64_t offset, uint8_t* out, size_t count) const {
    if (count == 0) {
        return true;
    }
    if (fd_ < 0) {
        std::memcpy(out, data_ + offset, count);
        return true;
    }
    iovec whole{out, count};
    return readFully(fd_, &whole, 1, offset);
}

bool ByteSource::copyRows(uint64_t offset, size_t stride, size_t rowBytes, size_t rows,
                          uint8_t* out, bool reverse) const {
    const auto target = [&](size_t row) {
        return out + (reverse ? rows - 1 - row : row) * rowBytes;
    };
    if (!reverse && stride == rowBytes) {
        return copy(offset, out, rows * rowBytes);
    }
    if (fd_ < 0) {
        for (size_t row = 0; row < rows; ++row) {
            std::memcpy(target(row), data_ + offset + row * stride, rowBytes);
        }
        return true;
    }
    // Each row lands in its place in one read; the pad bytes between rows go to a scratch
    // buffer that every pad shares.
    uint8_t pad[3];
    const size_t padBytes = stride - rowBytes;
    constexpr size_t rowsPerRead = IOV_MAX / 2;
    std::vector<iovec> iov;
    iov.reserve(2 * rowsPerRead);
    for (size_t first = 0; first < rows; first += rowsPerRead) {
        const size_t last = std::min(rows, first + rowsPerRead);
        iov.clear();
        for (size_t row = first; row < last; ++row) {
            iov.push_back({target(row), rowBytes});
            if (padBytes > 0 && row + 1 < rows) {
                iov.push_back({pad, padBytes});
            }
        }
        if (!readFully(fd_, iov.data(), iov.size(), offset + first * stride)) {
            return false;
        }
    }
    return true;
}

}  // namespace polyorb

namespace polyorb {

void resizeFresh(std::vector<uint8_t>& buffer, size_t size) {
    constexpr uintptr_t hugePage = uintptr_t{2} << 20;
    buffer.reserve(size);
    // Untouched yet: where whole huge pages fit inside, a hint lets the kernel fault them in 2 MiB
    // at a time rather than 4 KiB, which for a picture of megabytes is most of its read time.
    // Without transparent huge pages the hint is refused and nothing changes.
    // Measured here: a 6 MiB atlas read two to three times faster in huge pages, but buffers of
    // hundreds of megabytes were at times several times slower to touch first, so the hint stops
    // at 64 MiB (an atlas of 4096 x 4096 at 32 bits).
    constexpr size_t hintedUpTo = size_t{64} << 20;
    if (size >= 2 * hugePage && size <= hintedUpTo) {
        const uintptr_t begin = reinterpret_cast<uintptr_t>(buffer.data());
        const uintptr_t first = (begin + hugePage - 1) & ~(hugePage - 1);
        const uintptr_t last = (begin + size) & ~(hugePage - 1);
        if (last > first) {
            ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
        }
    }
    buffer.resize(size);
}

}  // namespace polyorb
