// An equirectangular picture averaged across in steps of two, for sampling near the poles.
//
// Level k holds width / 2^k columns, each the mean of 2^k neighbouring columns of the picture,
// and every row. Near a pole one atlas texel spans many columns of the picture but few rows;
// reading the level where the two spans come near keeps the reads per texel few without
// skipping any pixel. Levels stop where the width is no longer even, so a level's columns always
// cover whole columns of the level below, and at level 16.
//
// A level's value is the sum of its 2^k bytes times 2^-k, the same float the pairwise means would
// give (exact while 8 + k bits fit a float's 24, so up to level 16). The sums are made as they are
// read, so that a large picture is held once; for a picture of at most 64 MiB, the sums of levels
// 1 to 8 in the rows within 30 degrees of the poles are also held (less than the picture again),
// where one read of a sum takes the place of 2^k. Whole numbers summed in any order give the same
// sum, so the values are the same either way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "box_read.h"
#include "equirect_picture.h"

namespace polyorb {

class LongitudePyramid {
  public:
    // Keeps a view of picture, which must outlive the pyramid.
    explicit LongitudePyramid(const EquirectPicture& picture);

    int levelCount() const { return levelCount_; }
    // The picture it reads: level 0.
    const EquirectPicture& picture() const { return picture_; }
    // The levels of a picture width pixels wide.
    static int levelsFor(int width);
    // The mean over a box boxAcross x boxDown pixels of level `level` (0, the picture itself, to
    // levelCount() - 1) centred at point, as boxMean, for a picture of Channels channels.
    template <int Channels>
    Lanes sampleBox(int level, PicturePoint point, const SampleBox& box) const {
        return level == 0 ? boxMean<Channels>(picture_, point, box)
                          : sampleBoxCoarser<Channels>(level, point, box);
    }

  private:
    // Level 1 and up: only near the poles, so out of the resampler's loop.
    template <int Channels>
    Lanes sampleBoxCoarser(int level, PicturePoint point, const SampleBox& box) const;
    // The sums of the held levels from the picture, then each from the one below.
    template <size_t Channels>
    void holdSums();
    // Where row is among the held rows, or -1.
    int heldIndex(int row) const;

    EquirectPicture picture_;
    int levelCount_ = 1;
    // The rows held at the top (0 to heldRows_ - 1) and the bottom (from bottomStart_), and
    // held_[k - 1]: level k's sums of those rows, top ones first, each width / 2^k columns of
    // channels sums.
    int heldRows_ = 0;
    int bottomStart_ = 0;
    std::vector<std::vector<uint16_t>> held_;
};

}  // namespace polyorb
