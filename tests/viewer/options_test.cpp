// The viewer's command line as a user types it: what it prints, how it ends and whether a window
// opens, for good and bad calls; and how the scripts that start it in its build folder hand on a
// relative atlas path.
#include <gtest/gtest.h>
#include <polyorb/version.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cout_capture.h"
#include "polyorb/polyorb.h"
#include "scratch_folder.h"
#include "viewer_app.h"
#include "x_server.h"

namespace {

// The statistics block the mesh prints for a level and style, as the viewer's first lines.
std::string statisticsOf(int level, bool smooth) {
    const Polyorb mesh(1.0f, level, smooth);
    const polyorbtest::CoutCapture capture;
    mesh.printStats();
    return capture.text();
}

using polyorbtest::ScratchFolder;

// A call that is answered without a window: the process ends by itself.
struct AnswerCase {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    enum { usageOnStdout, versionOnStdout, usageOnStderr } answer;
    std::string reason = "";  // a refusal's line on standard error, after "polyorb: "
};

// The case's name in test listings, not its bytes.
void PrintTo(const AnswerCase& c, std::ostream* out) {
    *out << c.name;
}

// A call refused: status 2, the usage and the reason on standard error.
AnswerCase refused(const char* name, std::vector<std::string> arguments, std::string reason) {
    return {name, std::move(arguments), 2, AnswerCase::usageOnStderr, std::move(reason)};
}

// The refusal of a level, shown as the line shows it.
std::string badLevel(const std::string& shown) {
    return "bad value \"" + shown + "\" for --level: it takes a whole number from 1 to 20";
}

// The refusal of an option the viewer does not take, which lists those it takes.
std::string unknownOption(const std::string& option) {
    return "unknown option \"" + option +
           "\"; the options are --atlas, --from, --level, --smooth, --geojson, --tiles, "
           "--texture-memory, --help, --version, -display, -geometry, -iconic, -direct, "
           "-indirect, -gldebug, -sync";
}

class ViewerAnswer : public testing::TestWithParam<AnswerCase> {};

// The usage as --help prints it, the reference for every other call.
std::string helpText() {
    gui::ChildProcess process;
    if (!process.start({POLYORB_PATH, "--help"}, "", true) || !process.waitForExit()) {
        return "";
    }
    return process.output();
}

TEST_P(ViewerAnswer, EndsAtOnceWithTheAnswerAndNoWindow) {
    const AnswerCase& c = GetParam();
    ASSERT_NE(gui::sharedXServer(false), nullptr);
    const std::string usage = helpText();
    const std::string usageLine =
        "usage: polyorb [GLUT options] [--atlas FILE | --from PICTURE | --tiles FILE "
        "[--texture-memory MB]]\n";
    ASSERT_EQ(usage.rfind(usageLine, 0), 0u) << usage;

    std::vector<std::string> command = {POLYORB_PATH};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    gui::ChildProcess process;
    ASSERT_TRUE(process.start(command, "", true));
    // A viewer that opened its window would run until ESC.
    ASSERT_TRUE(process.waitForExit()) << "still running: it opened a window";
    ASSERT_TRUE(process.exitedNormally()) << process.describeEnd();
    EXPECT_EQ(process.exitCode(), c.exitCode);
    switch (c.answer) {
        case AnswerCase::usageOnStdout:
            EXPECT_EQ(process.output(), usage);
            EXPECT_EQ(process.errorOutput(), "");
            break;
        case AnswerCase::versionOnStdout:
            EXPECT_EQ(process.output(), std::string("polyorb ") + polyorb::version + "\n");
            EXPECT_EQ(process.errorOutput(), "");
            break;
        case AnswerCase::usageOnStderr:
            // Not even the statistics block: the call is refused before anything starts, with
            // the reason and the usage line, not the whole help.
            EXPECT_EQ(process.output(), "");
            EXPECT_EQ(process.errorOutput(),
                      std::string("polyorb: ") + c.reason + "\n" + usageLine);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ViewerAnswer,
    testing::Values(
        AnswerCase{"help", {"--help"}, 0, AnswerCase::usageOnStdout},
        AnswerCase{"shortHelp", {"-h"}, 0, AnswerCase::usageOnStdout},
        AnswerCase{
            "shortHelpAmongGlutOptions", {"-iconic", "-h", "-sync"}, 0, AnswerCase::usageOnStdout},
        AnswerCase{"helpAfterOptions",
                   {"--level", "5", "--smooth", "--help"},
                   0,
                   AnswerCase::usageOnStdout},
        AnswerCase{"helpAfterGlutOption",
                   {"-geometry", "300x300", "--help"},
                   0,
                   AnswerCase::usageOnStdout},
        AnswerCase{"version", {"--version"}, 0, AnswerCase::versionOnStdout},
        AnswerCase{"versionBeforeHelp", {"--version", "--help"}, 0, AnswerCase::versionOnStdout},
        refused("unknownOption", {"--colour"}, unknownOption("--colour")),
        // The answers win wherever they stand, whatever else is wrong.
        AnswerCase{"helpAfterUnknown", {"--colour", "--help"}, 0, AnswerCase::usageOnStdout},
        AnswerCase{"helpAfterBadValue", {"--level", "0", "-h"}, 0, AnswerCase::usageOnStdout},
        AnswerCase{
            "versionAfterPicture", {"earth.jpg", "--version"}, 0, AnswerCase::versionOnStdout},
        refused("helpAsAValueIsNoAnswer", {"--level", "--help"}, badLevel("--help")),
        // What neither the viewer nor GLUT takes is refused before GLUT starts.
        refused("picture", {"earth.jpg"},
                "\"earth.jpg\" is not an option; a picture is given as --from earth.jpg (an "
                "equirectangular map) or --atlas earth.jpg (an atlas)"),
        refused("word", {"-sync", "foo"},
                "\"foo\" is not an option; a picture is given as --from foo (an "
                "equirectangular map) or --atlas foo (an atlas)"),
        refused("singleDashUnknown", {"-x"}, unknownOption("-x")),
        refused("glutValueMissing", {"--smooth", "-geometry"},
                "-geometry needs a value: WIDTHxHEIGHT+X+Y (GLUT's option)"),
        refused("glutOptionTwice", {"-iconic", "-iconic"}, "-iconic is given twice; give it once"),
        // Every GLUT option is taken, with its value: the refusal is the level's.
        refused("everyGlutOptionTaken",
                {"-display", ":99", "-geometry", "1x1", "-iconic", "-direct", "-indirect",
                 "-gldebug", "-sync", "--level", "0"},
                badLevel("0")),
        refused("levelTwice", {"--level", "9", "--level", "02"},
                "--level is given twice; give it once"),
        refused("controlCharacterShownEscaped", {"--level", "5\n\x7f"}, badLevel("5\\n\\x7f")),
        refused("unicodeLineBreaksShownEscaped", {"--level", "5\xe2\x80\xa8\xc2\x85\xff"},
                badLevel("5\\u2028\\u0085\\xff")),
        refused("optionWithEquals", {"--level=5"}, unknownOption("--level=5")),
        refused("capitalised", {"--Level", "5"}, unknownOption("--Level")),
        refused("levelMissing", {"--level"}, "--level needs a value: a whole number from 1 to 20"),
        refused("levelEmpty", {"--level", ""}, badLevel("")),
        refused("levelZero", {"--level", "0"}, badLevel("0")),
        refused("levelTwentyOne", {"--level", "21"}, badLevel("21")),
        refused("levelNegative", {"--level", "-3"}, badLevel("-3")),
        refused("levelPlus", {"--level", "+3"}, badLevel("+3")),
        refused("levelTrailingText", {"--level", "5x"}, badLevel("5x")),
        refused("levelHuge", {"--level", "99999999999999999999"}, badLevel("99999999999999999999")),
        refused("levelNotANumber", {"--level", "five"}, badLevel("five")),
        refused("atlasMissing", {"--atlas"}, "--atlas needs a value: a file name"),
        refused("atlasEmpty", {"--atlas", ""}, "bad value \"\" for --atlas: it takes a file name"),
        refused("fromMissing", {"--smooth", "--from"}, "--from needs a value: a file name"),
        refused("atlasAndFrom", {"--atlas", "a.bmp", "--from", "earth.jpg"},
                "--atlas a.bmp and --from earth.jpg both give the atlas; give one of them"),
        refused("tilesAndAtlas", {"--tiles", "earth.orbtiles", "--atlas", "a.bmp"},
                "--atlas a.bmp and --tiles earth.orbtiles both give the texture; give one of "
                "them"),
        refused("tilesAndFrom", {"--from", "earth.jpg", "--tiles", "earth.orbtiles"},
                "--from earth.jpg and --tiles earth.orbtiles both give the texture; give one of "
                "them"),
        refused("tilesMissing", {"--tiles"}, "--tiles needs a value: a file name"),
        refused("textureMemoryWithoutTiles", {"--texture-memory", "64"},
                "--texture-memory 64 budgets the tiles' textures; it needs --tiles FILE"),
        refused("textureMemoryTooSmall", {"--tiles", "earth.orbtiles", "--texture-memory", "15"},
                "bad value \"15\" for --texture-memory: it takes a whole number of megabytes "
                "from 16 to 65536"),
        refused("textureMemoryTooLarge", {"--tiles", "earth.orbtiles", "--texture-memory", "65537"},
                "bad value \"65537\" for --texture-memory: it takes a whole number of megabytes "
                "from 16 to 65536"),
        refused("smoothWithValue", {"--smooth=yes"}, unknownOption("--smooth=yes")),
        refused("badAfterGoodAndGlut", {"-geometry", "300x300", "--level", "4", "--levels"},
                unknownOption("--levels"))),
    [](const testing::TestParamInfo<AnswerCase>& param) { return std::string(param.param.name); });

// A call that opens the window: the statistics block of the chosen mesh, then the first resize.
struct WindowCase {
    const char* name;
    std::vector<std::string> arguments;
    int level;
    bool smooth;
    const char*
        atlas;  // the file the viewer says it could not read; nullptr: the template's search
};

// The viewer the tests start has no atlas in its folder nor in the share/polyorb folder beside
// its bin folder: the line names the three places it looked.
std::string noAtlasAnywhere() {
    const std::filesystem::path bin = std::filesystem::path(POLYORB_PATH).parent_path();
    return "polyorb: no texture: icosahedron_template3b.bmp is in none of the working folder, " +
           bin.string() + " and " + (bin.parent_path() / "share/polyorb").string() +
           " (--atlas FILE gives another)\n";
}

// The case's name in test listings, not its bytes.
void PrintTo(const WindowCase& c, std::ostream* out) {
    *out << c.name;
}

class ViewerWindow : public testing::TestWithParam<WindowCase> {};

TEST_P(ViewerWindow, OpensWithTheChosenMesh) {
    const WindowCase& c = GetParam();
    gui::XServer* server = gui::sharedXServer(false);
    ASSERT_NE(server, nullptr);
    ScratchFolder folder;
    ASSERT_FALSE(folder.path().empty());
    std::vector<std::string> command = {POLYORB_PATH};
    for (const std::string& argument : c.arguments) {
        command.push_back(argument == "DISPLAY" ? server->displayName() : argument);
    }
    gui::ViewerApp viewer(*server);
    ASSERT_TRUE(viewer.start(command, folder.path(), POLYORB_PATH));
    ASSERT_TRUE(viewer.waitForOutputLines(11));
    ASSERT_TRUE(viewer.pressKey("Escape"));
    ASSERT_TRUE(viewer.process().waitForExit());
    EXPECT_TRUE(viewer.process().exitedNormally() && viewer.process().exitCode() == 0)
        << viewer.process().describeEnd();
    const std::string& output = viewer.process().output();
    const std::string statistics = statisticsOf(c.level, c.smooth);
    EXPECT_EQ(output.substr(0, statistics.size()), statistics);
    EXPECT_EQ(output.substr(statistics.size(), 26), "window resized: 500 x 500\n");
    EXPECT_EQ(viewer.process().errorOutput(), c.atlas != nullptr
                                                  ? std::string("polyorb: no texture from ") +
                                                        c.atlas + ": No such file or directory\n"
                                                  : noAtlasAnywhere());
}

// The folder is empty and so is the viewer's, so every run reports the atlas it could not read: the
// one given, or the last place the viewer looked.
INSTANTIATE_TEST_SUITE_P(
    Calls, ViewerWindow,
    testing::Values(
        WindowCase{"none", {}, 3, false, nullptr},
        WindowCase{"level", {"--level", "7"}, 7, false, nullptr},
        WindowCase{"levelOne", {"--level", "1"}, 1, false, nullptr},
        WindowCase{"smooth", {"--smooth"}, 3, true, nullptr},
        WindowCase{"smoothLevelTwenty", {"--smooth", "--level", "20"}, 20, true, nullptr},
        WindowCase{"levelWithZero", {"--level", "02"}, 2, false, nullptr},
        WindowCase{"glutOptionsAround",
                   {"-geometry", "300x200+5+5", "--level", "5", "-sync", "--smooth"},
                   5,
                   true,
                   nullptr},
        WindowCase{"atlas", {"--atlas", "elsewhere/earth.bmp"}, 3, false, "elsewhere/earth.bmp"},
        // A value is taken as it is: these are file names, and the mesh stays flat.
        WindowCase{"atlasStartingWithDashes", {"--atlas", "--smooth"}, 3, false, "--smooth"},
        WindowCase{"fromStartingWithADash", {"--from", "-h", "--level", "4"}, 4, false, "-h"},
        WindowCase{"glutDisplay", {"-display", "DISPLAY", "-sync"}, 3, false, nullptr}),
    [](const testing::TestParamInfo<WindowCase>& param) { return std::string(param.param.name); });

// run.sh and screenshot.sh start the viewer in its build folder; a relative --atlas path given
// to them is made absolute from the folder they were started in, nothing else is touched.
struct ScriptCase {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> expected;  // "HERE/" stands for the calling folder
};

// The case's name in test listings, not its bytes.
void PrintTo(const ScriptCase& c, std::ostream* out) {
    *out << c.name;
}

class ViewerScriptArguments : public testing::TestWithParam<ScriptCase> {};

TEST_P(ViewerScriptArguments, RelativeAtlasPathIsTakenFromTheCaller) {
    const ScriptCase& c = GetParam();
    ScratchFolder folder;
    ASSERT_FALSE(folder.path().empty());
    std::vector<std::string> command = {
        "bash", "-c",
        "set -euo pipefail; source \"$0\"; absolute_viewer_args \"$@\"; "
        "[ ${#viewer_args[@]} -eq 0 ] || printf '%s\\n' \"${viewer_args[@]}\"",
        PROJECT_ROOT "/tools/viewer-args.sh"};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    gui::ChildProcess process;
    ASSERT_TRUE(process.start(command, folder.path(), true));
    ASSERT_TRUE(process.waitForExit());
    ASSERT_EQ(process.exitCode(), 0) << process.errorOutput();
    std::string expected;
    const std::string here = std::filesystem::canonical(folder.path()).string() + "/";
    for (const std::string& word : c.expected) {
        expected += (word.rfind("HERE/", 0) == 0 ? here + word.substr(5) : word) + "\n";
    }
    EXPECT_EQ(process.output(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ViewerScriptArguments,
    testing::Values(
        ScriptCase{"none", {}, {}},
        ScriptCase{"relative", {"--atlas", "earth.bmp"}, {"--atlas", "HERE/earth.bmp"}},
        ScriptCase{"relativeInFolder",
                   {"--atlas", "maps/earth.bmp", "--smooth"},
                   {"--atlas", "HERE/maps/earth.bmp", "--smooth"}},
        ScriptCase{"absolute", {"--atlas", "/srv/earth.bmp"}, {"--atlas", "/srv/earth.bmp"}},
        ScriptCase{"fromRelative",
                   {"--smooth", "--from", "earth.jpg"},
                   {"--smooth", "--from", "HERE/earth.jpg"}},
        ScriptCase{"fromAbsolute", {"--from", "/srv/earth.jpg"}, {"--from", "/srv/earth.jpg"}},
        ScriptCase{"tilesRelative",
                   {"--tiles", "earth.orbtiles", "--texture-memory", "64"},
                   {"--tiles", "HERE/earth.orbtiles", "--texture-memory", "64"}},
        ScriptCase{"tilesAbsolute",
                   {"--tiles", "/srv/earth.orbtiles"},
                   {"--tiles", "/srv/earth.orbtiles"}},
        ScriptCase{"glutValuesKept",
                   {"-display", "earth.bmp", "-geometry", "10x10", "--level", "4"},
                   {"-display", "earth.bmp", "-geometry", "10x10", "--level", "4"}},
        ScriptCase{"missingValue", {"--level", "4", "--atlas"}, {"--level", "4", "--atlas"}},
        // As the viewer takes it, the value of --atlas whatever it starts with.
        ScriptCase{"optionAsValue", {"--atlas", "--help"}, {"--atlas", "HERE/--help"}},
        ScriptCase{"levelValueKept", {"--level", "-3"}, {"--level", "-3"}}),
    [](const testing::TestParamInfo<ScriptCase>& param) { return std::string(param.param.name); });

// A viewer that ends before its window shows (a bad option, say) makes screenshot.sh fail at
// once, saying so and passing on what the viewer said.
TEST(ScreenshotScript, ViewerThatEndsAtOnceIsReportedWithItsOwnWords) {
    ScratchFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string build = std::filesystem::path(BUILT_POLYORB_PATH).parent_path().parent_path();
    const std::string picture = folder.path() + "/never.png";
    gui::ChildProcess process;
    ASSERT_TRUE(process.start(
        {PROJECT_ROOT "/tools/screenshot.sh", build, picture, "--", "--level", "99"}, "", true));
    ASSERT_TRUE(process.waitForExit(std::chrono::seconds(60)));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_NE(process.errorOutput().find("the viewer window did not appear"), std::string::npos)
        << process.errorOutput();
    EXPECT_NE(process.errorOutput().find("usage: polyorb"), std::string::npos)
        << process.errorOutput();
    EXPECT_FALSE(std::filesystem::exists(picture));
}

}  // namespace

namespace {

// The project's scripts answer --help and -h with a short usage on standard output and do none
// of their work: run.sh builds nothing into the folder it is given.
struct ScriptHelpCase {
    const char* script;
    const char* option;
};

void PrintTo(const ScriptHelpCase& c, std::ostream* out) {
    *out << c.script << " " << c.option;
}

class ScriptHelp : public testing::TestWithParam<ScriptHelpCase> {};

TEST_P(ScriptHelp, PrintsAShortUsageAndDoesNothing) {
    const ScriptHelpCase& c = GetParam();
    ScratchFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string build = folder.path() + "/build";
    gui::ChildProcess process;
    ASSERT_TRUE(process.start({"env", "POLYORB_BUILD_DIR=" + build,
                               std::string(PROJECT_ROOT "/tools/") + c.script, c.option},
                              folder.path(), true));
    ASSERT_TRUE(process.waitForExit());
    EXPECT_EQ(process.exitCode(), 0) << process.errorOutput();
    EXPECT_EQ(process.errorOutput(), "");
    const std::string& output = process.output();
    EXPECT_EQ(output.rfind("usage: ", 0), 0u) << output;
    EXPECT_LE(std::count(output.begin(), output.end(), '\n'), 4) << output;
    EXPECT_FALSE(std::filesystem::exists(build)) << "it built";
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptHelp,
    testing::Values(ScriptHelpCase{"test.sh", "--help"}, ScriptHelpCase{"test.sh", "-h"},
                    ScriptHelpCase{"install-deps.sh", "--help"},
                    ScriptHelpCase{"install-deps.sh", "-h"}, ScriptHelpCase{"run.sh", "--help"},
                    ScriptHelpCase{"run.sh", "-h"}, ScriptHelpCase{"screenshot.sh", "--help"},
                    ScriptHelpCase{"check-readme.sh", "--help"},
                    ScriptHelpCase{"resampler-mutations.sh", "--help"}),
    [](const testing::TestParamInfo<ScriptHelpCase>& c) {
        std::string name = std::string(c.param.script) + c.param.option;
        for (char& letter : name) {
            letter = std::isalnum(static_cast<unsigned char>(letter)) ? letter : '_';
        }
        return name;
    });

// The usage names what the window takes: each key the viewer acts on and both drags.
TEST(ViewerHelp, NamesTheKeysAndTheDrags) {
    const std::string usage = helpText();
    for (const char* name : {"SPACE", " S ", " D ", "ESC", "left drag", "right drag"}) {
        EXPECT_NE(usage.find(name), std::string::npos) << name << " missing from\n" << usage;
    }
}

// run.sh's usage names the folder it builds, the one POLYORB_BUILD_DIR gives or by default
// build/ in the checkout, not the shell expression that chooses it.
TEST(RunScriptHelp, NamesTheFolderItBuilds) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"POLYORB_BUILD_DIR=/nowhere/b", "/nowhere/b"},
        {"POLYORB_BUILD_DIR_UNUSED=1", PROJECT_ROOT "/build"}};
    for (const auto& [environment, folder] : cases) {
        gui::ChildProcess process;
        ASSERT_TRUE(process.start(
            {"env", "-u", "POLYORB_BUILD_DIR", environment, PROJECT_ROOT "/tools/run.sh", "--help"},
            "", true));
        ASSERT_TRUE(process.waitForExit());
        const std::string& output = process.output();
        EXPECT_NE(output.find(" in " + folder + "\n"), std::string::npos) << output;
        EXPECT_NE(output.find(folder + "/viewer/polyorb --help"), std::string::npos) << output;
        EXPECT_EQ(output.find('$'), std::string::npos) << output;
    }
}

// A script given an argument it does not take says so and does nothing.
TEST(ScriptArguments, UnknownArgumentIsRefused) {
    for (const char* script : {"test.sh", "install-deps.sh", "resampler-mutations.sh"}) {
        gui::ChildProcess process;
        ASSERT_TRUE(
            process.start({std::string(PROJECT_ROOT "/tools/") + script, "--fast"}, "", true));
        ASSERT_TRUE(process.waitForExit());
        EXPECT_EQ(process.exitCode(), 2) << script;
        EXPECT_EQ(process.output(), "") << script;
        EXPECT_NE(process.errorOutput().find("\"--fast\""), std::string::npos)
            << process.errorOutput();
    }
}

// run.sh refuses an argument the viewer would refuse as no option before it installs or builds
// anything; the viewer's own options and GLUT's, with their values, pass.
TEST(ScriptArguments, RunScriptRefusesAMistypedOptionBeforeBuilding) {
    ScratchFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string build = folder.path() + "/build";
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--fast"}, {"--smooth", "earth.jpg"}, {"-geometry", "10x10", "--level", "4", "-x"}}) {
        std::vector<std::string> command = {"env", "POLYORB_BUILD_DIR=" + build,
                                            PROJECT_ROOT "/tools/run.sh"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        gui::ChildProcess process;
        ASSERT_TRUE(process.start(command, folder.path(), true));
        ASSERT_TRUE(process.waitForExit());
        EXPECT_EQ(process.exitCode(), 2) << arguments.back();
        EXPECT_EQ(process.output(), "");
        EXPECT_EQ(process.errorOutput(), "run.sh: \"" + arguments.back() +
                                             "\" is not an option of the viewer (tools/run.sh "
                                             "--help)\n");
        EXPECT_FALSE(std::filesystem::exists(build)) << "it built";
    }
    gui::ChildProcess process;
    ASSERT_TRUE(process.start({"bash",
                               "-c",
                               "source \"$0\"; unknown_viewer_argument \"$@\" && echo none",
                               PROJECT_ROOT "/tools/viewer-args.sh",
                               "--atlas",
                               "-x.bmp",
                               "-display",
                               ":1",
                               "-iconic",
                               "-direct",
                               "-indirect",
                               "-gldebug",
                               "-sync",
                               "--from",
                               "--smooth",
                               "--level",
                               "3",
                               "--smooth",
                               "-h",
                               "--version"},
                              folder.path(), true));
    ASSERT_TRUE(process.waitForExit());
    EXPECT_EQ(process.output(), "none\n");
}

}  // namespace
