// make_atlas's output under what a real machine does to it: formats chosen by the name, signals,
// a file size limit, targets that are no file, a target that changes while the atlas is drawn,
// modes, owners and hard links. Each runs the program itself.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include <polyorb/bmp_writer.h>
#include "atlas_test_support.h"
#include "scratch_folder.h"
#include "spawned_process.h"

using namespace atlastest;
using polyorbtest::ProcessEnd;
using polyorbtest::runShell;
using polyorbtest::SpawnedProcess;

namespace {

// A size whose drawing takes seconds, so that a signal or a change lands in the middle of it.
const char slowSize[] = "8192x4096";
// Long enough for the program to be well into the drawing, far from its end.
constexpr std::chrono::milliseconds intoTheWork{300};

std::string quoted(const std::string& word) {
    return "'" + word + "'";
}

// The mean difference per channel between two pictures of one size.
double meanDifference(const Picture& a, const Picture& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) {
        sum += std::abs(a.rgb[i] - b.rgb[i]);
    }
    return sum / static_cast<double>(a.rgb.size());
}

struct FormatCase {
    const char* name;
    const char* file;
    std::vector<std::string> options;
    std::vector<uint8_t> signature;
    // From the drawn atlas, whose thin coloured lines JPEG's halved colour resolution blurs; 0
    // for the lossless formats.
    double largestMeanDifference;
};

void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << c.name;
}

class MakeAtlasFormat : public testing::TestWithParam<FormatCase> {};

// The extension, in any case, chooses the format; stb_image reads back the drawn atlas.
TEST_P(MakeAtlasFormat, IsTheOneTheNameSays) {
    const FormatCase& c = GetParam();
    const std::string folder = freshFolder(std::string("format_") + c.name);
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"--size", "512x256", folder + "/" + c.file});
    const RunResult run = runMakeAtlas(arguments);
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(run.standardError, "");
    const std::vector<uint8_t> bytes = readBytes(folder + "/" + c.file);
    ASSERT_GE(bytes.size(), c.signature.size());
    EXPECT_TRUE(std::equal(c.signature.begin(), c.signature.end(), bytes.begin()));
    const Picture written = decodeWithStb(folder + "/" + c.file);
    const Picture& drawn = atlasPicture("512x256");
    ASSERT_EQ(written.width, 512);
    ASSERT_EQ(written.height, 256);
    if (c.largestMeanDifference == 0) {
        EXPECT_EQ(written.rgb, drawn.rgb);
    } else {
        const double difference = meanDifference(written, drawn);
        EXPECT_LE(difference, c.largestMeanDifference);
        EXPECT_GT(difference, 0.0) << "a JPEG is never exact on this drawing";
    }
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{c.file});
}

const std::vector<uint8_t> bmpStart = {'B', 'M'};
const std::vector<uint8_t> pngStart = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
const std::vector<uint8_t> jpegStart = {0xFF, 0xD8, 0xFF};

INSTANTIATE_TEST_SUITE_P(
    Names, MakeAtlasFormat,
    testing::Values(FormatCase{"bmp", "out.bmp", {}, bmpStart, 0},
                    FormatCase{"bmpUpper", "OUT.BMP", {}, bmpStart, 0},
                    FormatCase{"png", "out.png", {}, pngStart, 0},
                    FormatCase{"pngMixed", "out.Png", {}, pngStart, 0},
                    FormatCase{"jpg", "out.jpg", {}, jpegStart, 6},
                    FormatCase{"jpegUpper", "OUT.JPEG", {}, jpegStart, 6},
                    FormatCase{"jpegQuality", "out.jpg", {"--jpeg", "100"}, jpegStart, 4.5}),
    [](const testing::TestParamInfo<FormatCase>& c) { return std::string(c.param.name); });

TEST(MakeAtlasFormat, JpegQualityChangesTheFile) {
    const std::string folder = freshFolder("jpegQuality");
    ASSERT_EQ(runMakeAtlas({"--jpeg", "10", "--size", "512x256", folder + "/low.jpg"}).exitStatus,
              0);
    ASSERT_EQ(runMakeAtlas({"--jpeg", "95", "--size", "512x256", folder + "/high.jpg"}).exitStatus,
              0);
    EXPECT_LT(readBytes(folder + "/low.jpg").size() * 2, readBytes(folder + "/high.jpg").size());
}

