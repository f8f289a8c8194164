/*
 * Builds a stack of ever narrower copies of a picture and samples any one of them. The constructor
 * halves the width while it is even, each level averaging pairs of columns of the one before, and
 * sample picks a level by number. Level 0 is the caller's own pixels, so level k is stored at
 * levels_[k - 1] while its width is widths_[k].
 */
#include "longitude_pyramid.h"

#include <cstddef>

namespace polyorb {

LongitudePyramid::LongitudePyramid(const EquirectPicture& picture)
    : picture_(picture), widths_{picture.width} {
    const size_t channels = static_cast<size_t>(picture.channels);
    const size_t rows = static_cast<size_t>(picture.height);
    // A width of 1000 gives 1000, 500, 250 and 125: four levels, three of them stored.
    while (widths_.back() % 2 == 0) {
        const size_t below = static_cast<size_t>(widths_.back());
        const size_t width = below / 2;
        std::vector<float> level(width * rows * channels);
        for (size_t y = 0; y < rows; ++y) {
            for (size_t x = 0; x < width; ++x) {
                for (size_t c = 0; c < channels; ++c) {
                    const size_t left = (y * below + 2 * x) * channels + c;
                    // levels_ stays empty through the whole first pass, which therefore reads the
                    // picture's bytes; later passes read the level last pushed. This is why a
                    // level is pushed only once it is full.
                    const float a = levels_.empty() ? picture.pixels[left] : levels_.back()[left];
                    const float b = levels_.empty() ? picture.pixels[left + channels]
                                                    : levels_.back()[left + channels];
                    level[(y * width + x) * channels + c] = (a + b) * 0.5f;
                }
            }
        }
        levels_.push_back(std::move(level));
        widths_.push_back(static_cast<int>(width));
    }
}

// The point is in fractions of the picture, so the same point fits every level, and the height is
// the same for all. The caller must keep level within levelCount().
void LongitudePyramid::sample(int level, PicturePoint point, float* out) const {
    if (level == 0) {
        sampleBilinear(picture_, point, out);
        return;
    }
    sampleBilinear(levels_[static_cast<size_t>(level - 1)].data(),
                   widths_[static_cast<size_t>(level)], picture_.height, picture_.channels, point,
                   out);
}

}  // namespace polyorb
