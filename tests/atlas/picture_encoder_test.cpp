// The PNG and JPEG encoders say why they fail, and report their progress row by row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jpeg_encoder.h"
#include "png_encoder.h"

namespace {

// Drives both encoders through their failing and their working paths. A table of bad inputs runs
// through one parameterised test, which picks the encoder by a flag and compares the whole error
// text. A separate test encodes one valid picture with and without a progress callback and
// compares the bytes.
struct EncoderRefusal {
    const char* name;
    bool jpeg;
    int width;
    int height;
    int channels;
    // Equals width * height * channels except in the two short-pixel cases, so that each other row
    // breaks one rule only: 2x2 with 5 channels gets its full 20 bytes.
    std::size_t bytes;
    std::string reason;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct.
void PrintTo(const EncoderRefusal& c, std::ostream* out) {
    *out << c.name;
}

class EncoderRefusalTest : public testing::TestWithParam<EncoderRefusal> {};

TEST_P(EncoderRefusalTest, SaysWhy) {
    const EncoderRefusal& c = GetParam();
    // Sized from the case, not from its sides: 47 bytes for 4x4x3 is one short of 48.
    const std::vector<std::uint8_t> pixels(c.bytes, 128);
    std::string error;
    // Quality 90 is within range, but the jpegChannels reason quotes it, so changing it here means
    // changing that text too.
    const std::vector<std::uint8_t> file =
        c.jpeg ? polyorb::encodeJpeg(c.width, c.height, c.channels, pixels, 90, error)
               : polyorb::encodePng(c.width, c.height, c.channels, pixels, error);
    EXPECT_TRUE(file.empty());
    EXPECT_EQ(error, c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EncoderRefusalTest,
    testing::Values(
        EncoderRefusal{"pngNoWidth", false, 0, 4, 3, 0, "a PNG needs both sides above 0, not 0x4"},
        EncoderRefusal{"pngChannels", false, 2, 2, 5, 20, "a PNG has 1 to 4 channels, not 5"},
        EncoderRefusal{"pngShortPixels", false, 4, 4, 3, 47,
                       "47 bytes of pixels are not 4x4 pixels of 3 channels"},
        // Past libpng's own limit of a million pixels a row: its message is the reason.
        EncoderRefusal{"pngLibraryLimit", false, 1000001, 1, 1, 1000001, "PNG: Invalid IHDR data"},
        EncoderRefusal{"jpegTooWide", true, 65501, 1, 1, 65501,
                       "a JPEG takes sides from 1 to 65500, not 65501x1"},
        EncoderRefusal{"jpegChannels", true, 2, 2, 4, 16,
                       "a JPEG takes 1 or 3 channels at quality 1 to 100, not 4 at 90"},
        EncoderRefusal{"jpegShortPixels", true, 4, 4, 3, 12,
                       "12 bytes of pixels are not 4x4 pixels of 3 channels"}),
    [](const testing::TestParamInfo<EncoderRefusal>& c) { return std::string(c.param.name); });

// The share reported only grows, reaches the end, and the file is the same as without it.
TEST(EncoderProgress, GrowsToTheEndWithoutChangingTheFile) {
    const int width = 16;
    const int height = 300;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 3));
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<std::uint8_t>(i * 7);
    }
    for (const bool jpeg : {false, true}) {
        std::vector<double> shares;
        std::string error;
        // Captures the vector declared inside the loop, so each encoder starts with no shares.
        const auto record = [&](double done) { shares.push_back(done); };
        const std::vector<std::uint8_t> file =
            jpeg ? polyorb::encodeJpeg(width, height, 3, pixels, 80, error, record)
                 : polyorb::encodePng(width, height, 3, pixels, error, record);
        const std::vector<std::uint8_t> plain =
            jpeg ? polyorb::encodeJpeg(width, height, 3, pixels, 80, error)
                 : polyorb::encodePng(width, height, 3, pixels, error);
        // Checked first, since two failed encodings would both be empty and compare equal.
        ASSERT_FALSE(file.empty()) << error;
        EXPECT_EQ(file, plain) << jpeg;
        // Reports come after rows 64, 128, 192, 256 and 300; another height changes the count.
        ASSERT_EQ(shares.size(), 5u) << jpeg;  // every 64 of the 300 rows, and the last
        EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end())) << jpeg;
        EXPECT_DOUBLE_EQ(shares.back(), 1.0) << jpeg;
    }
}

}  // namespace
