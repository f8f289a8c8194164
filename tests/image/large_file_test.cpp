// Files larger than the memory the process may use, each read in a child process with a limited
// address space: a read must end as a result, never as an uncaught std::bad_alloc, and read only
// the parts of a file its picture uses.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "address_limit.h"
#include "bmp_test_util.h"
#include "scratch_directory.h"

namespace {

constexpr uint64_t gibibyte = uint64_t{1} << 30;

// What a read in the limited child gave: its result, its errorText, and whether pixelsRgb held
// the expected bytes; ended is false when the child died instead.
struct LimitedRead {
    bool ended = false;
    bool decoded = false;
    std::string errorText;
    bool expectedPixels = false;
};

LimitedRead readUnderLimit(const std::string& path, rlim_t addressLimit,
                           const std::vector<uint8_t>& expectedRgb) {
    const std::optional<std::string> report = runUnderAddressLimit(addressLimit, [&] {
        BmpImage image;
        const bool decoded = image.read(path);
        return std::string(decoded ? "1" : "0") + (image.pixelsRgb == expectedRgb ? "1" : "0") +
               image.errorText;
    });
    LimitedRead result;
    result.ended = report && report->size() >= 2;
    if (result.ended) {
        result.decoded = (*report)[0] == '1';
        result.expectedPixels = (*report)[1] == '1';
        result.errorText = report->substr(2);
    }
    return result;
}

struct LargeCase {
    const char* name;
    std::vector<uint8_t> start;  // the first bytes of the file; the rest reads as zeros
    uint64_t fileSize;
    rlim_t addressLimit;
    const char* errorText;
    std::vector<uint8_t> pixelsRgb;  // what a successful read gives
};

void PrintTo(const LargeCase& c, std::ostream* out) {
    *out << c.name;
}

class LargeFile : public InScratchDirectory, public ::testing::WithParamInterface<LargeCase> {};

TEST_P(LargeFile, IsAResultNotAnEndOfTheProgram) {
#ifdef POLYORB_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer's shadow memory needs more address space than the limit";
#endif
    const LargeCase& c = GetParam();
    const std::string path = (directory / "large.bmp").string();
    ASSERT_TRUE(polyorb::writeFile(path, c.start));
    // Sparse: the file takes no room on disk.
    std::filesystem::resize_file(path, c.fileSize);
    const LimitedRead read = readUnderLimit(path, c.addressLimit, c.pixelsRgb);
    ASSERT_TRUE(read.ended) << "the read ended the process";
    EXPECT_EQ(read.errorText, c.errorText);
    EXPECT_EQ(read.decoded, std::string(c.errorText) == "No error.");
    EXPECT_TRUE(read.expectedPixels);
}

// A header that declares a picture of width x height at bitCount bits, then as many zeros as
// the file's size leaves.
std::vector<uint8_t> headerFor(uint32_t compression, int16_t bitCount, int32_t width,
                               int32_t height) {
    polyorb::BmpHeader header;
    header.width = width;
    header.height = height;
    header.bitCount = bitCount;
    header.compression = compression;
    header.infoSize = 40;
    return polyorb::encodeBmp(header, {});
}

const char* const noMemory = "Not enough memory for the image.";

INSTANTIATE_TEST_SUITE_P(
    Files, LargeFile,
    ::testing::Values(
        LargeCase{"allZeros", {}, 8 * gibibyte, 3 * gibibyte, "Magic ID is invalid.", {}},
        // A small picture in front of 8 GiB of zeros: only the picture's bytes are read.
        LargeCase{"smallPictureThenZeros", patternFile(24, 3, 2), 8 * gibibyte, 3 * gibibyte,
                  "No error.",
                  [] {
                      BmpImage image;
                      EXPECT_TRUE(decodeExact(image, patternFile(24, 3, 2)));
                      return image.pixelsRgb;
                  }()},
        // The largest pictures, 256 MiB a buffer: the file holds one, the address space cannot
        // hold both buffers.
        LargeCase{"largestUncompressedPicture",
                  headerFor(0, 32, 16384, 4095),
                  gibibyte,
                  384 << 20,
                  noMemory,
                  {}},
        // A few bytes of RLE8 that declare the same.
        LargeCase{
            "largestRle8Picture", headerFor(1, 8, 65536, 4095), 100, 384 << 20, noMemory, {}}),
    caseName<LargeCase>);

}  // namespace
