// read(): files on disk, missing files, and a second read with the same object.
#include <gtest/gtest.h>

#include <string>

#include "bmp_test_util.h"
#include "bmp_writer.h"
#include "scratch_directory.h"

namespace {

class ReadFile : public InScratchDirectory {
  protected:
    std::string write(const char* name, const std::vector<uint8_t>& bytes) {
        const std::string path = (directory / name).string();
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }
};

const char* const openFailure = "Failed to open a BMP file to read.";

TEST_F(ReadFile, DecodesAFileFromDisk) {
    // 3 by 2, red first and top row first as given to the writer.
    const std::vector<uint8_t> rgb = {1,  2,  3,  4,  5,  6,  7,  8,  9,
                                      10, 11, 12, 13, 14, 15, 16, 17, 18};
    BmpImage image;
    ASSERT_TRUE(image.read(write("picture.bmp", encodeBmp24(3, 2, rgb)))) << image.errorText;
    EXPECT_EQ(image.errorText, "No error.");
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.bitCount, 24);
    EXPECT_EQ(image.dataSize, 18);
    EXPECT_EQ(image.pixelsRgb, rgb);
}

TEST_F(ReadFile, MissingFileOrDirectoryIsRefused) {
    BmpImage image;
    EXPECT_FALSE(image.read((directory / "absent.bmp").string()));
    expectEmpty(image, openFailure);
    EXPECT_FALSE(image.read(directory.string()));
    expectEmpty(image, openFailure);
}

TEST_F(ReadFile, SecondReadReplacesOrClearsTheFirst) {
    const std::string small = write("small.bmp", encodeBmp24(1, 1, {1, 2, 3}));
    const std::string large = write("large.bmp", encodeBmp24(2, 3, std::vector<uint8_t>(18, 7)));
    std::vector<uint8_t> badBytes = encodeBmp24(1, 1, {1, 2, 3});
    badBytes[0] = 'X';
    const std::string bad = write("bad.bmp", badBytes);

    BmpImage image;
    ASSERT_TRUE(image.read(large));
    ASSERT_TRUE(image.read(small)) << image.errorText;
    EXPECT_EQ(image.width, 1);
    EXPECT_EQ(image.height, 1);
    EXPECT_EQ(image.dataSize, 3);
    EXPECT_EQ(image.pixelsRgb, (std::vector<uint8_t>{1, 2, 3}));

    EXPECT_FALSE(image.read(bad));
    expectEmpty(image, "Magic ID is invalid.");
    ASSERT_TRUE(image.read(large));
    EXPECT_FALSE(image.read((directory / "absent.bmp").string()));
    expectEmpty(image, openFailure);

    ASSERT_TRUE(image.read(small));
    EXPECT_EQ(image.errorText, "No error.");
}

}  // namespace
