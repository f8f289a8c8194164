#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>
#include <vector>

#include "polyorb/bmp_image.h"

namespace {

struct FlipCase {
    int32_t width;
    int32_t height;
    int32_t bytesPerPixel;
};

class FlipRows : public ::testing::TestWithParam<FlipCase> {};

// Row r ends up at height - 1 - r; the bytes after the rows are left alone.
TEST_P(FlipRows, ReversesTheRowOrder) {
    const FlipCase& c = GetParam();
    const size_t rowBytes = static_cast<size_t>(c.width * c.bytesPerPixel);
    const size_t rows = static_cast<size_t>(c.height);
    std::vector<uint8_t> data(rowBytes * rows + 3);
    std::iota(data.begin(), data.end(), uint8_t{1});
    std::vector<uint8_t> expected = data;
    for (size_t r = 0; r < rows; ++r) {
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(r * rowBytes), rowBytes,
                    expected.begin() + static_cast<std::ptrdiff_t>((rows - 1 - r) * rowBytes));
    }
    flipRows(data.data(), c.width, c.height, c.bytesPerPixel);
    EXPECT_EQ(data, expected);
}

INSTANTIATE_TEST_SUITE_P(Shapes, FlipRows,
                         ::testing::Values(FlipCase{3, 0, 1}, FlipCase{3, 1, 3}, FlipCase{2, 2, 3},
                                           FlipCase{5, 3, 1}, FlipCase{1, 4, 4},
                                           FlipCase{7, 5, 2}));

// Every short row length from 1 to 17 bytes, each taken on its own way through the flip, and
// longer rows that are not a multiple of a vector's width; odd and even heights, and a tall
// picture of one-byte rows.
std::vector<FlipCase> rowLengthCases() {
    std::vector<FlipCase> cases;
    for (int32_t width = 1; width <= 17; ++width) {
        cases.push_back({width, 6, 1});
        cases.push_back({width, 7, 1});
    }
    for (const FlipCase c : {FlipCase{6, 5, 3}, FlipCase{11, 4, 3}, FlipCase{33, 9, 4},
                             FlipCase{683, 3, 3}, FlipCase{1, 100001, 1}}) {
        cases.push_back(c);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(RowLengths, FlipRows, ::testing::ValuesIn(rowLengthCases()));

TEST(FlipRows, OddHeightKeepsTheMiddleRow) {
    std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6};
    flipRows(data.data(), 2, 3, 1);
    EXPECT_EQ(data, (std::vector<uint8_t>{5, 6, 3, 4, 1, 2}));
}

// Absent data is a call to return from, not memory to touch: the child must get to its exit.
TEST(FlipRowsDeathTest, NullDataReturnsWithoutTouchingMemory) {
    EXPECT_EXIT(
        {
            flipRows(nullptr, 4, 4, 3);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