struct EarlyRefusalCase {
    const char* name;
    std::vector<std::string> arguments;  // "DIR" stands for the test's folder
    std::string message;                 // the first line, after "make_atlas: "
    int status;
};

void PrintTo(const EarlyRefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class MakeAtlasEarlyRefusal : public testing::TestWithParam<EarlyRefusalCase> {};

// Refused before any work: the picture given to --from is missing, so a refusal that came after
// reading it would name the picture instead.
TEST_P(MakeAtlasEarlyRefusal, NamesTheOutputNotThePicture) {
    const EarlyRefusalCase& c = GetParam();
    const std::string folder = freshFolder(std::string("early_") + c.name);
    std::vector<std::string> arguments = c.arguments;
    std::string message = c.message;
    for (std::size_t at; (at = message.find("DIR")) != std::string::npos;) {
        message.replace(at, 3, folder);
    }
    for (std::string& argument : arguments) {
        if (argument.rfind("DIR", 0) == 0) {
            argument = folder + argument.substr(3);
        }
    }
    const RunResult run = runMakeAtlas(arguments);
    EXPECT_EQ(run.exitStatus, c.status);
    EXPECT_EQ(run.standardError.substr(0, run.standardError.find('\n')), "make_atlas: " + message);
    EXPECT_TRUE(namesIn(folder).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, MakeAtlasEarlyRefusal,
    testing::Values(
        EarlyRefusalCase{"unknownExtension",
                         {"--from", "DIR/missing.jpg", "DIR/out.xyz"},
                         "OUTPUT \"DIR/out.xyz\" has no extension of a picture format; it takes "
                         ".bmp, .png, .jpg or .jpeg (or .orbtiles for a tile pyramid)",
                         2},
        EarlyRefusalCase{"noExtension",
                         {"--from", "DIR/missing.jpg", "DIR/atlas"},
                         "OUTPUT \"DIR/atlas\" has no extension of a picture format; it takes "
                         ".bmp, .png, .jpg or .jpeg (or .orbtiles for a tile pyramid)",
                         2},
        EarlyRefusalCase{"jpegForPng",
                         {"--jpeg", "80", "DIR/out.png"},
                         "--jpeg is for a JPEG OUTPUT (.jpg or .jpeg), not \"DIR/out.png\"",
                         2},
        EarlyRefusalCase{"missingFolder",
                         {"--size", slowSize, "--from", "DIR/missing.jpg", "DIR/nodir/big.bmp"},
                         "cannot create a file in folder DIR/nodir: No such file or directory",
                         1},
        EarlyRefusalCase{"folderIsAFile",
                         {"--from", "DIR/missing.jpg", "/dev/null/big.bmp"},
                         "cannot create a file in folder /dev/null: Not a directory",
                         1}),
    [](const testing::TestParamInfo<EarlyRefusalCase>& c) { return std::string(c.param.name); });

class MakeAtlasSignal : public testing::TestWithParam<int> {};

// True once the process has a file open in folder other than path: its temporary, named or not.
bool holdsATemporary(pid_t pid, const std::string& folder, const std::string& path) {
    std::error_code ignored;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), ignored).string();
        if (target.rfind(folder + "/", 0) == 0 && target != path) {
            return true;
        }
    }
    return false;
}

// A signal while the program holds its temporary file: it ends by that signal (a shell shows
// 128 + its number), with the earlier atlas whole and nothing beside it. The temporary has no
// name, so even SIGKILL leaves nothing.
TEST_P(MakeAtlasSignal, LeavesTheEarlierAtlasAndNothingElse) {
    const int number = GetParam();
    const std::string folder = freshFolder("signal" + std::to_string(number));
    const std::string path = folder + "/big.bmp";
    ASSERT_EQ(runMakeAtlas({"--size", "16x8", path}).exitStatus, 0);
    const std::vector<uint8_t> before = readBytes(path);
    SpawnedProcess process;
    ASSERT_TRUE(process.start({MAKE_ATLAS_PATH, "--size", slowSize, path}));
    const auto started = std::chrono::steady_clock::now();
    while (!holdsATemporary(process.pid(), folder, path) &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(60)) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    process.sendSignal(number);
    const ProcessEnd end = process.wait();
    EXPECT_TRUE(end.signalled) << "exit status " << end.exitStatus << ": " << end.standardError;
    EXPECT_EQ(end.signal, number);
    EXPECT_EQ(readBytes(path), before);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"big.bmp"});
    if (number == SIGKILL) {
        return;
    }
    // Signalled in the foreground (a background job would start with SIGINT ignored), as seen
    // by the shell that ran it.
    // The paths hold no blank or quote.
    const std::string inner = "(sleep 0.3; kill -" + std::to_string(number) + " $$) & exec " +
                              MAKE_ATLAS_PATH + " --size " + slowSize + " " + path;
    const ProcessEnd shell = runShell("sh -c " + quoted(inner) + "; echo $?");
    EXPECT_EQ(shell.standardOutput, std::to_string(128 + number) + "\n");
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"big.bmp"});
}

