// The resampler's inner steps against plain formulas: where a direction falls in the picture (the
// vector arc functions against the C library's), the longitude pyramid's reads of footprints
// against the mean over the footprint of its level's columns (each the mean of the 2^k pixels
// under it), taken at many points, in the rows it holds sums for and the others, and the block
// levels' pixels against the rounded means of their blocks; the small boxes' closed form against
// the mean over the box.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "box_read.h"
#include "equirect_picture.h"
#include "longitude_pyramid.h"
#include "picture_pyramid.h"

namespace {

using polyorb::pi;

struct Direction {
    double x, y, z;
};

// Directions on the axes, on the cut at longitude 180 from both sides, near the poles, and at
// random, of different lengths.
std::vector<Direction> testDirections() {
    std::vector<Direction> directions = {
        {1, 0, 0},  {-1, 0, 0},          {-1, -0.0, 0},     {0, 1, 0},         {0, -1, 0},
        {0, 0, 1},  {0, 0, -1},          {1e-9, 0, 1},      {-1, 1e-12, -0.5}, {-1, -1e-12, 0.5},
        {3, 4, 12}, {1e-3, -2e-3, 5e-4}, {-7, 0.25, 300.0}, {2, 2, -2},
    };
    std::mt19937 random(7);
    std::uniform_real_distribution<double> component(-2.0, 2.0);
    while (directions.size() < 41) {
        const Direction d = {component(random), component(random), component(random)};
        if (d.x != 0 || d.y != 0 || d.z != 0) {
            directions.push_back(d);
        }
    }
    return directions;
}

TEST(PictureCoordinates, AgreeWithTheCLibraryAtEveryCountAndPlace) {
    const std::vector<Direction> directions = testDirections();
    // Counts that leave one, two and three directions past the last four, and one of each.
    for (size_t count :
         {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{8}, directions.size()}) {
        SCOPED_TRACE("count " + std::to_string(count));
        std::vector<double> x, y, z;
        for (size_t k = 0; k < count; ++k) {
            x.push_back(directions[k].x);
            y.push_back(directions[k].y);
            z.push_back(directions[k].z);
        }
        std::vector<double> across(count, -1.0);
        std::vector<double> down(count, -1.0);
        polyorb::pictureCoordinates(count, x.data(), y.data(), z.data(), across.data(),
                                    down.data());
        for (size_t k = 0; k < count; ++k) {
            const double length = std::sqrt(x[k] * x[k] + y[k] * y[k] + z[k] * z[k]);
            const double wantAcross = (std::atan2(y[k], x[k]) + pi) / (2.0 * pi);
            const double wantDown =
                (pi / 2.0 - std::asin(std::clamp(z[k] / length, -1.0, 1.0))) / pi;
            EXPECT_NEAR(across[k], wantAcross, 1e-15) << "direction " << k;
            EXPECT_NEAR(down[k], wantDown, 1e-15) << "direction " << k;
            EXPECT_TRUE(across[k] >= 0.0 && across[k] <= 1.0) << across[k];
            EXPECT_TRUE(down[k] >= 0.0 && down[k] <= 1.0) << down[k];
        }
    }
}

// The picture's bytes, from a seed.
std::vector<uint8_t> randomPixels(int width, int height, int channels, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * channels);
    for (uint8_t& byte : pixels) {
        byte = static_cast<uint8_t>(random() & 0xff);
    }
    return pixels;
}

// The mean of the tent of pixel i (centre i + 0.5) over a footprint centred at centre, the plain
// way: the footprint's place is the sum of two uniform ones, across its wide and its narrow part,
// each taken at many points.
double plainWeight(double centre, polyorb::BoxSpan span, int i) {
    constexpr int wideSteps = 512;
    const int narrowSteps = span.narrow > 0 ? 64 : 1;
    double sum = 0;
    for (int a = 0; a < wideSteps; ++a) {
        for (int b = 0; b < narrowSteps; ++b) {
            const double t = centre + span.wide * ((a + 0.5) / wideSteps - 0.5) +
                             span.narrow * ((b + 0.5) / narrowSteps - 0.5);
            sum += std::max(0.0, 1.0 - std::fabs(t - (i + 0.5)));
        }
    }
    return sum / (static_cast<double>(wideSteps) * narrowSteps);
}

