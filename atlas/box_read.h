// The mean of the bilinear picture over a sample's footprint, in one read: the exact mean that a
// dense grid of bilinear reads across the footprint would approach, at the cost of reading each
// pixel under it once.
//
// A texel's footprint in the picture is about a parallelogram, the image of the texel's two
// steps. Along each axis of the picture its marginal is the convolution of two boxes, the parts
// of the two steps along that axis: a trapezoid, or a box where one part is nearly all. The read
// takes the product of the two marginals. Along an axis, pixel i's weight is the mean over the
// marginal of the tent that spreads the pixel over its neighbours; a footprint up to six pixels
// wide touches eight pixels at most. Columns wrap around and rows are clamped at the poles.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "equirect_picture.h"

namespace polyorb {

// A sample's footprint along one axis of the picture, in pixels: the wider and the narrower of
// the two parts.
struct BoxSpan {
    double wide;
    double narrow;
};

struct SampleBox {
    BoxSpan across;
    BoxSpan down;
};

// The widest footprint of one read, wide + narrow; a wider one is taken as this wide.
inline constexpr double widestFootprint = 6.0;
// A narrow part under this share of the wide one, or under narrowestNarrow pixels, is left out:
// it would add a 256th of the footprint's variance at most, or next to nothing, and the
// trapezoid's weights, divided by the product of the two, would lose a float's precision.
inline constexpr double narrowShare = 1.0 / 16.0;
inline constexpr double narrowestNarrow = 1.0 / 16.0;
// A narrower footprint is taken as this narrow: its read then differs from the bilinear one at
// its centre by under a quarter of a level.
inline constexpr double narrowestBox = 1.0 / 256.0;
constexpr size_t maxBoxTaps = 8;

// The pixels from first on that a footprint covers along one axis, and their weights, four to a
// vector; the weights past count are zero.
struct BoxTaps {
    int first;
    int count;
    std::array<Lanes, 2> weights;

