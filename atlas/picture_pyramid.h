// An equirectangular picture and its means over 2 x 2, 4 x 4, ... blocks of pixels, for texels
// that cover many picture pixels both ways: such a texel then takes a few reads of a coarser
// level instead of many of the picture. Each level is also a longitude pyramid
// (longitude_pyramid.h) for the texels near the poles, which cover many more columns than rows.
//
// Level m's pixel is the mean of the 2^m x 2^m picture pixels under it, rounded to a byte. Levels
// stop where the picture's width or height is no longer a multiple of 2^m, so that a level's
// pixels cover the picture exactly. Level 0 is the picture itself; the others are made from the
// picture, each the first time it is asked for, so that only the levels the atlas reads take
// memory.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "equirect_picture.h"
#include "longitude_pyramid.h"

namespace polyorb {

class PicturePyramid {
  public:
    // Keeps a view of picture, which must outlive the pyramid.
    explicit PicturePyramid(const EquirectPicture& picture);

    int levelCount() const { return static_cast<int>(levels_.size()); }
    // Level m's longitude levels, without making the level.
    int longitudeLevels(int m) const { return longitudeLevels_[static_cast<size_t>(m)]; }
    // Level m, made on the first call; any thread may ask. Throws std::bad_alloc when memory runs
    // out (a later call tries again).
    const LongitudePyramid& level(int m) const { return m == 0 ? *whole_ : coarser(m); }

  private:
    struct Level {
        std::once_flag made;
        std::vector<uint8_t> pixels;
        std::unique_ptr<const LongitudePyramid> pyramid;
    };
    // Level m's pixels from the picture's, and its longitude pyramid.
    void make(Level& level, int m) const;
    const LongitudePyramid& coarser(int m) const;

    EquirectPicture picture_;
    std::vector<std::unique_ptr<Level>> levels_;
    std::vector<int> longitudeLevels_;
    // Level 0, read by most texels: made at once.
    const LongitudePyramid* whole_ = nullptr;
};

}  // namespace polyorb
