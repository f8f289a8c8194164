#include "longitude_pyramid.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>

namespace polyorb {

namespace {

constexpr int lastLevel = 16;
// 2^8 bytes sum to at most 65280: a level up to 8 holds its sums in 16 bits.
constexpr int lastHeldLevel = 8;
constexpr size_t largestHeldPicture = size_t{64} << 20;

// The sums of one column of level `level`, row `row`: the 2^level picture pixels under it. Span,
// when not 0, is 2^level known to the compiler, which then unrolls the sums.
template <int Channels, size_t Span>
WholeLanes columnSums(const EquirectPicture& picture, int level, int row, int column) {
    const size_t span = Span != 0 ? Span : size_t{1} << level;
    const uint8_t* first =
        picture.pixels +
        (static_cast<size_t>(row) * static_cast<size_t>(picture.width) + column * span) * Channels;
    WholeLanes sums = {};
    for (size_t i = 0; i < span; ++i) {
        sums += pixelValues<Channels>(first + i * Channels);
    }
    return sums;
}

template <int Channels>
WholeLanes heldSums(const uint16_t* sums) {
    WholeLanes values = {};
    for (int c = 0; c < Channels; ++c) {
        values[c] = sums[c];
    }
    return values;
}

// The four taps' sums in two reads, where the two columns are side by side (adjacent) and two
// sums past them still held (before end). False where that does not apply.
template <int Channels>
bool heldPairs([[maybe_unused]] const uint16_t* upper, [[maybe_unused]] const uint16_t* lower,
               [[maybe_unused]] bool adjacent, [[maybe_unused]] const uint16_t* end,
               [[maybe_unused]] std::array<WholeLanes, 4>& sums) {
    if constexpr (Channels == 3) {
        if (adjacent && lower + 8 <= end) {
            sumPairLanes(upper, sums[0], sums[1]);
            sumPairLanes(lower, sums[2], sums[3]);
            return true;
        }
    }
    return false;
}

// Each sum is the two below it: two bytes of the picture, or two sums of the level before. With
// the channels known to the compiler, the loop goes several values at a time.
template <size_t Channels, typename Value>
void addPairs(const Value* in, size_t columns, uint16_t* out) {
    for (size_t i = 0; i < columns; ++i) {
        for (size_t c = 0; c < Channels; ++c) {
            out[i * Channels + c] =
                static_cast<uint16_t>(in[2 * i * Channels + c] + in[(2 * i + 1) * Channels + c]);
        }
    }
}

}  // namespace

int LongitudePyramid::levelsFor(int width) {
    int levels = 1;
    for (; width > 0 && width % 2 == 0 && levels <= lastLevel; width /= 2) {
        ++levels;
    }
    return levels;
}

LongitudePyramid::LongitudePyramid(const EquirectPicture& picture)
    : picture_(picture), levelCount_(levelsFor(picture.width)) {
    const size_t bytes = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) *
                         static_cast<size_t>(picture.channels);
    if (levelCount_ > 1 && bytes <= largestHeldPicture) {
        try {
            switch (picture.channels) {
                case 1:
                    holdSums<1>();
                    break;
                case 2:
                    holdSums<2>();
                    break;
                case 3:
                    holdSums<3>();
                    break;
                default:
                    holdSums<4>();
                    break;
            }
        } catch (const std::bad_alloc&) {
            // Without room for them the sums are made as they are read, to the same values.
            held_.clear();
            heldRows_ = 0;
        }
    }
}

template <size_t Channels>
void LongitudePyramid::holdSums() {
    const int height = picture_.height;
    heldRows_ = std::min(height, (height + 5) / 6);
    bottomStart_ = std::max(heldRows_, height - heldRows_);
    const size_t rows = static_cast<size_t>(heldRows_ + height - bottomStart_);
    for (int level = 1; level <= std::min(levelCount_ - 1, lastHeldLevel); ++level) {
        const size_t columns = static_cast<size_t>(picture_.width >> level);
        const size_t rowValues = columns * Channels;
        std::vector<uint16_t> sums(rowValues * rows);
        size_t at = 0;
        for (int row = 0; row < height; row = row + 1 == heldRows_ ? bottomStart_ : row + 1, ++at) {
            if (level == 1) {
                addPairs<Channels>(picture_.pixels + static_cast<size_t>(row) * 2 * rowValues,
                                   columns, sums.data() + at * rowValues);
            } else {
                addPairs<Channels>(held_.back().data() + at * 2 * rowValues, columns,
                                   sums.data() + at * rowValues);
            }
        }
        held_.push_back(std::move(sums));
    }
}