INSTANTIATE_TEST_SUITE_P(Signals, MakeAtlasSignal,
                         testing::Values(SIGINT, SIGTERM, SIGHUP, SIGKILL),
                         [](const testing::TestParamInfo<int>& c) {
                             return std::string(sigabbrev_np(c.param));
                         });

// A hangup the program was started ignoring, as under nohup, stays ignored: the atlas is written.
TEST(MakeAtlasSignalIgnored, StaysIgnored) {
    const std::string folder = freshFolder("nohup");
    const std::string inner = std::string("trap '' HUP; (sleep 0.3; kill -HUP $$) & exec ") +
                              MAKE_ATLAS_PATH + " --size " + slowSize + " " + folder + "/big.bmp";
    const ProcessEnd end = runShell(inner);
    EXPECT_FALSE(end.signalled) << "ended by signal " << end.signal;
    EXPECT_EQ(end.exitStatus, 0) << end.standardError;
    EXPECT_EQ(decodeWithStb(folder + "/big.bmp").width, 8192);
}

// Past the file size limit the write fails with the system's reason, as on a full disk, instead
// of the process ending on SIGXFSZ.
TEST(MakeAtlasLimit, FileSizeLimitIsOneLine) {
    const std::string folder = freshFolder("fileSizeLimit");
    const ProcessEnd end =
        runShell(std::string("ulimit -f 50; exec '") + MAKE_ATLAS_PATH + "' out.bmp", folder);
    EXPECT_FALSE(end.signalled) << "ended by signal " << end.signal;
    EXPECT_EQ(end.exitStatus, 1);
    EXPECT_EQ(end.standardError, "make_atlas: cannot write out.bmp: File too large\n");
    EXPECT_TRUE(namesIn(folder).empty());
}

struct ThroughCase {
    const char* name;
    std::string command;  // M stands for make_atlas; the atlas must end up in o.bmp
};

void PrintTo(const ThroughCase& c, std::ostream* out) {
    *out << c.name;
}

class MakeAtlasWritesThrough : public testing::TestWithParam<ThroughCase> {};

// A target that reaches a descriptor, a pipe or a link is written through: the links stay links
// (root could rename over /dev/stdout itself) and the file behind them gets the atlas.
TEST_P(MakeAtlasWritesThrough, LeavesTheLinksAndFillsTheFileBehind) {
    const std::string folder = freshFolder(std::string("through_") + GetParam().name);
    std::filesystem::create_symlink("/dev/stdout", folder + "/stdout.bmp");
    std::filesystem::create_symlink("o.bmp", folder + "/link.bmp");
    ASSERT_TRUE(polyorb::writeFile(folder + "/o.bmp", {'B', 'M'}));
    std::string command = GetParam().command;
    command.replace(command.find('M'), 1, quoted(MAKE_ATLAS_PATH) + " --size 64x32");
    ASSERT_TRUE(std::filesystem::is_symlink("/dev/stdout")) << "this machine's /dev/stdout";
    const ProcessEnd end = runShell(command, folder);
    EXPECT_EQ(end.exitStatus, 0) << end.standardError;
    EXPECT_EQ(end.standardError, "");
    if (!std::filesystem::is_symlink("/dev/stdout")) {
        // Put back for the rest of the machine, which a fault here took it from.
        std::filesystem::remove("/dev/stdout");
        std::filesystem::create_symlink("/proc/self/fd/1", "/dev/stdout");
        ADD_FAILURE() << "/dev/stdout was replaced";
    }
    EXPECT_TRUE(std::filesystem::is_symlink(folder + "/stdout.bmp"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder + "/link.bmp"));
    const Picture written = decodeWithStb(folder + "/o.bmp");
    EXPECT_EQ(written.rgb, atlasPicture("64x32").rgb);
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"link.bmp", "o.bmp", "stdout.bmp"}));
}

