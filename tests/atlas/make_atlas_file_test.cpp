// The file make_atlas writes and its command line.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include <polyorb/version.h>

#include <polyorb/bmp_writer.h>
#include "atlas_test_support.h"

using polyorb::Rgb;

using namespace atlastest;

namespace {

uint32_t read32(const std::vector<uint8_t>& bytes, size_t offset) {
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
           static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

uint16_t read16(const std::vector<uint8_t>& bytes, size_t offset) {
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

// Checks the headers of a 24-bit, uncompressed, bottom-row-first file of the given size and
// that its stored rows, read back to front, are the picture stb_image decodes.
void expectBottomUp24BitFile(const std::string& path, int width, int height) {
    const std::vector<uint8_t> bytes = readBytes(path);
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(read32(bytes, 2), bytes.size());
    const uint32_t dataOffset = read32(bytes, 10);
    // The plain 40-byte BITMAPINFOHEADER, which every reader knows, and no colour table.
    EXPECT_EQ(read32(bytes, 14), 40u);
    EXPECT_EQ(dataOffset, 54u);
    EXPECT_EQ(static_cast<int32_t>(read32(bytes, 18)), width);
    EXPECT_EQ(static_cast<int32_t>(read32(bytes, 22)), height) << "positive: bottom row first";
    EXPECT_EQ(read16(bytes, 26), 1);
    EXPECT_EQ(read16(bytes, 28), 24);
    EXPECT_EQ(read32(bytes, 30), 0u);
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    ASSERT_EQ(bytes.size(), dataOffset + stride * static_cast<size_t>(height));

    const Picture decoded = decodeWithStb(path);
    ASSERT_EQ(decoded.width, width);
    ASSERT_EQ(decoded.height, height);
    int mismatches = 0;
    for (int y = 0; y < height; ++y) {
        const size_t row = dataOffset + static_cast<size_t>(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            const uint8_t* stored = &bytes[row + static_cast<size_t>(x) * 3];
            const Rgb colour = decoded.at(x, y);
            mismatches += stored[0] != colour.b || stored[1] != colour.g || stored[2] != colour.r;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace

TEST(MakeAtlasFile, DefaultIs2048By1024At24BitsStoredBottomRowFirst) {
    const std::string path = scratchPath("default.bmp");
    const RunResult run = runMakeAtlas({path});
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(run.standardError, "");
    expectBottomUp24BitFile(path, 2048, 1024);

    // The net is not mirror-symmetric top to bottom, so a flipped store could not pass above.
    const Picture decoded = decodeWithStb(path);
    int differingRows = 0;
    for (int y = 0; y < 512; ++y) {
        differingRows += decoded.at(1116, y) != decoded.at(1116, 1023 - y);
    }
    EXPECT_GT(differingRows, 100);
    std::remove(path.c_str());
}

struct SizeCase {
    const char* argument;
    int width;
    int height;
};

void PrintTo(const SizeCase& size, std::ostream* out) {
    *out << size.argument;
}

class MakeAtlasSize : public testing::TestWithParam<SizeCase> {};

TEST_P(MakeAtlasSize, WritesTheRequestedSize) {
    const SizeCase& size = GetParam();
    const std::string path = scratchPath("sized.bmp");
    const RunResult run = runMakeAtlas({"--size", size.argument, path});
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    expectBottomUp24BitFile(path, size.width, size.height);
    std::remove(path.c_str());
}

// Odd widths give rows with pad bytes; the extremes of the accepted range are included.
INSTANTIATE_TEST_SUITE_P(Sizes, MakeAtlasSize,
                         testing::Values(SizeCase{"1000x700", 1000, 700},
                                         SizeCase{"2049x1023", 2049, 1023},
                                         SizeCase{"512x256", 512, 256}, SizeCase{"3x5", 3, 5},
                                         SizeCase{"1x1", 1, 1}, SizeCase{"8192x1", 8192, 1},
                                         SizeCase{"1x8192", 1, 8192}),
                         [](const testing::TestParamInfo<SizeCase>& size) {
                             return std::string("Size") + size.param.argument;
                         });

// Each refusal is one line naming the option and the value and what would be accepted, then the
// usage line; nothing is written.
TEST(MakeAtlasCommandLine, BadArgumentsSayWhatWasWrongAndWriteNothing) {
    const std::string out = scratchPath("refused.bmp");
    const std::string size = "it takes WIDTHxHEIGHT, each side a whole number from 1 to 8192";
    const std::string path = "it takes a file name";
    const std::string options =
        "; the options are --size, --from, --jpeg, --png, --force, --help, --version";
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "no OUTPUT; give the file to write"},
        {{"--size"}, "--size needs a value: WIDTHxHEIGHT, each side a whole number from 1 to 8192"},
        {{"--size", "100x100"}, "no OUTPUT; give the file to write"},
        {{"--size", "0x100", out}, "bad value \"0x100\" for --size: " + size},
        {{"--size", "100x0", out}, "bad value \"100x0\" for --size: " + size},
        {{"--size", "100", out}, "bad value \"100\" for --size: " + size},
        {{"--size", "x100", out}, "bad value \"x100\" for --size: " + size},
        {{"--size", "100x", out}, "bad value \"100x\" for --size: " + size},
        {{"--size", "10ax10", out}, "bad value \"10ax10\" for --size: " + size},
        {{"--size", "10x10x10", out}, "bad value \"10x10x10\" for --size: " + size},
        {{"--size", "-5x10", out}, "bad value \"-5x10\" for --size: " + size},
        {{"--size", "+5x10", out}, "bad value \"+5x10\" for --size: " + size},
        {{"--size", " 5x10", out}, "bad value \" 5x10\" for --size: " + size},
        {{"--size", "8193x100", out}, "bad value \"8193x100\" for --size: " + size},
        {{"--size", "100x99999999999999999999", out},
         "bad value \"100x99999999999999999999\" for --size: " + size},
        {{"--size", "100X100", out}, "bad value \"100X100\" for --size: " + size},
        {{"--size", "100x100", "--size"}, "--size is given twice; give it once"},
        {{"--size", "100x100", "--size", "100x100", out}, "--size is given twice; give it once"},
        {{"--from", "a.png", "--from", "a.png", out}, "--from is given twice; give it once"},
        // A control character in a value is shown escaped: the refusal stays one line.
        {{"--size", "5x5\n", out}, "bad value \"5x5\\n\" for --size: " + size},
        {{"--size", "5x5\t\x1b", out}, "bad value \"5x5\\t\\x1b\" for --size: " + size},
        {{"--colour", out}, "unknown option \"--colour\"" + options},
        {{out, "extra.bmp"}, "a second OUTPUT \"extra.bmp\" after \"" + out + "\"; it takes one"},
        {{"--size", "100x100", out, "extra.bmp"},
         "a second OUTPUT \"extra.bmp\" after \"" + out + "\"; it takes one"},
        {{""}, "an empty OUTPUT; it takes a file name"},
        {{"-", out}, "\"-\" is not a file name here; standard output is /dev/stdout"},
        {{"--size", "--help", out}, "bad value \"--help\" for --size: " + size},
        {{"--from"}, "--from needs a value: a file name"},
        {{"--from", out}, "no OUTPUT; give the file to write"},
        {{"--from", "", out}, "bad value \"\" for --from: " + path},
    };
    const std::string usage =
        "usage: make_atlas [--from PICTURE] [--size WIDTHxHEIGHT] [--jpeg QUALITY] [--png] "
        "[--force] "
        "OUTPUT | --help | --version\n";
    for (const auto& [arguments, reason] : cases) {
        std::string shown;
        for (const std::string& argument : arguments) {
            shown += " [" + argument + "]";
        }
        const RunResult run = runMakeAtlas(arguments);
        EXPECT_EQ(run.exitStatus, 2) << shown;
        EXPECT_EQ(run.standardError, "make_atlas: " + reason + "\n" + usage) << shown;
        EXPECT_EQ(run.standardOutput, "") << shown;
        EXPECT_FALSE(fileExists(out)) << shown;
        std::remove(out.c_str());
    }
}

// --help is an answer, not an error: the usage on standard output, nothing drawn, status 0,
// whatever else is on the line before it.
TEST(MakeAtlasCommandLine, HelpPrintsUsageOnStandardOutput) {
    const std::string out = scratchPath("help.bmp");
    const std::vector<std::vector<std::string>> cases = {
        {"--help"},
        {"--help", out},
        {out, "--help"},
        {"--size", "100x100", "--help"},
        {"-h", out},
        // Wherever it stands: what else is wrong on the line does not count.
        {"--colour", "--help"},
        {"--size", "0x0", "-h"},
        {out, "second.bmp", "--help"},
    };
    const RunResult wrongCall = runMakeAtlas({});
    const std::string usageLine =
        wrongCall.standardError.substr(wrongCall.standardError.find('\n') + 1);
    for (const std::vector<std::string>& arguments : cases) {
        const RunResult run = runMakeAtlas(arguments);
        EXPECT_EQ(run.exitStatus, 0) << arguments.size();
        EXPECT_EQ(run.standardError, "") << arguments.size();
        EXPECT_EQ(run.standardOutput.rfind("usage: make_atlas", 0), 0u) << run.standardOutput;
        EXPECT_EQ(run.standardOutput.substr(0, usageLine.size()), usageLine)
            << "one usage line for both";
        EXPECT_FALSE(fileExists(out)) << arguments.size();
        std::remove(out.c_str());
    }
}

// --version answers like --help: one line on standard output, status 0, nothing drawn.
TEST(MakeAtlasCommandLine, VersionPrintsOneLineOnStandardOutput) {
    const std::string out = scratchPath("version.bmp");
    const std::vector<std::vector<std::string>> cases = {
        {"--version"}, {"--version", out}, {out, "--version"}, {"--from", "x.png", "--version"}};
    for (const std::vector<std::string>& arguments : cases) {
        const RunResult run = runMakeAtlas(arguments);
        EXPECT_EQ(run.exitStatus, 0) << arguments.size();
        EXPECT_EQ(run.standardError, "") << arguments.size();
        EXPECT_EQ(run.standardOutput, std::string("make_atlas ") + polyorb::version + "\n");
        EXPECT_FALSE(fileExists(out)) << arguments.size();
        std::remove(out.c_str());
    }
}

// A value is the next argument as it is, and "--" ends the options: names that start with a
// dash can be read and written.
TEST(MakeAtlasCommandLine, NamesThatStartWithADashAreTakenAsGiven) {
    const std::string folder = scratchPath("dashes");
    ASSERT_EQ(runCommand({"mkdir", "-p", folder}).exitStatus, 0);
    const RunResult drawn =
        runCommand({"/bin/sh", "-c", "cd \"$0\" && exec \"$1\" --size 64x32 -- -drawn.bmp", folder,
                    MAKE_ATLAS_PATH});
    ASSERT_EQ(drawn.exitStatus, 0) << drawn.standardError;
    EXPECT_EQ(decodeWithStb(folder + "/-drawn.bmp").width, 64);
    const RunResult from = runCommand(
        {"/bin/sh", "-c", "cd \"$0\" && exec \"$1\" --from -drawn.bmp --size 32x16 again.bmp",
         folder, MAKE_ATLAS_PATH});
    EXPECT_EQ(from.exitStatus, 0) << from.standardError;
    EXPECT_EQ(decodeWithStb(folder + "/again.bmp").width, 32);
    runCommand({"rm", "-rf", folder});
}

struct WriteFailureCase {
    const char* name;
    std::string path;
    std::vector<std::string> options;
    std::string expectedError;
    bool folderInTheWay = false;  // path is made a folder first
};

void PrintTo(const WriteFailureCase& c, std::ostream* out) {
    *out << c.name;
}

class MakeAtlasWriteFailure : public testing::TestWithParam<WriteFailureCase> {};

// Every failing step names itself, the path (or the folder that cannot take it) and the system's
// reason, and the status is 1. A device is written unbuffered: on /dev/full a small file fails in
// the write as a large one does.
TEST_P(MakeAtlasWriteFailure, SaysWhichStepFailedAndWhy) {
    const WriteFailureCase& c = GetParam();
    if (c.folderInTheWay) {
        std::filesystem::create_directories(c.path);
    }
    std::vector<std::string> arguments = c.options;
    arguments.push_back(c.path);
    const RunResult run = runMakeAtlas(arguments);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.standardError, "make_atlas: " + c.expectedError + "\n");
    EXPECT_EQ(run.standardOutput, "");
}

INSTANTIATE_TEST_SUITE_P(
    Steps, MakeAtlasWriteFailure,
    testing::Values(
        WriteFailureCase{"missingFolder",
                         scratchPath("no-such-folder") + "/atlas.bmp",
                         {},
                         "cannot create a file in folder " + scratchPath("no-such-folder") +
                             ": No such file or directory"},
        WriteFailureCase{"folder",
                         scratchPath("folder.bmp"),
                         {},
                         "cannot write " + scratchPath("folder.bmp") + ": Is a directory",
                         true},
        WriteFailureCase{"fullDeviceSmallFile",
                         "/dev/full",
                         {"--size", "10x10"},
                         "cannot write /dev/full: No space left on device"},
        WriteFailureCase{"fullDeviceInWrite",
                         "/dev/full",
                         {},
                         "cannot write /dev/full: No space left on device"}),
    [](const testing::TestParamInfo<WriteFailureCase>& c) { return std::string(c.param.name); });

namespace {

// The files a user may have at the output path, and whether make_atlas may replace them.
struct ExistingFileCase {
    const char* name;
    std::vector<uint8_t> content;
    bool replaced;
};

void PrintTo(const ExistingFileCase& c, std::ostream* out) {
    *out << c.name;
}

class MakeAtlasExistingFile : public testing::TestWithParam<ExistingFileCase> {};

TEST_P(MakeAtlasExistingFile, ReplacesOnlyAnAtlasOrNothing) {
    const ExistingFileCase& c = GetParam();
    const std::string folder = freshFolder(c.name) + "/";
    // Named .bmp whatever it holds: the bytes decide, not the name.
    const std::string path = folder + "mine.bmp";
    ASSERT_TRUE(polyorb::writeFile(path, c.content));
    const RunResult run = runMakeAtlas({"--size", "8x4", path});
    EXPECT_EQ(run.standardOutput, "");
    if (c.replaced) {
        EXPECT_EQ(run.exitStatus, 0) << run.standardError;
        EXPECT_EQ(run.standardError, "");
        expectBottomUp24BitFile(path, 8, 4);
    } else {
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(run.standardError, "make_atlas: " + path +
                                         " is there and is not a BMP file; not replaced (meant "
                                         "--from " +
                                         path + "? --force replaces it)\n");
        EXPECT_EQ(readBytes(path), c.content) << "the user's file was touched";
    }
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"mine.bmp"}) << "a temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(
    Files, MakeAtlasExistingFile,
    testing::Values(
        ExistingFileCase{"png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0}, false},
        ExistingFileCase{"jpeg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'}, false},
        ExistingFileCase{"text", {'m', 'y', ' ', 'n', 'o', 't', 'e', 's', '\n'}, false},
        ExistingFileCase{"oneByte", {'B'}, false}, ExistingFileCase{"empty", {}, true},
        ExistingFileCase{"bmp", {'B', 'M', 1, 2, 3}, true}),
    [](const testing::TestParamInfo<ExistingFileCase>& c) { return std::string(c.param.name); });

// The picture given to --from is never the file written, however the two paths reach it: it is a
// BMP, so the rule above would let it be replaced.
TEST(MakeAtlasOwnPicture, IsNeverTheOutput) {
    const std::string folder = freshFolder("ownPicture") + "/";
    const std::string picture = folder + "earth.bmp";
    ASSERT_EQ(runMakeAtlas({"--size", "16x8", picture}).exitStatus, 0);
    const std::vector<uint8_t> before = readBytes(picture);
    for (const std::string& output :
         {picture, folder + "./earth.bmp",
          folder + "../" + std::filesystem::path(folder).parent_path().filename().string() +
              "/earth.bmp"}) {
        const RunResult run = runMakeAtlas({"--from", picture, "--size", "8x4", output});
        EXPECT_EQ(run.exitStatus, 2) << output;
        EXPECT_EQ(run.standardError, "make_atlas: " + output +
                                         " is the picture given to --from; not replaced (give "
                                         "another OUTPUT)\n");
        EXPECT_EQ(readBytes(picture), before) << "the picture was touched through " << output;
    }
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"earth.bmp"}) << "a temporary file is left";
}

// A write that fails half-way (here at a file size limit) leaves the earlier atlas whole and no
// temporary file beside it.
TEST(MakeAtlasFailedWrite, LeavesTheOldFileWhole) {
    const std::string folder = freshFolder("sizeLimit") + "/";
    const std::string path = folder + "atlas.bmp";
    ASSERT_EQ(runMakeAtlas({"--size", "16x8", path}).exitStatus, 0);
    const std::vector<uint8_t> old = readBytes(path);
    // Blocks of 512 bytes: 8 blocks are far less than the 6 MiB of the default atlas. With the
    // signal ignored the write itself fails, as on a full disk.
    const RunResult run =
        runCommand({"/bin/sh", "-c", "trap \"\" XFSZ; ulimit -f 8; exec \"$0\" \"$@\"",
                    MAKE_ATLAS_PATH, path});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.standardError, "make_atlas: cannot write " + path + ": File too large\n");
    EXPECT_EQ(readBytes(path), old);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"atlas.bmp"});
}

