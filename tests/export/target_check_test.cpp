// What is at a target, found before the work in both programs that write files: a loop of links
// and a chain of links that ends nowhere are refused naming the true reason, and a named pipe is
// opened before a picture is read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "export_test_support.h"
#include "spawned_process.h"
#include "wait_until.h"

using namespace exporttest;

namespace {

struct ProgramCase {
    const char* name;
    const char* program;
    const char* extension;
    const char* pictureOption;  // the option that reads a picture
    int refusedStatus;          // for a target that cannot be written
};

// The program's command line reading picture and writing output.
std::vector<std::string> commandLine(const ProgramCase& c, const std::string& picture,
                                     const std::string& output) {
    if (std::string(c.extension) == ".bmp") {
        return {c.program, "--size", "64x32", c.pictureOption, picture, output};
    }
    return {c.program, c.pictureOption, picture, "-o", output};
}

void PrintTo(const ProgramCase& c, std::ostream* out) {
    *out << c.name;
}

class TargetBeforeTheWork : public ::testing::TestWithParam<ProgramCase> {};

// The picture named is missing: a program that looked at its target only after reading it would
// say so instead.
TEST_P(TargetBeforeTheWork, LinkLoopsAndDanglingChainsAreRefusedNamingThem) {
    const ProgramCase& c = GetParam();
    const std::string folder = scratchFolder(std::string("links_") + c.name);
    const std::string a = folder + "a" + c.extension;
    const std::string b = folder + "b" + c.extension;
    const std::string c3 = folder + "c" + c.extension;
    std::filesystem::create_symlink("b" + std::string(c.extension), a);
    std::filesystem::create_symlink("a" + std::string(c.extension), b);
    std::filesystem::create_symlink("d" + std::string(c.extension), c3);
    std::filesystem::create_symlink("nowhere" + std::string(c.extension),
                                    folder + "d" + c.extension);
    const std::string program =
        std::string(c.program).substr(std::string(c.program).rfind('/') + 1);
    const std::string missing = folder + "missing.png";
    const RunResult loop = run(commandLine(c, missing, a));
    EXPECT_EQ(loop.exitStatus, c.refusedStatus);
    EXPECT_EQ(loop.standardError,
              program + ": cannot write " + a + ": Too many levels of symbolic links\n");
    const RunResult dangling = run(commandLine(c, missing, c3));
    EXPECT_EQ(dangling.exitStatus, c.refusedStatus);
    EXPECT_EQ(dangling.standardError, program + ": cannot write " + c3 + ": it is a link to " +
                                          folder + "nowhere" + c.extension +
                                          ", which is not there\n");
    const std::string e = c.extension;
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"a" + e, "b" + e, "c" + e, "d" + e}))
        << "only the links are there";
}

// The program opens its pipe, which waits for a reader, before it reads its picture: here the
// picture comes through a pipe too, and when the program opens that one, the output pipe has
// its writer already. The picture then comes, and the file through the output pipe.
TEST_P(TargetBeforeTheWork, ANamedPipeIsOpenedBeforeThePictureIsRead) {
    const ProgramCase& c = GetParam();
    const std::string folder = scratchFolder(std::string("pipe_") + c.name);
    const std::string atlas = folder + "atlas.bmp";
    ASSERT_EQ(run({MAKE_ATLAS_PATH, "--size", "64x32", atlas}).exitStatus, 0);
    const std::vector<std::uint8_t> picture = readBytes(atlas);
    const std::string output = folder + "out" + c.extension;
    const std::string input = folder + "in.bmp";
    ASSERT_EQ(mkfifo(output.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(input.c_str(), 0600), 0);
    const int reader = open(output.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    polyorbtest::SpawnedProcess process;
    ASSERT_TRUE(process.start(commandLine(c, input, output)));
    int pictureEnd = -1;
    ASSERT_TRUE(gui::waitUntil([&] {
        pictureEnd = open(input.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return pictureEnd >= 0;
    })) << "the picture was never opened";
    // With a writer at its other end and nothing written, the read finds nothing yet; with none,
    // the end of the file.
    char first = 0;
    const ssize_t got = read(reader, &first, 1);
    EXPECT_TRUE(got < 0 && errno == EAGAIN) << "the output pipe was not open when the picture was";
    ASSERT_EQ(write(pictureEnd, picture.data(), picture.size()),
              static_cast<ssize_t>(picture.size()));
    close(pictureEnd);
    // A reader that waits for the writer, however late it comes.
    const int waiting = open(output.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(waiting, 0);
    std::vector<std::uint8_t> written;
    char buffer[65536];
    for (ssize_t count; (count = read(waiting, buffer, sizeof buffer)) > 0;) {
        written.insert(written.end(), buffer, buffer + count);
    }
    close(waiting);
    close(reader);
    const polyorbtest::ProcessEnd end = process.wait();
    EXPECT_EQ(end.exitStatus, 0) << end.standardError;
    EXPECT_EQ(end.standardError, "");
    ASSERT_GE(written.size(), 4u);
    const std::string magic(written.begin(), written.begin() + 2);
    EXPECT_EQ(magic, std::string(c.extension) == ".bmp" ? "BM" : "gl");
}

INSTANTIATE_TEST_SUITE_P(
    Programs, TargetBeforeTheWork,
    ::testing::Values(ProgramCase{"makeAtlas", MAKE_ATLAS_PATH, ".bmp", "--from", 1},
                      ProgramCase{"export", EXPORT_TOOL_PATH, ".glb", "--from", 2}),
    [](const ::testing::TestParamInfo<ProgramCase>& c) { return std::string(c.param.name); });

}  // namespace
