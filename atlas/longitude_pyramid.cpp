/*
 * Adds up runs of 2^level neighbouring bytes along a picture row and weighs those sums into box
 * means. The constructor counts the levels and, for a small enough picture, fills held_ with
 * 16-bit sums of the top and bottom rows, each level from the one before. sampleBoxCoarser then
 * takes each row's sums from held_ where heldIndex finds the row, and otherwise adds the picture's
 * bytes on the spot. Sampling only reads what the constructor left.
 */
#include "longitude_pyramid.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>

namespace polyorb {

namespace {

// The largest sum here is 65536 * 255 = 16711680, below 2^24, so its conversion to float is exact.
constexpr int lastLevel = 16;
// 2^8 bytes sum to at most 65280: a level up to 8 holds its sums in 16 bits.
constexpr int lastHeldLevel = 8;
// In bytes, channels included: 4096 x 2048 pixels of 3 channels are 25165824 bytes and held, 8192
// x 4096 are 100663296 and not.
constexpr size_t largestHeldPicture = size_t{64} << 20;

// The sums of one column of level `level`, row `row`: the 2^level picture pixels under it.
template <int Channels>
WholeLanes columnSums(const EquirectPicture& picture, int level, int row, int column) {
    const size_t span = size_t{1} << level;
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

// Each sum is the two below it: two bytes of the picture, or two sums of the level before. With
// the channels known to the compiler, the loop goes several values at a time.
template <size_t Channels, typename Value>
void addPairs(const Value* in, size_t columns, uint16_t* out) {
    // Channels are interleaved, so a value's partner lies Channels further on: with 3 channels,
    // out[0] is in[0] + in[3] and out[3] is in[6] + in[9].
    for (size_t i = 0; i < columns; ++i) {
        for (size_t c = 0; c < Channels; ++c) {
            out[i * Channels + c] =
                static_cast<uint16_t>(in[2 * i * Channels + c] + in[(2 * i + 1) * Channels + c]);
        }
    }
}

}  // namespace

// Level 0 counts as one: width 12 halves to 6 and 3, giving 3 levels, and an odd width gives 1.
// The test for width > 0 keeps a zero width, which is even, at one level.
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
            // Levels finished before the failure go too; with held_ empty, heldIndex answers -1
            // for every row.
            heldRows_ = 0;
        }
    }
}

template <size_t Channels>
void LongitudePyramid::holdSums() {
    const int height = picture_.height;
    // A sixth of the height, rounded up, is 30 of the 180 degrees: 2048 rows hold 342 at the top
    // and 342 from row 1706.
    heldRows_ = std::min(height, (height + 5) / 6);
    // The max keeps the two parts from overlapping: a picture one row high holds that row once.
    bottomStart_ = std::max(heldRows_, height - heldRows_);
    const size_t rows = static_cast<size_t>(heldRows_ + height - bottomStart_);
    for (int level = 1; level <= std::min(levelCount_ - 1, lastHeldLevel); ++level) {
        const size_t columns = static_cast<size_t>(picture_.width >> level);
        const size_t rowValues = columns * Channels;
        std::vector<uint16_t> sums(rowValues * rows);
        size_t at = 0;
        // row jumps over the middle of the picture while at counts on without a gap, so at is the
        // row's place in the table, as heldIndex computes it.
        for (int row = 0; row < height; row = row + 1 == heldRows_ ? bottomStart_ : row + 1, ++at) {
            if (level == 1) {
                addPairs<Channels>(picture_.pixels + static_cast<size_t>(row) * 2 * rowValues,
                                   columns, sums.data() + at * rowValues);
            } else {
                // held_.back() is still the level below, since this level is pushed only once
                // filled; its rows are already packed, hence at and not row.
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

template <int Channels>
Lanes LongitudePyramid::sampleBoxCoarser(int level, PicturePoint point,
                                         const SampleBox& box) const {
    // Levels merge columns only, so across is measured in this level's columns but down in the
    // picture's own rows.
    const int columns = picture_.width >> level;
    const BoxTaps across = boxTaps(point.across * columns, box.across);
    const BoxTaps down = boxTaps(point.down * picture_.height, box.down);
    const std::array<int, maxBoxTaps> wrapped = boxColumns(across, columns);
    Lanes sum = {};
    for (size_t j = 0; j < static_cast<size_t>(down.count); ++j) {
        // Taps beyond the top or bottom repeat the edge row.
        const int row = std::clamp(down.first + static_cast<int>(j), 0, picture_.height - 1);
        const int held = heldIndex(row);
        // Levels above those held, such as 9 and up, have no table even for polar rows, and a null
        // heldRow sends them to columnSums.
        const uint16_t* heldRow =
            static_cast<size_t>(level) <= held_.size() && held >= 0
                ? held_[static_cast<size_t>(level - 1)].data() +
                      static_cast<size_t>(held) * static_cast<size_t>(columns) * Channels
                : nullptr;
        Lanes rowSum = {};
        for (size_t k = 0; k < static_cast<size_t>(across.count); ++k) {
            const WholeLanes sums =
                heldRow != nullptr
                    ? heldSums<Channels>(heldRow + static_cast<size_t>(wrapped[k]) * Channels)
                    : columnSums<Channels>(picture_, level, row, wrapped[k]);
            rowSum += __builtin_convertvector(sums, Lanes) * across.weight(k);
        }
        sum += rowSum * down.weight(j);
    }
    // Each column's mean, as 2^level pairwise means would give it: a power of two scales exactly.
    return sum * (1.0f / static_cast<float>(size_t{1} << level));
}

// The body is visible only here while sampleBox calls it from the header, so each channel count in
// use needs its instantiation.
template Lanes LongitudePyramid::sampleBoxCoarser<1>(int, PicturePoint, const SampleBox&) const;
template Lanes LongitudePyramid::sampleBoxCoarser<2>(int, PicturePoint, const SampleBox&) const;
template Lanes LongitudePyramid::sampleBoxCoarser<3>(int, PicturePoint, const SampleBox&) const;
template Lanes LongitudePyramid::sampleBoxCoarser<4>(int, PicturePoint, const SampleBox&) const;

}  // namespace polyorb