    float weight(size_t k) const { return weights[k / 4][k % 4]; }
};

// With T the integral of the tent max(0, 1 - |t|) and T2 the integral of T, four places at a
// time: T(u) - 1/2 and 2 T2(u) - u, without branches; the terms they leave out cancel in the
// weights.
inline Lanes tentIntegralOdd(Lanes u) {
    const Lanes one = {1.0f, 1.0f, 1.0f, 1.0f};
    const Lanes t = minLanes(maxLanes(u, -one), one);
    return t - t * maxLanes(t, -t) * 0.5f;
}

inline Lanes tentIntegral2Even(Lanes u) {
    const Lanes one = {1.0f, 1.0f, 1.0f, 1.0f};
    const Lanes a = maxLanes(u, -u);
    const Lanes inside = maxLanes(one - a, Lanes{});
    return a + inside * inside * inside * (1.0f / 3.0f);
}

// The taps of a footprint centred at centre, in the picture's pixel coordinates (pixel i covers
// i to i + 1). Pixel i's weight is the mean of its tent over the footprint: over a box from lo to
// hi, (T(hi - ci) - T(lo - ci)) / (hi - lo) with ci its centre; over the trapezoid, the second
// difference of T2 at its four corners over the product of the two widths. Only the places from
// the first pixel's centre, a few pixels, go into floats.
inline BoxTaps boxTaps(double centre, BoxSpan span) {
    double wide = std::max(span.wide, narrowestBox);
    double narrow = span.narrow < std::max(narrowShare * wide, narrowestNarrow) ? 0.0 : span.narrow;
    if (wide + narrow > widestFootprint) {
        const double shrink = widestFootprint / (wide + narrow);
        wide *= shrink;
        narrow *= shrink;
    }
    const double extent = wide + narrow;
    const double lo = centre - extent / 2.0;
    // The first and the last pixel whose tents reach into the footprint: their centres lie within
    // a pixel of it.
    const double first = floorOf(lo - 0.5);
    const double last = floorOf(lo + extent + 0.5);
    BoxTaps taps{static_cast<int>(first),
                 std::min(static_cast<int>(last - first) + 1, static_cast<int>(maxBoxTaps)),
                 {}};
    const float from = static_cast<float>(lo - (first + 0.5));
    const float to = from + static_cast<float>(extent);
    const Lanes count = Lanes{1.0f, 1.0f, 1.0f, 1.0f} * static_cast<float>(taps.count);
    const size_t halves = taps.count > 4 ? 2 : 1;
    for (size_t half = 0; half < halves; ++half) {
        const Lanes offsets = Lanes{0.0f, 1.0f, 2.0f, 3.0f} + 4.0f * static_cast<float>(half);
        Lanes weights;
        if (narrow == 0.0) {
            weights = (tentIntegralOdd(to - offsets) - tentIntegralOdd(from - offsets)) *
                      static_cast<float>(1.0 / extent);
        } else {
            // The trapezoid's corners: lo, lo + narrow, lo + wide, lo + wide + narrow.
            const float toNarrow = from + static_cast<float>(narrow);
            const float toWide = from + static_cast<float>(wide);
            weights = (tentIntegral2Even(to - offsets) - tentIntegral2Even(toWide - offsets) -
                       tentIntegral2Even(toNarrow - offsets) + tentIntegral2Even(from - offsets)) *
                      static_cast<float>(0.5 / (wide * narrow));
        }
        // One where the tap is one of count, else zero: whole numbers, exactly.
        const Lanes kept =
            minLanes(maxLanes(count - offsets, Lanes{}), Lanes{1.0f, 1.0f, 1.0f, 1.0f});
        taps.weights[half] = weights * kept;
    }
    return taps;
}

// The weighted sum of the count pixels of one row at columns (byte offsets into the row) with
// weights. Side-by-side 3-byte pixels go in pairs of eight-byte reads, where the bytes past them
// are still in the picture; a pair's second pixel past count has weight zero.
template <int Channels>
inline Lanes rowSum(const uint8_t* row, const uint8_t* end,
                    const std::array<size_t, maxBoxTaps>& columns, const BoxTaps& taps) {
    const size_t count = static_cast<size_t>(taps.count);
    Lanes sum = {};
    if constexpr (Channels == 3) {
        const size_t pairs = (count + 1) / 2;
        if (columns[0] + 6 * pairs == columns[2 * pairs - 1] + 3 &&
            row + columns[0] + 6 * pairs + 2 <= end) {
            for (size_t p = 0; p < pairs; ++p) {
                Lanes first, second;
                pixelPairLanes(row + columns[0] + 6 * p, first, second);
                sum += first * taps.weight(2 * p) + second * taps.weight(2 * p + 1);
            }
            return sum;
        }
    }
    for (size_t k = 0; k < count; ++k) {
        sum += pixelLanes<Channels>(row + columns[k]) * taps.weight(k);
    }
    return sum;
}

// The columns of taps in a picture width pixels wide: they wrap around.
inline std::array<int, maxBoxTaps> boxColumns(const BoxTaps& taps, int width) {
    std::array<int, maxBoxTaps> columns{};
    if (taps.first >= 0 && taps.first <= width - static_cast<int>(maxBoxTaps)) {
        for (size_t k = 0; k < maxBoxTaps; ++k) {
            columns[k] = taps.first + static_cast<int>(k);
        }
        return columns;
    }
    for (size_t k = 0; k < maxBoxTaps; ++k) {
        int column = taps.first + static_cast<int>(k);
        // A point of the picture lies at most half a pixel outside it, and a box reaches at most
        // two pixels and a half further: one wrap, no division, but for narrower pictures.
        column = column < 0 ? column + width : column;
        column = column >= width ? column - width : column;
        if (column < 0 || column >= width) {
            column = ((column % width) + width) % width;
        }
        columns[k] = column;
    }
    return columns;
}

// The sum of four rows of four pixels from firstRow on (rows clamped at the poles), at the
// columns given as byte offsets into a row, weighted by wx along a row and wy across rows: most
// footprints. The weights are taken from their vectors by lane, where the compiler knows the lanes.
template <int Channels>
inline Lanes fourByFour(const EquirectPicture& picture,
                        const std::array<size_t, maxBoxTaps>& columns, int firstRow, Lanes wx,
                        Lanes wy) {
    const size_t stride = static_cast<size_t>(picture.width) * Channels;
    const uint8_t* end = picture.pixels + stride * static_cast<size_t>(picture.height);
    const bool pairs = Channels == 3 && columns[3] == columns[0] + 9;
    auto fourRow = [&](size_t j) {
        const int clamped = std::clamp(firstRow + static_cast<int>(j), 0, picture.height - 1);
        const uint8_t* row = picture.pixels + static_cast<size_t>(clamped) * stride;
        Lanes p0, p1, p2, p3;
        if (pairs && row + columns[0] + 14 <= end) {
            pixelPairLanes(row + columns[0], p0, p1);
            pixelPairLanes(row + columns[2], p2, p3);
        } else {
            p0 = pixelLanes<Channels>(row + columns[0]);
            p1 = pixelLanes<Channels>(row + columns[1]);
            p2 = pixelLanes<Channels>(row + columns[2]);
            p3 = pixelLanes<Channels>(row + columns[3]);
        }
        return p0 * wx[0] + p1 * wx[1] + p2 * wx[2] + p3 * wx[3];
    };
    return fourRow(0) * wy[0] + fourRow(1) * wy[1] + fourRow(2) * wy[2] + fourRow(3) * wy[3];
}

// The columns of taps as byte offsets into a row of a picture of Channels channels.
template <int Channels>
inline std::array<size_t, maxBoxTaps> columnOffsets(const BoxTaps& taps, int width) {
    const std::array<int, maxBoxTaps> wrapped = boxColumns(taps, width);
    std::array<size_t, maxBoxTaps> columns;
    for (size_t k = 0; k < maxBoxTaps; ++k) {
        columns[k] = static_cast<size_t>(wrapped[k]) * Channels;
    }
    return columns;
}

// The mean over footprint box centred at point, of a picture of Channels channels: values from 0
// to 255 in the first Channels lanes.
template <int Channels>
inline Lanes boxMean(const EquirectPicture& picture, PicturePoint point, const SampleBox& box) {
    const BoxTaps across = boxTaps(point.across * picture.width, box.across);
    const BoxTaps down = boxTaps(point.down * picture.height, box.down);
    const std::array<size_t, maxBoxTaps> columns = columnOffsets<Channels>(across, picture.width);
    const size_t stride = static_cast<size_t>(picture.width) * Channels;
    const uint8_t* end = picture.pixels + stride * static_cast<size_t>(picture.height);
    auto rowAt = [&](size_t j) {
        const int row = std::clamp(down.first + static_cast<int>(j), 0, picture.height - 1);
        return picture.pixels + static_cast<size_t>(row) * stride;
    };
    if (across.count <= 4 && down.count <= 4) {
        return fourByFour<Channels>(picture, columns, down.first, across.weights[0],
                                    down.weights[0]);
    }
    Lanes sum = {};
    for (size_t j = 0; j < static_cast<size_t>(down.count); ++j) {
        sum += rowSum<Channels>(rowAt(j), end, columns, across) * down.weight(j);
    }
    return sum;
}

// The widest box smallBoxMean takes, in pixels each way.
inline constexpr double widestSmallBox = 2.0;

// One axis of a box no wider than widestSmallBox about centre: the four pixels from the one
// before the pair about it, and their weights. With the pair's centres at 0 and 1, t the box's
// centre and h its half width, the mean of their linear interpolation over the box is the linear
// read at t plus, for each of the pair's centres inside the box (0 when t < h, 1 when t + h > 1),
// its change of slope times the mean of the distance past it: (h - t)^2 / 4h or (t + h - 1)^2 / 4h.
inline BoxTaps smallBoxTaps(double centre, double width) {
    const double x = centre - 0.5;
    const double base = floorOf(x);
    const double t = x - base;
    const double h = std::max(width, narrowestBox) / 2.0;
    const double before = std::max(h - t, 0.0);
    const double after = std::max(t + h - 1.0, 0.0);
    const double a = before * before / (4.0 * h);
    const double b = after * after / (4.0 * h);
    return {static_cast<int>(base) - 1,
            4,
            {Lanes{static_cast<float>(a), static_cast<float>(1.0 - t - 2.0 * a + b),
                   static_cast<float>(t + a - 2.0 * b), static_cast<float>(b)},
             Lanes{}}};
}

// The mean of the bilinear picture over a box across x down pixels (each at most
// widestSmallBox) centred at point: boxMean's for a footprint taken as a box, its weights in
// closed form, four by four pixels.
template <int Channels>
inline Lanes smallBoxMean(const EquirectPicture& picture, PicturePoint point, double across,
                          double down) {
    const BoxTaps alongRow = smallBoxTaps(point.across * picture.width, across);
    const BoxTaps acrossRows = smallBoxTaps(point.down * picture.height, down);
    return fourByFour<Channels>(picture, columnOffsets<Channels>(alongRow, picture.width),
                                acrossRows.first, alongRow.weights[0], acrossRows.weights[0]);
}

}  // namespace polyorb