// The temporary file takes a short name of its own, so an output name of the longest length a
// folder entry may have still works.
TEST(MakeAtlasFile, LongestNameIsWrittenAndReplaced) {
    const std::string folder = freshFolder("longName") + "/";
    for (const std::size_t length : {250u, 255u}) {
        const std::string name = std::string(length - 4, 'a') + ".bmp";
        for (int round = 0; round < 2; ++round) {
            const RunResult run = runMakeAtlas({"--size", "4x2", folder + name});
            EXPECT_EQ(run.exitStatus, 0) << length << ": " << run.standardError;
            EXPECT_EQ(namesIn(folder), std::vector<std::string>{name});
        }
        expectBottomUp24BitFile(folder + name, 4, 2);
        std::remove((folder + name).c_str());
    }
}

}  // namespace

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool underAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool underAddressSanitizer = true;
#else
constexpr bool underAddressSanitizer = false;
#endif
#else
constexpr bool underAddressSanitizer = false;
#endif

// The largest atlas does not fit under a small address limit: make_atlas says so in one line and
// writes nothing, instead of ending on an exception nobody catches.
// The line names the file, what was being made and its size: the drawn atlas, or the BMP bytes
// once the drawing fitted.
TEST(MakeAtlasMemory, TooLittleIsOneLineNamingWhatAndHowMuch) {
    if (underAddressSanitizer) {
        GTEST_SKIP() << "the sanitizer's shadow memory needs more address space than the limit";
    }
    const std::string path = scratchPath("huge.bmp");
    const struct {
        const char* kib;
        const char* size;
        const char* making;
    } cases[] = {{"120000", "8192x8192", "the 8192x8192 atlas (192 MiB)"},
                 {"262144", "8192x4096", "the 8192x4096 atlas's BMP bytes (96 MiB)"}};
    for (const auto& c : cases) {
        const RunResult run =
            runCommand({"/bin/sh", "-c", std::string("ulimit -v ") + c.kib + "; exec \"$0\" \"$@\"",
                        MAKE_ATLAS_PATH, "--size", c.size, path});
        EXPECT_EQ(run.exitStatus, 1) << c.size;
        EXPECT_EQ(run.standardError, "make_atlas: cannot write " + path +
                                         ": not enough memory for " + c.making + "\n");
        EXPECT_FALSE(fileExists(path)) << c.size;
    }
}

}  // namespace
