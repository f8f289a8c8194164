// An equirectangular picture averaged across in steps of two, for sampling near the poles.
//
// Level k holds width / 2^k columns, each the mean of 2^k neighbouring columns of the picture,
// and every row. Near a pole one atlas texel spans many columns of the picture but few rows;
// reading the level where the two spans match keeps the samples per texel few without skipping
// any pixel. Levels stop where the width is no longer even, so a level's columns always cover
// whole columns of the level below, and at level 16.
//
// No level is stored: a level's value is the sum of its 2^k bytes times 2^-k, the same float the
// pairwise means would give (exact while 8 + k bits fit a float's 24, so up to level 16), so the
// picture is held once.
#pragma once

#include "equirect_picture.h"

namespace polyorb {

class LongitudePyramid {
  public:
    // Keeps a view of picture, which must outlive the pyramid.
    explicit LongitudePyramid(const EquirectPicture& picture);

    int levelCount() const { return levelCount_; }
    // Bilinear at level 0 (the picture itself) to levelCount() - 1, as sampleBilinear, for a
    // picture of Channels channels.
    template <int Channels>
    Lanes sample(int level, PicturePoint point) const {
        return level == 0 ? sampleBilinear<Channels>(picture_, point)
                          : sampleCoarser<Channels>(level, point);
    }

  private:
    // Level 1 and up: only near the poles, so out of the resampler's loop.
    template <int Channels>
    Lanes sampleCoarser(int level, PicturePoint point) const;

    EquirectPicture picture_;
    int levelCount_ = 1;
};

}  // namespace polyorb
