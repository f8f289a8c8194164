// Files larger than the memory the process may use, each read in a child process with a limited
// address space: a read must end as a result, never as an uncaught std::bad_alloc, and read only
// the parts of a file its picture uses.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bmp_test_util.h"
#include "scratch_directory.h"

#if defined(__SANITIZE_ADDRESS__)
#define POLYORB_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POLYORB_ADDRESS_SANITIZER 1
#endif
#endif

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
    int channel[2];
    LimitedRead result;
    if (::pipe(channel) != 0) {
        ADD_FAILURE() << "no pipe";
        return result;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const rlimit limit{addressLimit, addressLimit};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) {
            ::_exit(3);
        }
        // An exception must not reach the test framework's handler, which would go on running
        // the tests in the child.
        try {
            BmpImage image;
            const bool decoded = image.read(path);
            const std::string report = std::string(decoded ? "1" : "0") +
                                       (image.pixelsRgb == expectedRgb ? "1" : "0") +
                                       image.errorText;
            const bool sent = ::write(channel[1], report.data(), report.size()) ==
                              static_cast<ssize_t>(report.size());
            ::_exit(sent ? 0 : 4);
        } catch (...) {
            ::_exit(5);
        }
    }
    ::close(channel[1]);
    std::string report;
    char buffer[256];
    ssize_t got = 0;
    while ((got = ::read(channel[0], buffer, sizeof(buffer))) > 0) {
        report.append(buffer, static_cast<size_t>(got));
    }
    ::close(channel[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        ADD_FAILURE() << "no child process";
        return result;
    }
    result.ended = WIFEXITED(status) && WEXITSTATUS(status) == 0 && report.size() >= 2;
    if (result.ended) {
        result.decoded = report[0] == '1';
        result.expectedPixels = report[1] == '1';
        result.errorText = report.substr(2);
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
