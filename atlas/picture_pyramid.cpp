// The picture's block means, each level made once, by the first thread that reads it.
#include "picture_pyramid.h"

#include <cstddef>
#include <cstdint>

namespace polyorb {

namespace {

// Past this, a level's block of 4^m bytes could overflow the 32-bit sums; the atlas never needs
// it (a texel of 2^12 pixels each way).
constexpr int lastLevel = 12;

// The mean of each block of the picture, rounded: the sums are whole numbers, so in any order
// the same.
template <int Channels>
void blockMeans(const EquirectPicture& picture, int m, uint8_t* out) {
    const int side = 1 << m;
    const size_t columns = static_cast<size_t>(picture.width >> m);
    const size_t rows = static_cast<size_t>(picture.height >> m);
    const uint32_t half = uint32_t{1} << (2 * m) >> 1;
    std::vector<uint32_t> sums(columns * Channels);
    for (size_t row = 0; row < rows; ++row) {
        std::fill(sums.begin(), sums.end(), 0u);
        for (int r = 0; r < side; ++r) {
            const uint8_t* in =
                picture.pixels + (row * static_cast<size_t>(side) + static_cast<size_t>(r)) *
                                     static_cast<size_t>(picture.width) * Channels;
            for (size_t column = 0; column < columns; ++column) {
                for (int i = 0; i < side; ++i) {
                    for (size_t c = 0; c < Channels; ++c) {
                        sums[column * Channels + c] += *in++;
                    }
                }
            }
        }
        for (size_t k = 0; k < sums.size(); ++k) {
            *out++ = static_cast<uint8_t>((sums[k] + half) >> (2 * m));
        }
    }
}

}  // namespace

PicturePyramid::PicturePyramid(const EquirectPicture& picture) : picture_(picture) {
    int m = 0;
    do {
        levels_.push_back(std::make_unique<Level>());
        longitudeLevels_.push_back(LongitudePyramid::levelsFor(picture.width >> m));
        ++m;
    } while (m <= lastLevel && picture.width % (1 << m) == 0 && picture.height % (1 << m) == 0);
    whole_ = &coarser(0);
}

const LongitudePyramid& PicturePyramid::coarser(int m) const {
    Level& level = *levels_[static_cast<size_t>(m)];
    std::call_once(level.made, [&] { make(level, m); });
    return *level.pyramid;
}

void PicturePyramid::make(Level& level, int m) const {
    if (m == 0) {
        level.pyramid = std::make_unique<const LongitudePyramid>(picture_);
        return;
    }
    const EquirectPicture coarse = {picture_.width >> m, picture_.height >> m, picture_.channels,
                                    nullptr};
    std::vector<uint8_t> pixels(static_cast<size_t>(coarse.width) *
                                static_cast<size_t>(coarse.height) *
                                static_cast<size_t>(coarse.channels));
    switch (picture_.channels) {
        case 1:
            blockMeans<1>(picture_, m, pixels.data());
            break;
        case 2:
            blockMeans<2>(picture_, m, pixels.data());
            break;
        case 3:
            blockMeans<3>(picture_, m, pixels.data());
            break;
        default:
            blockMeans<4>(picture_, m, pixels.data());
            break;
    }
    level.pixels = std::move(pixels);
    level.pyramid = std::make_unique<const LongitudePyramid>(
        EquirectPicture{coarse.width, coarse.height, coarse.channels, level.pixels.data()});
}

}  // namespace polyorb
