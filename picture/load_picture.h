// Decodes a user's picture: PNG (libpng), JPEG (libjpeg-turbo) or BMP (the project's own reader),
// red first. Every file is hostile: its declared size is checked against the pixel cap and against
// what the file's bytes can hold before anything is allocated, a truncated or corrupt file is
// refused rather than filled in, and running out of memory is a refusal like any other.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace polyorb {

struct LoadedPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // red first, rows packed, top row first
    // The file's picture is reduction times as wide and as high as this one.
    int reduction = 1;
    // 3; 1 for grey levels, only from loadAtlasPicture.
    int channels = 3;
};

enum class PictureFormat { png, jpeg, bmp, unknown };

// The format that a file's first count bytes show (8 tell them all apart), whatever its name.
PictureFormat pictureFormatOf(const uint8_t* start, size_t count);
// The same for the file at path: unknown also when it is not a regular file or cannot be read.
PictureFormat pictureFormatOfFile(const std::string& path);

// The width and height a PNG, JPEG or BMP file's header declares, read before any pixel is
// decoded (declared_size.cpp). False when path is no regular file or its first bytes declare no
// size: the decoders then say why.
bool readDeclaredSize(const std::string& path, int64_t& width, int64_t& height);

// False with a one-line reason in error when the file cannot be read or decoded. A pipe (a path
// such as /dev/stdin or one that <(...) gives) is read whole first, up to 720 MiB, and then
// decoded under the same limits as a file of that size.
bool loadPicture(const std::string& path, LoadedPicture& picture, std::string& error);

// The same, but a JPEG may be decoded at 1/2, 1/4 or 1/8 of its size (its DCT scaling), the
// largest reduction that divides both sides and keeps at least neededWidth x neededHeight pixels.
// Other formats come at their own size.
bool loadPictureReduced(const std::string& path, int neededWidth, int neededHeight,
                        LoadedPicture& picture, std::string& error);

// An atlas a user gives: found, opened, limited and refused as loadPicture does, with the same
// reasons (a folder, an empty file, not a picture, a pipe read whole), but a BMP by the reader's
// own rules, as the viewer shows its template: 8, 24 and 32 bits, 8-bit grey levels as one
// channel, other 8-bit pictures through their colour table, 32 bits without the fourth byte.
bool loadAtlasPicture(const std::string& path, LoadedPicture& picture, std::string& error);

// A picture held in memory (a tile of a pyramid), decoded whole as loadPicture decodes a file of
// that size; name stands for it in the BMP reader's texts.
bool decodePictureBytes(const std::vector<uint8_t>& bytes, const std::string& name,
                        LoadedPicture& picture, std::string& error);

// A picture read row by row, for pictures larger than memory (a tile pyramid's): start gets the
// size before any pixel (false refuses it, with the reason in error), then sink each row of
// width red-first pixels, top first (false stops). At most maxRowPixels wide, whose declared size
// their bytes can hold; no pixel cap beyond that: the caller bounds what it keeps. False with a
// one-line reason.
constexpr int maxRowPixels = 1 << 20;
using PictureRowStart = std::function<bool(int width, int height, std::string& error)>;
using PictureRowSink = std::function<bool(int y, const uint8_t* rgb, std::string& error)>;
// A PNG so only when it is not interlaced; a JPEG at its own size, a progressive one only when
// the coefficients it keeps for the whole picture fit under the decoder's limit; a BMP only of 24
// or 32 bits uncompressed (what pictures that large are), top row first whichever way the file
// stores them.
bool decodePictureRows(const std::string& path, const PictureRowStart& start,
                       const PictureRowSink& sink, std::string& error);

// The one text for memory that runs out: "not enough memory for WHAT (N MiB)", N the bytes that
// were asked for, rounded up; without the size where it is not known.
std::string memoryShortReason(const std::string& what, uint64_t bytes);
std::string memoryShortReason(const std::string& what);

}  // namespace polyorb
