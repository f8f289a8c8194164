// The picture's rows written in bands to the unnamed file, and summed four at a time into the
// reduced copy; then the file mapped.
#include "disk_picture.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "load_picture.h"
#include "picture_limits.h"

namespace polyorb {

namespace {

// Rows written to the file at a time.
constexpr int bandRows = 64;

}  // namespace

// The format is tested first, so a header is read for its size only in these three formats. A
// header that cannot be read gives false, as does a picture of exactly maxPicturePixels.
bool DiskPicture::isLarge(const std::string& path) {
    const PictureFormat format = pictureFormatOfFile(path);
    int64_t width = 0;
    int64_t height = 0;
    return (format == PictureFormat::png || format == PictureFormat::jpeg ||
            format == PictureFormat::bmp) &&
           readDeclaredSize(path, width, height) && width * height > maxPicturePixels;
}

// The map and the descriptor are tested apart, since a load can fail with the file open and
// nothing mapped. The file has no name, so its disk space is freed once both are gone.
DiskPicture::~DiskPicture() {
    if (map_ != nullptr) {
        munmap(map_, bytes_);
    }
    if (fd_ >= 0) {
        close(fd_);
    }
}

// The limit of 0 pixels sends every picture to the file, since start refuses empty ones.
bool DiskPicture::load(const std::string& path, const std::string& folder, std::string& error) {
    return load([&](const PictureRowStart& start, const PictureRowSink& sink,
                    std::string& reason) { return decodePictureRows(path, start, sink, reason); },
                folder, 0, error);
}

// rows must call start before its first sink: start chooses memory or file and sizes the buffers
// that sink fills. Both lambdas hold references to this call's locals, so they must not be kept
// after rows returns.
bool DiskPicture::load(const Rows& rows, const std::string& folder, int64_t inMemoryPixels,
                       std::string& error) {
    std::vector<uint8_t> band;
    std::vector<uint32_t> sums;
    const auto start = [&](int width, int height, std::string& reason) {
        if (width <= 0 || height <= 0) {
            reason = "declares " + std::to_string(width) + "x" + std::to_string(height) +
                     " pixels, an empty picture";
            return false;
        }
        width_ = width;
        height_ = height;
        bytes_ = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
        if (int64_t{width} * height <= inMemoryPixels) {
            LoadedPicture held;
            if (!allocatePicture(width, height, held, reason)) {
                return false;
            }
            // From here a non-empty held_ is what tells sink, the end of load and view that there
            // is no file.
            held_ = std::move(held.rgb);
            return true;
        }
        // The whole size is reserved before any row is decoded, so a lack of room shows here and
        // not midway.
        fd_ = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        // posix_fallocate gives its error as its result: a full disk, or a file size limit.
        const int failure = fd_ < 0 ? errno : posix_fallocate(fd_, 0, static_cast<off_t>(bytes_));
        if (failure != 0) {
            reason = "no room for its " + std::to_string(bytes_ >> 20) + " MiB of pixels in " +
                     folder + ": " + std::strerror(failure);
            return false;
        }
        // Only sides that divide by 4 are reduced, so every box has its full 16 pixels. An 8 x 4
        // picture has 96 bytes and its copy 96 / 16 = 6, two pixels.
        reduction_ = width % 4 == 0 && height % 4 == 0 ? 4 : 1;
        band.resize(static_cast<size_t>(width) * 3 * bandRows);
        if (reduction_ > 1) {
            reduced_.resize(bytes_ / 16);
            sums.assign(static_cast<size_t>(width / 4) * 3, 0);
        }
        return true;
    };
    const auto sink = [&](int y, const uint8_t* rgb, std::string& reason) {
        const size_t rowBytes = static_cast<size_t>(width_) * 3;
        if (!held_.empty()) {
            std::memcpy(&held_[static_cast<size_t>(y) * rowBytes], rgb, rowBytes);
            return true;
        }
        std::memcpy(&band[static_cast<size_t>(y % bandRows) * rowBytes], rgb, rowBytes);
        // The last band may be short: with 100 rows, row 63 writes rows 0 to 63, and row 99 writes
        // the 36 rows from first = 64.
        if (y % bandRows == bandRows - 1 || y == height_ - 1) {
            const int first = y - y % bandRows;
            const size_t count = static_cast<size_t>(y - first + 1) * rowBytes;
            const off_t at = static_cast<off_t>(first) * static_cast<off_t>(rowBytes);
            for (size_t done = 0; done < count;) {
                const ssize_t wrote =
                    pwrite(fd_, band.data() + done, count - done, at + static_cast<off_t>(done));
                // pwrite may write less than asked, so the loop goes on from done; a result of 0
                // counts as a full disk, or the loop would never end.
                if (wrote <= 0) {
                    reason = std::string("cannot hold its pixels in ") + folder + ": " +
                             std::strerror(wrote < 0 ? errno : ENOSPC);
                    return false;
                }
                done += static_cast<size_t>(wrote);
            }
        }
        if (reduction_ > 1) {
            for (size_t x = 0; x < static_cast<size_t>(width_); ++x) {
                for (size_t c = 0; c < 3; ++c) {
                    sums[(x / 4) * 3 + c] += rgb[x * 3 + c];
                }
            }
            // The fourth row completes the boxes. Adding 8 rounds to the nearest: a sum of 40
            // gives 48 / 16 = 3. The sums are cleared for the next four rows.
            if (y % 4 == 3) {
                uint8_t* out = &reduced_[static_cast<size_t>(y / 4) * sums.size()];
                for (size_t k = 0; k < sums.size(); ++k) {
                    out[k] = static_cast<uint8_t>((sums[k] + 8) / 16);
                    sums[k] = 0;
                }
            }
        }
        return true;
    };
    // The buffers are sized inside start, which runs within rows, so their failed allocations are
    // caught here too.
    try {
        if (!rows(start, sink, error)) {
            return false;
        }
    } catch (const std::bad_alloc&) {
        error = memoryShortReason("its rows");
        return false;
    }
    if (!held_.empty()) {
        return true;
    }
    void* map = mmap(nullptr, bytes_, PROT_READ, MAP_SHARED, fd_, 0);
    if (map == MAP_FAILED) {
        error = std::string("cannot map its pixels: ") + std::strerror(errno);
        return false;
    }
    map_ = static_cast<uint8_t*>(map);
    return true;
}

// The view points into this object's memory or map, so the DiskPicture must outlive it and its
// release.
PyramidPicture DiskPicture::view() const {
    if (!held_.empty()) {
        return PyramidPicture(width_, height_, held_.data());
    }
    PyramidPicture picture(width_, height_, map_);
    if (reduction_ > 1) {
        picture.reduction = reduction_;
        picture.reduced = reduced_.data();
    }
    uint8_t* map = map_;
    const size_t bytes = bytes_;
    // The map is shared and backed by the file, so dropped pages are read again from it when next
    // touched; no pixel is lost.
    picture.release = [map, bytes] { madvise(map, bytes, MADV_DONTNEED); };
    return picture;
}

}  // namespace polyorb
