// The PNG writer of the screenshot tool, read back with an independent decoder.
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "screenshot_png.h"

using polyorb::Picture;
using polyorb::Rgb;
using polyorb::writePng;

namespace {

// Every pixel different, so a swapped channel, row or column shows.
Picture gradient(int width, int height) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The casts keep the low eight bits: at y = 20 green is 261 and is stored as 5. With x
            // running fastest, pixel (x, y) sits at index y * width + x.
            picture.pixels.push_back(Rgb{static_cast<std::uint8_t>(x * 7 + y),
                                         static_cast<std::uint8_t>(y * 13 + 1),
                                         static_cast<std::uint8_t>(255 - x)});
        }
    }
    return picture;
}

std::string temporaryPath() {
    // mkstemp replaces the X's in place, so this must be a writable array. It also creates the
    // file, which the caller has to remove.
    char path[] = "/tmp/polyorb-png-test-XXXXXX";
    const int fd = mkstemp(path);
    close(fd);
    return path;
}

struct Size {
    int width;
    int height;
};

class PngWriter : public ::testing::TestWithParam<Size> {};

TEST_P(PngWriter, DecodesToTheSamePixels) {
    const Picture picture = gradient(GetParam().width, GetParam().height);
    const std::string path = temporaryPath();
    ASSERT_TRUE(writePng(path, picture));
    int width = 0;
    int height = 0;
    int channels = 0;
    // The final 0 keeps the file's own channel count, so the check for 3 also shows that no alpha
    // was written.
    unsigned char* decoded = stbi_load(path.c_str(), &width, &height, &channels, 0);
    std::remove(path.c_str());
    ASSERT_NE(decoded, nullptr) << stbi_failure_reason();
    EXPECT_EQ(width, picture.width);
    EXPECT_EQ(height, picture.height);
    EXPECT_EQ(channels, 3);
    int wrong = 0;
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        const Rgb& p = picture.pixels[i];
        // Adds one per differing pixel, so a bad picture gives one failure with a count, not
        // thousands.
        wrong += decoded[3 * i] != p.r || decoded[3 * i + 1] != p.g || decoded[3 * i + 2] != p.b;
    }
    stbi_image_free(decoded);
    EXPECT_EQ(wrong, 0);
}

// 3 by 2 against 2 by 3 exposes swapped dimensions; a width of 257 cut to one byte would read as
// 1.
INSTANTIATE_TEST_SUITE_P(Sizes, PngWriter,
                         ::testing::Values(Size{1, 1}, Size{3, 2}, Size{2, 3}, Size{257, 5},
                                           Size{500, 500}));

TEST(PngWriterRefusal, PictureWhosePixelsDoNotFillIt) {
    Picture picture = gradient(4, 4);
    // Leaves 15 pixels for 16 places; the path is writable, so the refusal must come from the
    // picture.
    picture.pixels.pop_back();
    const std::string path = temporaryPath();
    EXPECT_FALSE(writePng(path, picture));
    EXPECT_FALSE(writePng(path, Picture{}));
    std::remove(path.c_str());
}

TEST(PngWriterRefusal, FileThatCannotBeWritten) {
    // Here opening fails, as the folder is missing; /dev/full opens but has no space.
    EXPECT_FALSE(writePng("/nonexistent-folder/picture.png", gradient(2, 2)));
    // A small file fails only when the stream is flushed at its close.
    EXPECT_FALSE(writePng("/dev/full", gradient(2, 2)));
}

}  // namespace