// Level `level`'s mean over the footprint box at point, by its definition: each column the mean
// of 2^level pixels, the columns wrapping and the rows clamped, weighed as plainWeight says.
std::array<double, 3> expectedBoxMean(const polyorb::EquirectPicture& picture, int level,
                                      const polyorb::PicturePoint& point,
                                      const polyorb::SampleBox& box) {
    const int columns = picture.width >> level;
    const int span = 1 << level;
    const double x = point.across * columns;
    const double y = point.down * picture.height;
    auto mean = [&](int column, int row, int c) {
        column = (column % columns + columns) % columns;
        row = std::clamp(row, 0, picture.height - 1);
        int sum = 0;
        for (int i = 0; i < span; ++i) {
            sum +=
                picture
                    .pixels[(static_cast<size_t>(row) * picture.width + column * span + i) * 3 + c];
        }
        return static_cast<double>(sum) / span;
    };
    std::array<double, 3> out{};
    for (int row = static_cast<int>(std::floor(y)) - 5; row <= static_cast<int>(y) + 5; ++row) {
        const double down = plainWeight(y, box.down, row);
        for (int column = static_cast<int>(std::floor(x)) - 5; column <= static_cast<int>(x) + 5;
             ++column) {
            const double weight = down * plainWeight(x, box.across, column);
            for (int c = 0; c < 3; ++c) {
                out[static_cast<size_t>(c)] += weight * mean(column, row, c);
            }
        }
    }
    return out;
}

struct PyramidCase {
    const char* name;
    int width;
    int height;
    int levels;  // width's factors of two, plus one
};

class LongitudePyramidLevels : public ::testing::TestWithParam<PyramidCase> {};

