// Folders for one viewer run each, and the atlas files the tests put in them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scratch_folder.h"

// A folder for one viewer run, removed with everything in it.
class TempFolder : public polyorbtest::ScratchFolder {
  public:
    TempFolder() : ScratchFolder("polyorb-texture-test") {}
    // Where the viewer looks for its atlas when started in this folder.
    std::string atlasPath() const { return file("icosahedron_template3b.bmp"); }
};

// A picture as stb_image decodes it, a decoder independent of the viewer's: rows top first,
// 4 bytes per pixel (red, green, blue, alpha; a grey level comes out in all three colours).
struct AtlasPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};
bool decodeAtlas(const std::string& path, AtlasPicture& picture);

// Each writes one file at path and returns false when it cannot.

// The atlas the build draws beside the viewer: 2048 x 1024 pixels, 24 bits.
bool copyBuiltAtlas(const std::string& path);
// The first byteCount bytes of that atlas.
bool copyBuiltAtlasCut(const std::string& path, std::size_t byteCount);
// The atlas tool's picture at another size, 24 bits.
bool drawAtlasWithTool(const std::string& path, int width, int height);

// The picture at path written again in place at 32 bits, every pixel with the given alpha.
bool rewriteAt32Bits(const std::string& path, int alpha);
// The picture at path written again in place at 8 bits: each pixel the mean of its channels,
// with a grey colour table.
bool rewriteAsGreyLevels(const std::string& path);

// The picture at path written again in place by ImageMagick as an 8-bit file with a colour
// table of at most 256 colours, undithered, uncompressed.
bool rewriteAsPaletteWithImageMagick(const std::string& path);

// The picture at from written to to by ImageMagick, in the format to's extension names (a
// "BMP3:" or "PNG24:" prefix picks the exact kind).
bool convertWithImageMagick(const std::string& from, const std::string& to);

// A small 16-bit picture, which the BMP reader accepts and the texture cannot use.
bool writeSixteenBitPicture(const std::string& path);
bool writeText(const std::string& path, const std::string& text);
