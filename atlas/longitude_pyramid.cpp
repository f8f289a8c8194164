#include "longitude_pyramid.h"

#include <cstddef>
#include <cstdint>

namespace polyorb {

namespace {

// The channels of one column of level `level`, row `row`: sums of the 2^level picture columns
// under it, scaled to their mean.
void levelColumn(const EquirectPicture& picture, int level, int row, int column, float* out) {
    const size_t channels = static_cast<size_t>(picture.channels);
    const size_t span = size_t{1} << level;
    const uint8_t* first =
        picture.pixels +
        (static_cast<size_t>(row) * static_cast<size_t>(picture.width) + column * span) * channels;
    const float scale = 1.0f / static_cast<float>(span);
    for (size_t c = 0; c < channels; ++c) {
        uint32_t sum = 0;
        for (size_t i = 0; i < span; ++i) {
            sum += first[i * channels + c];
        }
        out[c] = static_cast<float>(sum) * scale;
    }
}

}  // namespace

LongitudePyramid::LongitudePyramid(const EquirectPicture& picture) : picture_(picture) {
    for (int width = picture.width; width > 0 && width % 2 == 0; width /= 2) {
        ++levelCount_;
    }
}

void LongitudePyramid::sample(int level, PicturePoint point, float* out) const {
    if (level == 0) {
        sampleBilinear(picture_, point, out);
        return;
    }
    const BilinearTaps taps = bilinearTaps(picture_.width >> level, picture_.height, point);
    constexpr int maxChannels = 4;
    float topLeft[maxChannels], topRight[maxChannels], bottomLeft[maxChannels],
        bottomRight[maxChannels];
    levelColumn(picture_, level, taps.y0, taps.x0, topLeft);
    levelColumn(picture_, level, taps.y0, taps.x1, topRight);
    levelColumn(picture_, level, taps.y1, taps.x0, bottomLeft);
    levelColumn(picture_, level, taps.y1, taps.x1, bottomRight);
    for (int c = 0; c < picture_.channels; ++c) {
        out[c] = blendTaps(taps, topLeft[c], topRight[c], bottomLeft[c], bottomRight[c]);
    }
}

}  // namespace polyorb
