// BmpImage: one Windows bitmap decoded into packed rows, top row first.
//
// Accepted: uncompressed files of 8 or more bits per pixel (BI_RGB), 8-bit run-length files
// (BI_RLE8) and bit-field files (BI_BITFIELDS) whose four mask words have at most 8 bits set
// each. The masks serve only that check and the pixel bytes are never rearranged by them. At 8
// bits the index bytes stay as stored and the colour table is kept beside them (colourTable).
//
// Header: the 70 bytes from offset 0 are read field by field, little-endian, assuming the 40-byte
// info header (or a longer one that begins with it); the four mask words always come from offsets
// 54, 58, 62 and 66. Header bytes past the end of a short file read as 0, so a complete file
// shorter than 70 bytes (a 1x1 picture at 24 bits is 58 bytes) still loads.
//
// Packed picture, shared by pixels and pixelsRgb: height rows of bitCount * width / 8 bytes, no
// pad bytes between rows, the top row of the picture first, pixels left to right. pixels keeps the
// file's channel order (index bytes at 8 bits, blue-green-red at 24, blue-green-red-x at 32);
// pixelsRgb exchanges the first and third byte of each pixel at 24 and 32 bits and equals pixels
// at any other depth.
//
// errorText after a read, with the checks in this order:
//   "No error."                                  success
//   "Failed to open a BMP file to read."         the file cannot be opened or read, or is not a
//                                                regular file (pipe, socket, device, folder)
//   "Magic ID is invalid."                       the first two bytes are not "BM"
//   "Unsupported format."                        bits per pixel (signed 16-bit) below 8
//   "Unsupported compression mode."              compression other than 0, 1 or 3
//   "Unsupported BI_BITFILEDS mode."             compression 3 with a mask of 9 or more bits
//   "Invalid image dimensions."                  width 0 or less, or height 0
//   "Image is too large."                        |height| * bitCount * width exceeds 2^31 - 1
//   "Data offset is beyond the end of the file." the pixel data would start past the last byte
//   "Pixel data is shorter than the image."      BI_RGB or BI_BITFIELDS rows missing bytes
//   "Not enough memory for the image."           the two buffers cannot be allocated
//
// A file is read in the parts the picture uses, never whole: the header, then for BI_RGB and
// BI_BITFIELDS files only the stored rows (at whole bytes a pixel, each row straight into its
// final place), and for BI_RLE8 files the stream until its end of picture code, the end of the
// file, or the point where no later code can write (past the last row, or the last row full).
// Bytes after them are never read, so a file far larger than its picture costs no memory.
//
// Stored rows of BI_RGB and BI_BITFIELDS files are padded to a multiple of 4 bytes. Every row
// must be present in full with its pad, except the last stored row, whose pad may be missing:
// many writers leave it out.
//
// BI_RLE8 streams are decoded as far as they go and are never refused for their content: writes
// stop at dataSize bytes, reading stops at the end of the file, and bytes the stream never writes
// are 0. Rows are counted in storage order, bottom row first for a positive height. End of line
// goes to the start of the next row; delta moves right by its first byte, at most to the row's
// end, and on by as many rows as its second; a run, encoded or absolute, is cut at the row's end
// as Windows cuts it, and what follows on a full row writes nothing until end of line or delta
// (ImageMagick codes its rows padded to 4 pixels). A row is bitCount * width / 8 bytes, each byte
// counted as a pixel; at a bit count that is not a multiple of 8 the packed picture is one row.
// cutShort says when the stream ended with the file while rows were still to be written, so
// that readers of users' pictures can refuse a file cut short where the viewer's own atlas is
// taken as far as it goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace polyorb {
class ByteSource;
}

class BmpImage {
  public:
    int32_t width = 0;     // pixels per row
    int32_t height = 0;    // number of rows: the magnitude of the file's height
    int32_t bitCount = 0;  // bits per pixel, as stored in the file
    int32_t dataSize = 0;  // bytes of the packed picture: height * bitCount * width / 8
    // The packed picture in the file's channel order; only its first dataSize bytes count (at a
    // bit count that is not a multiple of 8, stored bytes the packed rows leave over follow).
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> pixelsRgb;  // dataSize bytes, red first at 24 and 32 bits
    // At 8 bits, the file's colour table as red, green, blue, 3 bytes an entry: as many entries as
    // the header declares (0 or more than 256: 256), those the file does not hold before the
    // pixel data black. Empty when the file holds no entry, and at every other depth.
    std::vector<uint8_t> colourTable;
    // A BI_RLE8 stream that ends with the file, before its end of picture code and before its
    // last row is full: the bytes never written are 0.
    bool cutShort = false;
    std::string errorText = "No error.";

    BmpImage() = default;
    BmpImage(const BmpImage&) = delete;
    BmpImage& operator=(const BmpImage&) = delete;

    // Reads and decodes a file, replacing whatever the object held. On failure the numbers are 0,
    // both buffers are empty and errorText says why.
    bool read(const std::string& fileName);
    // The same for a whole file already in memory; reads no byte outside [data, data + size).
    bool decode(const uint8_t* data, size_t size);
    // Back to the state of a new object.
    void clear();

  private:
    // decode from a file or a block of memory; on failure leaves the object empty with the reason.
    bool decodeFrom(const polyorb::ByteSource& source);
    bool decodePicture(const polyorb::ByteSource& source);
};

namespace polyorb {

// True when the index bytes of an 8-bit picture are its grey levels: it has no colour table, or
// every entry i of its table is (i, i, i).
bool indicesAreGreyLevels(const BmpImage& image);

// An 8-bit picture as red, green, blue, 3 bytes a pixel in the packed order: each index through
// the colour table, an index beyond the table black.
std::vector<uint8_t> expandColourTable(const BmpImage& image);

// A picture as the viewer shows it, red first, rows packed, top row first.
struct ShownPixels {
    int channels = 0;  // 1: grey levels; 3: red, green, blue; 4: the same and a fourth byte
    std::vector<uint8_t> bytes;
};

// Takes the picture out of image as the viewer shows it: 8-bit indices as grey levels when
// indicesAreGreyLevels, otherwise their table's colours; 24 bits as they are; 32 bits with their
// fourth byte, or without it when opaque (the sphere is drawn opaque). False at any other depth,
// "unsupported bits per pixel: N", or "Not enough memory for the image." when the colours of an
// 8-bit picture do not fit; image is empty afterwards either way.
bool takeShownPixels(BmpImage& image, bool opaque, ShownPixels& shown, std::string& error);

}  // namespace polyorb

// Reverses the order of height rows of width * bytesPerPixel bytes in place, the middle row of an
// odd height staying put; nothing when data is null or there are fewer than two rows.
void flipRows(uint8_t* data, int32_t width, int32_t height, int32_t bytesPerPixel);
