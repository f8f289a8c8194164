// An equirectangular picture averaged across in steps of two, for sampling near the poles.
//
// Level k holds width / 2^k columns, each the mean of 2^k neighbouring columns of the picture,
// and every row. Near a pole one atlas texel spans many columns of the picture but few rows;
// reading the level where the two spans match keeps the samples per texel few without skipping
// any pixel. Levels stop where the width is no longer even, so a level's columns always cover
// whole columns of the level below.
#pragma once

#include <vector>

#include "equirect_picture.h"

namespace polyorb {

class LongitudePyramid {
  public:
    // Keeps a view of picture, which must outlive the pyramid.
    explicit LongitudePyramid(const EquirectPicture& picture);

    int levelCount() const { return static_cast<int>(widths_.size()); }
    // Bilinear at level 0 (the picture itself) to levelCount() - 1, as sampleBilinear.
    void sample(int level, PicturePoint point, float* out) const;

  private:
    EquirectPicture picture_;
    std::vector<int> widths_;
    std::vector<std::vector<float>> levels_;  // levels 1 and up
};

}  // namespace polyorb