// Footprints from far under a pixel to the widest, boxes and trapezoids, read at every level, in
// the rows the pyramid holds sums for and the others, across the whole width and its wrap.
TEST_P(LongitudePyramidLevels, ReadsTheMeanOfEachLevelOverTheFootprintInEveryRow) {
    const PyramidCase& c = GetParam();
    const std::vector<uint8_t> pixels = randomPixels(c.width, c.height, 3, 11);
    const polyorb::EquirectPicture picture = {c.width, c.height, 3, pixels.data()};
    const polyorb::LongitudePyramid pyramid(picture);
    ASSERT_EQ(pyramid.levelCount(), c.levels);
    const std::vector<polyorb::SampleBox> boxes = {
        {{0.3, 0.0}, {0.2, 0.0}}, {{1.0, 0.0}, {1.0, 0.0}}, {{1.7, 0.6}, {0.9, 0.4}},
        {{2.5, 2.5}, {3.1, 0.2}}, {{5.0, 0.9}, {0.5, 0.5}}, {{0.8, 0.1}, {4.0, 1.9}},
    };
    std::mt19937 random(3);
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    for (int level = 0; level < pyramid.levelCount(); ++level) {
        for (int step = 0; step <= 2 * std::min(c.height, 24); ++step) {
            const polyorb::PicturePoint point = {step == 0 ? 0.0 : fraction(random),
                                                 step / (2.0 * std::min(c.height, 24))};
            const polyorb::SampleBox& box = boxes[static_cast<size_t>(step) % boxes.size()];
            const polyorb::Lanes got = pyramid.sampleBox<3>(level, point, box);
            const std::array<double, 3> want = expectedBoxMean(picture, level, point, box);
            for (int channel = 0; channel < 3; ++channel) {
                ASSERT_NEAR(got[channel], want[static_cast<size_t>(channel)], 0.02)
                    << "level " << level << " at " << point.across << ", " << point.down
                    << " channel " << channel << ", box " << step % boxes.size();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Widths, LongitudePyramidLevels,
    ::testing::Values(PyramidCase{"odd", 75, 20, 1}, PyramidCase{"twoLevels", 150, 37, 2},
                      PyramidCase{"fiveLevels", 16 * 45, 48, 5},
                      // Levels above 8 are made as read, never held; the last is 16.
                      PyramidCase{"tenLevels", 512 * 3, 12, 10},
                      PyramidCase{"cappedAtSixteen", 1 << 17, 4, 17},
                      // Fewer rows than the held ends would take.
                      PyramidCase{"twoRows", 64, 2, 7}),
    [](const ::testing::TestParamInfo<PyramidCase>& param) { return param.param.name; });

// The small boxes' closed form against the definition, boxes from far under a pixel to two
// pixels each way, over noise, across the whole width and its wrap and in the rows by the poles.
TEST(SmallBoxMean, ReadsTheMeanOverTheBoxEverywhere) {
    const std::vector<uint8_t> pixels = randomPixels(75, 20, 3, 5);
    const polyorb::EquirectPicture picture = {75, 20, 3, pixels.data()};
    const std::vector<std::array<double, 2>> boxes = {
        {0.02, 0.02}, {0.3, 1.0}, {1.0, 0.4}, {0.999, 1.001}, {1.5, 1.9}, {2.0, 2.0}, {0.7, 2.0},
    };
    std::mt19937 random(9);
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    for (int step = 0; step <= 200; ++step) {
        const polyorb::PicturePoint point = {step % 7 == 0 ? step / 1400.0 : fraction(random),
                                             step / 200.0};
        const std::array<double, 2>& box = boxes[static_cast<size_t>(step) % boxes.size()];
        const polyorb::Lanes got = polyorb::smallBoxMean<3>(picture, point, box[0], box[1]);
        const std::array<double, 3> want =
            expectedBoxMean(picture, 0, point, {{box[0], 0.0}, {box[1], 0.0}});
        for (int channel = 0; channel < 3; ++channel) {
            ASSERT_NEAR(got[channel], want[static_cast<size_t>(channel)], 0.02)
                << "at " << point.across << ", " << point.down << " channel " << channel << ", box "
                << box[0] << " x " << box[1];
        }
    }
}

struct BlockCase {
    const char* name;
    int width;
    int height;
    int levels;  // while both sides are multiples of 2^m, up to level 12
};

class PicturePyramidLevels : public ::testing::TestWithParam<BlockCase> {};

// Each level's pixels are the rounded means of their blocks.
TEST_P(PicturePyramidLevels, EveryPixelIsTheRoundedMeanOfItsBlock) {
    const BlockCase& c = GetParam();
    const std::vector<uint8_t> pixels = randomPixels(c.width, c.height, 3, 23);
    const polyorb::EquirectPicture picture = {c.width, c.height, 3, pixels.data()};
    const polyorb::PicturePyramid pyramid(picture);
    ASSERT_EQ(pyramid.levelCount(), c.levels);
    for (int m = 0; m < pyramid.levelCount(); ++m) {
        const int side = 1 << m;
        const int columns = c.width / side;
        const int rows = c.height / side;
        const polyorb::EquirectPicture& level = pyramid.level(m).picture();
        ASSERT_EQ(level.width, columns);
        ASSERT_EQ(level.height, rows);
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                const uint8_t* got =
                    level.pixels + (static_cast<size_t>(row) * columns + column) * 3;
                for (int channel = 0; channel < 3; ++channel) {
                    int sum = 0;
                    for (int y = row * side; y < (row + 1) * side; ++y) {
                        for (int x = column * side; x < (column + 1) * side; ++x) {
                            sum += pixels[(static_cast<size_t>(y) * c.width + x) * 3 + channel];
                        }
                    }
                    const int mean = (sum + side * side / 2) / (side * side);
                    ASSERT_EQ(got[channel], mean)
                        << "level " << m << " pixel " << column << ", " << row;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sides, PicturePyramidLevels,
    ::testing::Values(BlockCase{"oddWidth", 75, 20, 1}, BlockCase{"oddHeight", 64, 33, 1},
                      BlockCase{"threeLevels", 48, 20, 3}, BlockCase{"fourLevels", 48, 24, 4}),
    [](const ::testing::TestParamInfo<BlockCase>& param) { return param.param.name; });

// Levels stop at 12, where a block's sum would no longer fit 32 bits; the last is still the mean.
TEST(PicturePyramidLevels, StopAtLevelTwelve) {
    const int width = 1 << 13;
    const int height = 1 << 12;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<uint8_t>(i % 251);
    }
    const polyorb::PicturePyramid pyramid({width, height, 1, pixels.data()});
    ASSERT_EQ(pyramid.levelCount(), 13);
    for (int column = 0; column < 2; ++column) {
        uint64_t sum = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = column * height; x < (column + 1) * height; ++x) {
                sum += pixels[static_cast<size_t>(y) * width + x];
            }
        }
        const uint64_t count = uint64_t{1} << 24;
        EXPECT_EQ(pyramid.level(12).picture().pixels[column], (sum + count / 2) / count);
    }
}

}  // namespace
