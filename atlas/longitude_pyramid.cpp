#include "longitude_pyramid.h"

#include <cstddef>
#include <cstdint>

namespace polyorb {

namespace {

// The channels of one column of level `level`, row `row`: sums of the 2^level picture columns
// under it, scaled to their mean. Whole numbers summed in any order give the same sum. Span, when
// not 0, is 2^level known to the compiler, which then unrolls the sums.
template <int Channels, size_t Span>
Lanes levelColumn(const EquirectPicture& picture, int level, int row, int column) {
    const size_t span = Span != 0 ? Span : size_t{1} << level;
    const uint8_t* first =
        picture.pixels +
        (static_cast<size_t>(row) * static_cast<size_t>(picture.width) + column * span) * Channels;
    WholeLanes sums = {};
    for (size_t i = 0; i < span; ++i) {
        sums += pixelValues<Channels>(first + i * Channels);
    }
    return __builtin_convertvector(sums, Lanes) * (1.0f / static_cast<float>(span));
}

template <int Channels, size_t Span>
Lanes sampleLevel(const EquirectPicture& picture, int level, PicturePoint point) {
    const BilinearTaps taps = bilinearTaps(picture.width >> level, picture.height, point);
    return blendTaps(taps, levelColumn<Channels, Span>(picture, level, taps.y0, taps.x0),
                     levelColumn<Channels, Span>(picture, level, taps.y0, taps.x1),
                     levelColumn<Channels, Span>(picture, level, taps.y1, taps.x0),
                     levelColumn<Channels, Span>(picture, level, taps.y1, taps.x1));
}

}  // namespace

LongitudePyramid::LongitudePyramid(const EquirectPicture& picture) : picture_(picture) {
    constexpr int lastLevel = 16;
    for (int width = picture.width; width > 0 && width % 2 == 0 && levelCount_ <= lastLevel;
         width /= 2) {
        ++levelCount_;
    }
}

template <int Channels>
Lanes LongitudePyramid::sampleCoarser(int level, PicturePoint point) const {
    switch (level) {
        case 1:
            return sampleLevel<Channels, 2>(picture_, level, point);
        case 2:
            return sampleLevel<Channels, 4>(picture_, level, point);
        case 3:
            return sampleLevel<Channels, 8>(picture_, level, point);
        case 4:
            return sampleLevel<Channels, 16>(picture_, level, point);
        default:
            return sampleLevel<Channels, 0>(picture_, level, point);
    }
}

template Lanes LongitudePyramid::sampleCoarser<1>(int, PicturePoint) const;
template Lanes LongitudePyramid::sampleCoarser<2>(int, PicturePoint) const;
template Lanes LongitudePyramid::sampleCoarser<3>(int, PicturePoint) const;
template Lanes LongitudePyramid::sampleCoarser<4>(int, PicturePoint) const;

}  // namespace polyorb
