// read(): files on disk, missing files, paths that are not regular files, and a second read with
// the same object.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "bmp_test_util.h"
#include "polyorb/bmp_writer.h"
#include "scratch_directory.h"

using polyorb::encodeBmp24;
using polyorb::writeFile;

namespace {

// The parameterised fixtures below derive from this one too, so their tests share its scratch
// directory and helper.
class ReadFile : public InScratchDirectory {
  protected:
    // The check is EXPECT because gtest's ASSERT macros need a function returning void. After a
    // failed write the test goes on with the returned path, and the read reports a second failure.
    std::string write(const char* name, const std::vector<uint8_t>& bytes) {
        const std::string path = (directory / name).string();
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }
};

// Missing files, directories, pipes, sockets and devices must all give this same text.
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
    // 3 * 2 pixels of 3 bytes: the row padding is not counted.
    EXPECT_EQ(image.dataSize, 18);
    EXPECT_EQ(image.pixelsRgb, rgb);
}

// No bytes make an empty file in place of the one there: an empty vector's data() may be null,
// and the write must not hand that to the C library.
TEST_F(ReadFile, WritingNoBytesLeavesAnEmptyFile) {
    const std::string path = write("emptied.bin", {1, 2, 3});
    ASSERT_TRUE(writeFile(path, {}));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

struct DiskLayoutCase {
    const char* name;
    int16_t bitCount;
    int32_t width;
    int32_t height;  // negative: stored top row first
};

void PrintTo(const DiskLayoutCase& c, std::ostream* out) {
    *out << c.name;
}

class ReadFileLayout : public ReadFile, public ::testing::WithParamInterface<DiskLayoutCase> {};

// Rows are read from disk straight into their places, many rows at a time: every pad, both
// orders, and more rows than one batch of reads takes.
TEST_P(ReadFileLayout, GivesThePackedPictureTopRowFirst) {
    const DiskLayoutCase& c = GetParam();
    const std::vector<uint8_t> file = patternFile(c.bitCount, c.width, c.height);
    BmpImage image;
    ASSERT_TRUE(image.read(write("layout.bmp", file))) << image.errorText;
    const size_t rows = static_cast<size_t>(std::abs(c.height));
    const size_t bytesPerPixel = static_cast<size_t>(c.bitCount / 8);
    // The whole vector is compared, not just its first dataSize bytes, so a read from disk must
    // leave no spare bytes behind the packed rows.
    EXPECT_EQ(image.pixels, packedPattern(static_cast<size_t>(c.width), rows, bytesPerPixel));
    // Decoding the same bytes from memory supplies the expected pixelsRgb, which ties the two ways
    // of loading to one result.
    BmpImage inMemory;
    ASSERT_TRUE(decodeExact(inMemory, file));
    EXPECT_EQ(image.pixelsRgb, inMemory.pixelsRgb);
}

// Row lengths modulo 4 cover every pad: 1 byte needs 3, 6 and 18 need 2, 7 and 15 need 1, and 8
// and 12 need none.
INSTANTIATE_TEST_SUITE_P(Shapes, ReadFileLayout,
                         ::testing::Values(DiskLayoutCase{"grey1x1", 8, 1, 1},
                                           DiskLayoutCase{"grey7x1030", 8, 7, 1030},
                                           DiskLayoutCase{"grey8x1025", 8, 8, -1025},
                                           DiskLayoutCase{"rgb16x3x700", 16, 3, 700},
                                           DiskLayoutCase{"bgr5x1000", 24, 5, 1000},
                                           DiskLayoutCase{"bgr6x513TopDown", 24, 6, -513},
                                           DiskLayoutCase{"bgr4x2000", 24, 4, 2000},
                                           DiskLayoutCase{"bgrx3x600", 32, 3, 600}),
                         caseName<DiskLayoutCase>);

TEST_F(ReadFile, MissingFileOrDirectoryIsRefused) {
    BmpImage image;
    EXPECT_FALSE(image.read((directory / "absent.bmp").string()));
    expectEmpty(image, openFailure);
    // The directory exists, and POSIX lets one be opened for reading, so a successful open alone
    // must not count as success.
    EXPECT_FALSE(image.read(directory.string()));
    expectEmpty(image, openFailure);
}

// An empty string returned by make means that the setup failed, and the test stops before reading.
struct NotAFileCase {
    const char* name;
    // Makes the thing at path, or names one that exists already; returns the path to read.
    std::function<std::string(const std::string& path)> make;
};

void PrintTo(const NotAFileCase& c, std::ostream* out) {
    *out << c.name;
}

class NotARegularFile : public ReadFile, public ::testing::WithParamInterface<NotAFileCase> {};

// A named pipe nobody writes to would block an open for reading until a writer came.
TEST_P(NotARegularFile, IsRefusedAtOnce) {
    // Nothing exists at this path yet, which mkfifo, bind and mkdir need: each fails on a name
    // already taken.
    const std::string path = GetParam().make((directory / "atlas.bmp").string());
    ASSERT_FALSE(path.empty());
    BmpImage image;
    // The launch policy forces a separate thread; a deferred call would run only inside get(),
    // where no time limit applies. The thread writes to image through a reference, so image must
    // not be looked at before get() returns.
    std::future<bool> result =
        std::async(std::launch::async, [&image, &path] { return image.read(path); });
    // Thirty seconds is only an upper bound. On a timeout the blocked thread must still be
    // released, or get() would wait forever.
    if (result.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "read blocks on " << path;
        // A writer that comes and goes lets a blocked open return.
        const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        // With O_NONBLOCK, opening a pipe that has no reader fails instead of blocking, so there
        // may be no descriptor to close.
        if (writer >= 0) {
            ::close(writer);
        }
    }
    EXPECT_FALSE(result.get());
    expectEmpty(image, openFailure);
}

std::string boundSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminating zero must fit as well: with the 108 bytes of Linux, the longest path
    // accepted has 107 characters.
    if (path.size() >= sizeof(address.sun_path)) {
        return "";
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // The order matters: bind creates the file at path, and listen needs a bound socket. A failed
    // step skips the rest, so a descriptor of -1 never reaches bind.
    const bool bound =
        socketFd >= 0 &&
        ::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
        ::listen(socketFd, 1) == 0;
    // The socket file stays after the close; nobody accepts on it.
    if (socketFd >= 0) {
        ::close(socketFd);
    }
    return bound ? path : "";
}

INSTANTIATE_TEST_SUITE_P(
    Paths, NotARegularFile,
    ::testing::Values(NotAFileCase{"namedPipe",
                                   [](const std::string& path) {
                                       // The owner may read and write, so a refusal cannot come
                                       // from missing permissions.
                                       return ::mkfifo(path.c_str(), 0600) == 0 ? path : "";
                                   }},
                      NotAFileCase{"socket", boundSocket},
                      NotAFileCase{"characterDevice",
                                   [](const std::string&) { return std::string("/dev/zero"); }},
                      NotAFileCase{"folder",
                                   [](const std::string& path) {
                                       return ::mkdir(path.c_str(), 0700) == 0 ? path : "";
                                   }}),
    caseName<NotAFileCase>);

// One object goes through all the reads, the larger picture first, so that leftovers of its 18
// bytes would show in the 3 bytes of the smaller.
TEST_F(ReadFile, SecondReadReplacesOrClearsTheFirst) {
    const std::string small = write("small.bmp", encodeBmp24(1, 1, {1, 2, 3}));
    const std::string large = write("large.bmp", encodeBmp24(2, 3, std::vector<uint8_t>(18, 7)));
    std::vector<uint8_t> badBytes = encodeBmp24(1, 1, {1, 2, 3});
    // Spoils the first byte of the magic, leaving the rest a valid picture.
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
    // Fills the object again; otherwise the next failure would find it already empty and prove
    // nothing about clearing.
    ASSERT_TRUE(image.read(large));
    EXPECT_FALSE(image.read((directory / "absent.bmp").string()));
    expectEmpty(image, openFailure);

    // A success after a failure must also replace the old error text.
    ASSERT_TRUE(image.read(small));
    EXPECT_EQ(image.errorText, "No error.");
}

}  // namespace
