// What a picture file may declare before a pixel of it is decoded, and the shape decoders share.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "load_picture.h"

namespace polyorb {

// A little over NASA's 21600 x 10800 Blue Marble, the largest equirectangular map in common use:
// 720 MB as red-green-blue bytes, which leaves room under 1 GB for an 8192 x 4096 atlas beside it.
constexpr int64_t maxPicturePixels = 240000000;
// All a decoder may hold at once: the picture's bytes, a progressive JPEG's coefficients, the BMP
// reader's two buffers.
constexpr int64_t maxDecodingBytes = 3 * maxPicturePixels;

// Most pixels a file of fileBytes can describe, from each format's best compression: deflate
// writes at most 1032 bytes for each byte of its stream (a 258-byte match in two one-bit codes);
// Huffman-coded JPEG spends at least one bit (a DC code) on every 8 x 8 block of a component it
// scans, and a block of the most subsampled component (4 x 4 subsampling) covers 1024 pixels (a
// progressive file that does not begin a component with its DC scan makes libjpeg warn, and
// warnings are refusals); BMP's run-length code spends two bytes on at most 255 pixels.
constexpr int64_t pngBytesPerFileByte = 1032;
constexpr int64_t jpegPixelsPerFileByte = 8 * 1024;
constexpr int64_t rle8PixelsPerFileByte = 128;

// False with the reason when a declared width x height is empty, past the cap, or more than
// mostPixels (what the file can hold) allows. Nothing has been allocated when it is called.
bool checkDeclaredSize(int64_t width, int64_t height, int64_t mostPixels, std::string& error);

// The most bytes read from a pipe (a picture given as /dev/stdin or <(...)), which is held in
// memory to be decoded as a file is.
constexpr int64_t maxStreamBytes = maxDecodingBytes;

// A picture of width x height, rgb sized for it; false with the reason when it does not fit in
// memory.
bool allocatePicture(int width, int height, LoadedPicture& picture, std::string& error);

// The largest reduction, 1, 2, 4 or 8, that divides both sides and still leaves at least
// neededWidth x neededHeight pixels.
int pictureReduction(int width, int height, int neededWidth, int neededHeight);

// The decoders, each on a file open at its start; fileBytes is the file's size.
bool decodePng(std::FILE* file, int64_t fileBytes, LoadedPicture& picture, std::string& error);
bool decodeJpeg(std::FILE* file, int64_t fileBytes, int neededWidth, int neededHeight,
                LoadedPicture& picture, std::string& error);

// The row-by-row decoders (decodePictureRows), each on a regular file open at its start.
bool decodePngRows(std::FILE* file, int64_t fileBytes, const PictureRowStart& start,
                   const PictureRowSink& sink, std::string& error);
bool decodeJpegRows(std::FILE* file, int64_t fileBytes, const PictureRowStart& start,
                    const PictureRowSink& sink, std::string& error);
bool decodeBmpRows(std::FILE* file, int64_t fileBytes, const PictureRowStart& start,
                   const PictureRowSink& sink, std::string& error);

// A BMP file open at its start: a regular file at path, or a pipe's bytes held in memory (bytes,
// with file reading them).
struct PictureInput {
    std::FILE* file;
    int64_t fileBytes;
    const std::string& path;
    const std::vector<uint8_t>* bytes;  // nullptr: read the file at path
    bool asAtlas;                       // by the reader's rules, as loadAtlasPicture says
};
// Through the project's BMP reader, with its texts: as a picture below 8 bits through the colour
// table, or as an atlas. A run-length file cut short is refused either way.
bool decodeBmp(const PictureInput& input, LoadedPicture& picture, std::string& error);

}  // namespace polyorb
