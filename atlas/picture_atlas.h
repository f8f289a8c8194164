// An equirectangular picture file resampled into the atlas: the one way make_atlas --from, the
// viewer's --from and polyorb-export --from turn a user's picture into the sphere's texture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace polyorb {

// Reads the picture at path (PNG, JPEG or BMP) and resamples it into width x height red-first
// pixels, rows packed, top row first (resample_atlas.h gives the mapping). False with a one-line
// reason in error when the picture cannot be read. warning is set to a one-line note, or left
// empty, when the picture is usable but not twice as wide as high.
bool atlasFromPictureFile(const std::string& path, int width, int height, std::vector<uint8_t>& rgb,
                          std::string& error, std::string& warning);
// The same on at most threads threads (0: every core).
bool atlasFromPictureFile(const std::string& path, int width, int height, std::vector<uint8_t>& rgb,
                          std::string& error, std::string& warning, unsigned threads);

// An atlas as pixels, rows packed, top row first.
struct AtlasPixels {
    int width = 0;
    int height = 0;
    int channels = 0;  // 1 grey levels or 3 red, green, blue
    std::vector<uint8_t> bytes;
};

// The atlas a user's file gives, as the viewer shows it. With resample, the file is an
// equirectangular picture resampled into the atlas at its default size. Otherwise the file as
// loadAtlasPicture reads it: a PNG or JPEG as colour, a BMP by the reader's rules (8-bit pictures
// as grey levels or through their colour table, 32-bit without the fourth byte, since the sphere
// is drawn opaque). False with a one-line reason in error, the same reasons on every path;
// warning as for atlasFromPictureFile.
bool readAtlasPicture(const std::string& path, bool resample, AtlasPixels& pixels,
                      std::string& error, std::string& warning);

}  // namespace polyorb
