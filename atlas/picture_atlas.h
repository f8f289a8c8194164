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

}  // namespace polyorb