INSTANTIATE_TEST_SUITE_P(
    Targets, MakeAtlasWritesThrough,
    testing::Values(ThroughCase{"devStdout", "exec M /dev/stdout > o.bmp"},
                    ThroughCase{"procSelfFd", "exec M /proc/self/fd/1 > o.bmp"},
                    ThroughCase{"devFd3", "exec M /dev/fd/3 3> o.bmp"},
                    ThroughCase{"pipe", "M /dev/stdout | cat > o.bmp"},
                    ThroughCase{"linkToStdout", "exec M stdout.bmp > o.bmp"},
                    ThroughCase{"linkToFile", "exec M link.bmp"}),
    [](const testing::TestParamInfo<ThroughCase>& c) { return std::string(c.param.name); });

// Run as another user, an existing target that cannot be read cannot be told an earlier atlas:
// the refusal says why, with the system's reason.
TEST(MakeAtlasExistingTarget, UnreadableIsRefusedWithTheRealReason) {
    polyorbtest::ScratchFolder scratch("polyorb_unreadable");
    ASSERT_FALSE(scratch.path().empty());
    const std::string path = scratch.file("out.bmp");
    ASSERT_TRUE(polyorb::writeFile(path, {'B', 'M', 0, 0}));
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    // Root reads whatever the mode: then the program runs as nobody, in a folder nobody may use.
    const bool root = geteuid() == 0;
    ASSERT_EQ(chmod(scratch.path().c_str(), root ? 0777 : 0700), 0);
    const std::string as = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    const ProcessEnd end = runShell(as + quoted(MAKE_ATLAS_PATH) + " --size 8x4 " + quoted(path));
    EXPECT_EQ(end.exitStatus, 2);
    EXPECT_EQ(end.standardError, "make_atlas: cannot read " + path +
                                     " to tell whether it is an earlier atlas: Permission denied; "
                                     "not replaced (--force replaces it)\n");
    chmod(path.c_str(), 0600);
    EXPECT_EQ(readBytes(path), (std::vector<uint8_t>{'B', 'M', 0, 0}));
    const ProcessEnd forced =
        runShell(as + quoted(MAKE_ATLAS_PATH) + " --force --size 8x4 " + quoted(path));
    chmod(path.c_str(), 0600);
    EXPECT_EQ(forced.exitStatus, 0) << forced.standardError;
    EXPECT_EQ(decodeWithStb(path).width, 8);
}

// What appears at the target or takes its content while the atlas is drawn is not the
// program's to replace: it is kept, and the run fails saying so.
TEST(MakeAtlasExistingTarget, AFileThatChangesMeanwhileIsKept) {
    const std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'};
    const std::string folder = freshFolder("changedMeanwhile");
    const std::string earlier = folder + "/earlier.bmp";
    const std::string fresh = folder + "/fresh.bmp";
    ASSERT_EQ(runMakeAtlas({"--size", "16x8", earlier}).exitStatus, 0);
    SpawnedProcess overwritten;
    SpawnedProcess appeared;
    ASSERT_TRUE(overwritten.start({MAKE_ATLAS_PATH, "--size", slowSize, earlier}));
    ASSERT_TRUE(appeared.start({MAKE_ATLAS_PATH, "--size", slowSize, fresh}));
    std::this_thread::sleep_for(intoTheWork);
    // Copied over in place, as cp does: the same file, other bytes.
    ASSERT_TRUE(polyorb::writeFile(earlier, jpeg));
    ASSERT_TRUE(polyorb::writeFile(fresh, jpeg));
    const ProcessEnd first = overwritten.wait();
    const ProcessEnd second = appeared.wait();
    EXPECT_EQ(first.exitStatus, 1);
    EXPECT_EQ(first.standardError, "make_atlas: " + earlier +
                                       " is there and is not a BMP file; not replaced (meant "
                                       "--from " +
                                       earlier + "? --force replaces it)\n");
    EXPECT_EQ(second.exitStatus, 1);
    EXPECT_EQ(second.standardError, "make_atlas: " + fresh + " appeared meanwhile; it is kept\n");
    EXPECT_EQ(readBytes(earlier), jpeg);
    EXPECT_EQ(readBytes(fresh), jpeg);
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"earlier.bmp", "fresh.bmp"}));
}