int LongitudePyramid::heldIndex(int row) const {
    if (held_.empty()) {
        return -1;
    }
    if (row < heldRows_) {
        return row;
    }
    return row >= bottomStart_ ? heldRows_ + row - bottomStart_ : -1;
}

namespace {

// The four taps' sums, made from the picture.
template <int Channels, size_t Span>
std::array<WholeLanes, 4> madeSums(const EquirectPicture& picture, int level,
                                   const BilinearTaps& taps) {
    return {columnSums<Channels, Span>(picture, level, taps.y0, taps.x0),
            columnSums<Channels, Span>(picture, level, taps.y0, taps.x1),
            columnSums<Channels, Span>(picture, level, taps.y1, taps.x0),
            columnSums<Channels, Span>(picture, level, taps.y1, taps.x1)};
}

}  // namespace

template <int Channels>
Lanes LongitudePyramid::sampleCoarser(int level, PicturePoint point) const {
    const BilinearTaps taps = bilinearTaps(picture_.width >> level, picture_.height, point);
    const int upper = heldIndex(taps.y0);
    const int lower = heldIndex(taps.y1);
    std::array<WholeLanes, 4> sums;
    if (static_cast<size_t>(level) <= held_.size() && upper >= 0 && lower >= 0) {
        const size_t rowValues = static_cast<size_t>(picture_.width >> level) * Channels;
        const uint16_t* upperRow =
            held_[static_cast<size_t>(level - 1)].data() + static_cast<size_t>(upper) * rowValues;
        const uint16_t* lowerRow =
            held_[static_cast<size_t>(level - 1)].data() + static_cast<size_t>(lower) * rowValues;
        const size_t a = static_cast<size_t>(taps.x0) * Channels;
        const size_t b = static_cast<size_t>(taps.x1) * Channels;
        const std::vector<uint16_t>& levelSums = held_[static_cast<size_t>(level - 1)];
        if (!heldPairs<Channels>(upperRow + a, lowerRow + a, b == a + Channels,
                                 levelSums.data() + levelSums.size(), sums)) {
            sums = {heldSums<Channels>(upperRow + a), heldSums<Channels>(upperRow + b),
                    heldSums<Channels>(lowerRow + a), heldSums<Channels>(lowerRow + b)};
        }
    } else {
        switch (level) {
            case 1:
                sums = madeSums<Channels, 2>(picture_, level, taps);
                break;
            case 2:
                sums = madeSums<Channels, 4>(picture_, level, taps);
                break;
            case 3:
                sums = madeSums<Channels, 8>(picture_, level, taps);
                break;
            case 4:
                sums = madeSums<Channels, 16>(picture_, level, taps);
                break;
            default:
                sums = madeSums<Channels, 0>(picture_, level, taps);
                break;
        }
    }
    // Each tap's mean, as 2^level pairwise means would give it.
    const float scale = 1.0f / static_cast<float>(size_t{1} << level);
    return blendTaps(taps, __builtin_convertvector(sums[0], Lanes) * scale,
                     __builtin_convertvector(sums[1], Lanes) * scale,
                     __builtin_convertvector(sums[2], Lanes) * scale,
                     __builtin_convertvector(sums[3], Lanes) * scale);
}

template Lanes LongitudePyramid::sampleCoarser<1>(int, PicturePoint) const;
template Lanes LongitudePyramid::sampleCoarser<2>(int, PicturePoint) const;
template Lanes LongitudePyramid::sampleCoarser<3>(int, PicturePoint) const;
template Lanes LongitudePyramid::sampleCoarser<4>(int, PicturePoint) const;

}  // namespace polyorb
