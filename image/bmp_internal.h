// Steps of BmpImage's decoding shared between its files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace polyorb {

// The bytes of one BMP file, fetched on demand: a block already in memory, or an open regular
// file read at offsets, so that only the parts the picture uses are read.
class ByteSource {
  public:
    ByteSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    ByteSource(int fd, uint64_t size) : fd_(fd), size_(size) {}

    uint64_t size() const { return size_; }
    // Copies count bytes from offset, which with count lies within size(); false when the file
    // cannot be read.
    bool copy(uint64_t offset, uint8_t* out, size_t count) const;
    // Copies rows of rowBytes bytes stored stride bytes apart from offset, packed into out, in
    // reverse order when reverse is set; the last row ends within size(). The gap between rows
    // is a row's pad, at most 3 bytes: the file is read through one 3-byte scratch for every pad.
    bool copyRows(uint64_t offset, size_t stride, size_t rowBytes, size_t rows, uint8_t* out,
                  bool reverse) const;

  private:
    const uint8_t* data_ = nullptr;
    int fd_ = -1;
    uint64_t size_ = 0;
};

// A regular file open for reading while the object lives. Anything else (missing, a pipe, a
// socket, a device, a folder) is refused at once: isOpen() is false.
class RegularFile {
  public:
    explicit RegularFile(const std::string& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    ByteSource bytes() const { return ByteSource(fd_, size_); }

  private:
    int fd_ = -1;
    uint64_t size_ = 0;
};

// Sizes an empty buffer to size zero bytes in fresh storage, in huge pages where the system
// allows them.
void resizeFresh(std::vector<uint8_t>& buffer, size_t size);

// Moves rows 1 .. rows - 1, stored rowBytes + pad apart, to rowBytes apart; the moves overlap.
void compactRows(uint8_t* data, size_t rowBytes, size_t pad, size_t rows);

// Decodes a BI_RLE8 stream into rows of rowBytes bytes at out, the first decoded row last when
// fromBottom, reading at most the source's bytes from offset; leaves the bytes it does not write
// as they were. End of line goes to the next row, delta moves right (at most to the row's end)
// and on by whole rows, and runs are cut at the row's end. Stops at the end of picture code, at
// the end of the source, or once no later code can write: past the last row, or with the last
// row full; cutShort is set when it stopped at the end of the source before either. False when
// the file cannot be read.
bool decodeRle8(const ByteSource& source, uint64_t offset, uint8_t* out, size_t rowBytes,
                size_t rows, bool fromBottom, bool& cutShort);

// Copies size bytes, exchanging the first and third byte of every pixel of bytesPerPixel (3 or
// 4) bytes; a last pixel cut short is copied as it is.
void copySwappingFirstAndThird(const uint8_t* from, uint8_t* to, size_t size, size_t bytesPerPixel);

}  // namespace polyorb