class MakeAtlasReplacedMode : public testing::TestWithParam<mode_t> {};

// A replaced atlas keeps its mode, and under root its owner and group, as an editor keeps them.
TEST_P(MakeAtlasReplacedMode, IsKept) {
    const std::string folder = freshFolder("mode" + std::to_string(GetParam()));
    const std::string path = folder + "/atlas.bmp";
    ASSERT_EQ(runMakeAtlas({"--size", "16x8", path}).exitStatus, 0);
    ASSERT_EQ(chmod(path.c_str(), GetParam()), 0);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    }
    const RunResult run = runMakeAtlas({"--size", "8x4", path});
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(decodeWithStb(path).width, 8);
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, GetParam());
    if (root) {
        EXPECT_EQ(status.st_uid, 65534u);
        EXPECT_EQ(status.st_gid, 65534u);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, MakeAtlasReplacedMode, testing::Values(0600, 0640, 0604, 0755),
                         [](const testing::TestParamInfo<mode_t>& c) {
                             char octal[8];
                             std::snprintf(octal, sizeof octal, "%o", c.param);
                             return std::string("mode") + octal;
                         });

// A new file under one name of a file with two would part them: refused, and with --force only
// this name gets the new atlas while the other keeps the old one.
TEST(MakeAtlasExistingTarget, HardLinksAreNotPartedUnasked) {
    const std::string folder = freshFolder("hardLinks");
    const std::string path = folder + "/atlas.bmp";
    const std::string other = folder + "/other.bmp";
    ASSERT_EQ(runMakeAtlas({"--size", "16x8", path}).exitStatus, 0);
    std::filesystem::create_hard_link(path, other);
    const std::vector<uint8_t> before = readBytes(path);
    const RunResult refused = runMakeAtlas({"--size", "8x4", path});
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_EQ(refused.standardError,
              "make_atlas: " + path +
                  " has 2 hard links; a new file would part this name from the others, so it is "
                  "not replaced (--force replaces this name alone)\n");
    EXPECT_EQ(readBytes(path), before);
    const RunResult forced = runMakeAtlas({"--force", "--size", "8x4", path});
    ASSERT_EQ(forced.exitStatus, 0) << forced.standardError;
    EXPECT_EQ(decodeWithStb(path).width, 8);
    EXPECT_EQ(readBytes(other), before);
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"atlas.bmp", "other.bmp"}));
}

// Runs make_atlas with its standard error on a terminal; returns what the terminal got.
std::string runOnTerminal(const std::vector<std::string>& arguments, int& status) {
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        std::vector<char*> words{const_cast<char*>(MAKE_ATLAS_PATH)};
        for (const std::string& argument : arguments) {
            words.push_back(const_cast<char*>(argument.c_str()));
        }
        words.push_back(nullptr);
        execv(words[0], words.data());
        _exit(127);
    }
    std::string text;
    char buffer[4096];
    for (ssize_t count; (count = read(terminal, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(count));
    }
    close(terminal);
    waitpid(pid, &status, 0);
    return text;
}

// Work of seconds shows its steps and their share on a terminal, and ends with the line
// cleared; the same run with standard error in a file prints nothing there.
TEST(MakeAtlasProgress, ShownOnATerminalOnly) {
    const std::string folder = freshFolder("progress");
    int status = -1;
    const std::string shown = runOnTerminal({"--size", slowSize, folder + "/big.png"}, status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
    EXPECT_NE(shown.find("\rmake_atlas: drawing the 8192x4096 atlas ("), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("\rmake_atlas: encoding " + folder + "/big.png as PNG: "),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("%"), std::string::npos) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K") << shown;
    const RunResult quiet = runMakeAtlas({"--size", slowSize, folder + "/big.png"});
    EXPECT_EQ(quiet.exitStatus, 0);
    EXPECT_EQ(quiet.standardError, "");
}

}  // namespace
