#include "longitude_pyramid.h"

#include <cstddef>
#include <cstdint>

namespace polyorb {

namespace {

// The channels of one column of level `level`, row `row`: sums of the 2^level picture columns
// under it, scaled to their mean. Whole numbers summed in any order give the same sum. Span, when
// not 0, is 2^level known to the compiler, which then unrolls the sums.
template <int Channels, size_t Span>
void levelColumn(const EquirectPicture& picture, int level, int row, int column, float* out) {
    const size_t span = Span != 0 ? Span : size_t{1} << level;
    const uint8_t* first =
        picture.pixels +
        (static_cast<size_t>(row) * static_cast<size_t>(picture.width) + column * span) * Channels;
    uint32_t sums[Channels] = {};
    for (size_t i = 0; i < span; ++i) {
        for (size_t c = 0; c < Channels; ++c) {
            sums[c] += first[i * Channels + c];
        }
    }
    const float scale = 1.0f / static_cast<float>(span);
    for (size_t c = 0; c < Channels; ++c) {
        out[c] = static_cast<float>(sums[c]) * scale;
    }
}

template <int Channels, size_t Span>
void sampleLevel(const EquirectPicture& picture, int level, PicturePoint point, float* out) {
    const BilinearTaps taps = bilinearTaps(picture.width >> level, picture.height, point);
    float topLeft[Channels], topRight[Channels], bottomLeft[Channels], bottomRight[Channels];
    levelColumn<Channels, Span>(picture, level, taps.y0, taps.x0, topLeft);
    levelColumn<Channels, Span>(picture, level, taps.y0, taps.x1, topRight);
    levelColumn<Channels, Span>(picture, level, taps.y1, taps.x0, bottomLeft);
    levelColumn<Channels, Span>(picture, level, taps.y1, taps.x1, bottomRight);
    for (int c = 0; c < Channels; ++c) {
        out[c] = blendTaps(taps, topLeft[c], topRight[c], bottomLeft[c], bottomRight[c]);
    }
}

}  // namespace

LongitudePyramid::LongitudePyramid(const EquirectPicture& picture) : picture_(picture) {
    for (int width = picture.width; width > 0 && width % 2 == 0; width /= 2) {
        ++levelCount_;
    }
}

template <int Channels>
void LongitudePyramid::sampleCoarser(int level, PicturePoint point, float* out) const {
    switch (level) {
        case 1:
            return sampleLevel<Channels, 2>(picture_, level, point, out);
        case 2:
            return sampleLevel<Channels, 4>(picture_, level, point, out);
        case 3:
            return sampleLevel<Channels, 8>(picture_, level, point, out);
        case 4:
            return sampleLevel<Channels, 16>(picture_, level, point, out);
        default:
            return sampleLevel<Channels, 0>(picture_, level, point, out);
    }
}

template void LongitudePyramid::sampleCoarser<1>(int, PicturePoint, float*) const;
template void LongitudePyramid::sampleCoarser<2>(int, PicturePoint, float*) const;
template void LongitudePyramid::sampleCoarser<3>(int, PicturePoint, float*) const;
template void LongitudePyramid::sampleCoarser<4>(int, PicturePoint, float*) const;

}  // namespace polyorb
