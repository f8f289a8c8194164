// The files beside a .gltf or .obj: never a user's file replaced unasked, and whatever moment a
// kill strikes, the main file names side files that are there and belong to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "export_test_support.h"
#include "png_encoder.h"
#include "polyorb/bmp_writer.h"

using namespace exporttest;
using polyorb::writeFile;

namespace {

std::map<std::string, std::vector<std::uint8_t>> contentsOf(const std::string& folder) {
    std::map<std::string, std::vector<std::uint8_t>> contents;
    for (const std::string& name : namesIn(folder)) {
        contents[name] = readBytes(folder + name);
    }
    return contents;
}

// What the main file names is there: for glTF the buffer of the length it says and a picture,
// for OBJ the material file and its picture. Returns the side files' names.
std::vector<std::string> expectWholeSet(const std::string& folder, const std::string& main) {
    std::vector<std::string> names{main};
    std::string extension = main.substr(main.rfind('.'));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".gltf") {
        const nlohmann::json document = nlohmann::json::parse(readText(folder + main));
        const std::string buffer = document.at("buffers")[0].at("uri");
        const std::string image = document.at("images")[0].at("uri");
        EXPECT_EQ(readBytes(folder + buffer).size(), document.at("buffers")[0].at("byteLength"))
            << "the buffer of another export";
        EXPECT_GT(decodePng(readBytes(folder + image)).width, 0) << image;
        names.insert(names.end(), {buffer, image});
    } else {
        const std::string text = readText(folder + main);
        const std::size_t at = text.find("\nmtllib ") + 8;
        const std::string material = text.substr(at, text.find('\n', at) - at);
        const std::string materialText = readText(folder + material);
        const std::size_t pictureAt = materialText.find("map_Kd ") + 7;
        const std::string picture =
            materialText.substr(pictureAt, materialText.find('\n', pictureAt) - pictureAt);
        EXPECT_GT(decodePng(readBytes(folder + picture)).width, 0) << picture;
        names.insert(names.end(), {material, picture});
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct UserFileCase {
    const char* name;
    std::vector<std::vector<std::string>> before;  // exports run first; "DIR" is the folder
    std::map<std::string, std::string> userFiles;  // name and content
    std::vector<std::string> arguments;
    std::string refused;  // the file named in the refusal
    std::string main;     // the -o file named there
};

void PrintTo(const UserFileCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<std::string> inFolder(std::vector<std::string> arguments, const std::string& folder) {
    for (std::string& argument : arguments) {
        if (argument.rfind("DIR", 0) == 0) {
            argument = folder + argument.substr(3);
        }
    }
    return arguments;
}

class UserFileBeside : public ::testing::TestWithParam<UserFileCase> {};

// Refused in one line naming the file, everything left as it was; --force replaces it.
TEST_P(UserFileBeside, IsReplacedOnlyWithForce) {
    const UserFileCase& c = GetParam();
    const std::string folder = scratchFolder(std::string("beside_") + c.name);
    for (const std::vector<std::string>& earlier : c.before) {
        ASSERT_EQ(runExport(inFolder(earlier, folder)).exitStatus, 0);
    }
    for (const auto& [name, text] : c.userFiles) {
        ASSERT_TRUE(writeFile(folder + name, std::vector<std::uint8_t>(text.begin(), text.end())));
    }
    const auto before = contentsOf(folder);
    const std::vector<std::string> arguments = inFolder(c.arguments, folder);
    const RunResult refused = runExport(arguments);
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_EQ(refused.standardError, "polyorb-export: " + folder + c.refused +
                                         " is there and no earlier export to " + c.main +
                                         " wrote it; not replaced (--force replaces it)\n");
    EXPECT_EQ(contentsOf(folder), before);

    std::vector<std::string> forced = arguments;
    forced.insert(forced.begin(), "--force");
    const RunResult replaced = runExport(forced);
    EXPECT_EQ(replaced.exitStatus, 0) << replaced.standardError;
    const std::vector<std::string> set = expectWholeSet(folder, c.main);
    EXPECT_NE(std::find(set.begin(), set.end(), c.refused), set.end()) << "not taken into the set";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UserFileBeside,
    ::testing::Values(UserFileCase{"photoBesideObj",
                                   {},
                                   {{"vacation.png", "my photo"}},
                                   {"-o", "DIRvacation.obj"},
                                   "vacation.png",
                                   "vacation.obj"},
                      UserFileCase{"materialBesideObj",
                                   {},
                                   {{"vacation.mtl", "newmtl mine\n"}},
                                   {"-o", "DIRvacation.obj"},
                                   "vacation.mtl",
                                   "vacation.obj"},
                      UserFileCase{"bufferBesideGltf",
                                   {},
                                   {{"scan.bin", "my scan"}},
                                   {"-o", "DIRscan.gltf"},
                                   "scan.bin",
                                   "scan.gltf"},
                      UserFileCase{"jpegBesideGltf",
                                   {},
                                   {{"s.jpg", "my photo"}},
                                   {"--jpeg", "80", "-o", "DIRs.gltf"},
                                   "s.jpg",
                                   "s.gltf"},
                      // A .gltf that this program did not write names no side file of its own.
                      UserFileCase{
                          "foreignGltf",
                          {},
                          {{"s.gltf", R"({"asset":{"version":"2.0","generator":"another tool"},)"
                                      R"("buffers":[{"uri":"s.bin","byteLength":4}]})"},
                           {"s.bin", "data"}},
                          {"-o", "DIRs.gltf"},
                          "s.bin",
                          "s.gltf"},
                      // A user's file at the other name of an earlier export's side files.
                      UserFileCase{"userFileAtTheOtherName",
                                   {{"-o", "DIRs.gltf"}},
                                   {{"s-2.png", "my picture"}},
                                   {"--level", "4", "-o", "DIRs.gltf"},
                                   "s-2.png",
                                   "s.gltf"}),
    [](const ::testing::TestParamInfo<UserFileCase>& c) { return std::string(c.param.name); });

// A main file that is not the export's own set: copied from another, renamed, or made by hand
// with this program's generator string. The files it names are not its own names, and none of
// them is removed or replaced when an export replaces it.
struct ForeignMainCase {
    const char* name;
    std::vector<std::vector<std::string>> before;  // exports run first; "DIR" is the folder
    std::vector<std::pair<std::string, std::string>> copies;  // from, to; "mv" when to starts so
    std::map<std::string, std::string> userFiles;             // name and content
    std::vector<std::string> arguments;
    std::vector<std::string> wholeSets;  // main files whose sets must be whole after
};

void PrintTo(const ForeignMainCase& c, std::ostream* out) {
    *out << c.name;
}

class ForeignMainFile : public ::testing::TestWithParam<ForeignMainCase> {};

TEST_P(ForeignMainFile, CostsNoneOfTheFilesItNames) {
    const ForeignMainCase& c = GetParam();
    const std::string folder = scratchFolder(std::string("foreign_") + c.name);
    for (const std::vector<std::string>& earlier : c.before) {
        ASSERT_EQ(runExport(inFolder(earlier, folder)).exitStatus, 0);
    }
    for (const auto& [from, to] : c.copies) {
        if (to.rfind("mv ", 0) == 0) {
            std::filesystem::rename(folder + from, folder + to.substr(3));
        } else {
            std::filesystem::copy_file(folder + from, folder + to);
        }
    }
    for (const auto& [name, text] : c.userFiles) {
        ASSERT_TRUE(writeFile(folder + name, std::vector<std::uint8_t>(text.begin(), text.end())));
    }
    auto before = contentsOf(folder);
    const RunResult result = runExport(inFolder(c.arguments, folder));
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    const auto after = contentsOf(folder);
    const std::string main = c.arguments.back().substr(3);
    for (const auto& [name, bytes] : before) {
        if (name != main) {
            ASSERT_EQ(after.count(name), 1u) << name << " was removed";
            EXPECT_EQ(after.at(name), bytes) << name << " was changed";
        }
    }
    for (const std::string& set : c.wholeSets) {
        expectWholeSet(folder, set);
    }
}

const char handMadeGltf[] =
    R"({"asset":{"version":"2.0","generator":"polyorb-export 0.2.0"},)"
    R"("buffers":[{"uri":"precious.txt","byteLength":9}],"images":[{"uri":"holiday.jpg"}]})";

INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignMainFile,
    ::testing::Values(
        ForeignMainCase{"copiedGltf",
                        {{"--level", "2", "-o", "DIRa.gltf"}},
                        {{"a.gltf", "b.gltf"}},
                        {},
                        {"--level", "3", "-o", "DIRb.gltf"},
                        {"a.gltf", "b.gltf"}},
        ForeignMainCase{"copiedObj",
                        {{"--level", "2", "-o", "DIRa.obj"}},
                        {{"a.obj", "b.obj"}},
                        {},
                        {"--level", "3", "-o", "DIRb.obj"},
                        {"a.obj", "b.obj"}},
        ForeignMainCase{"renamedGltf",
                        {{"--level", "2", "-o", "DIRa.gltf"}},
                        {{"a.gltf", "mv b.gltf"}},
                        {},
                        {"--level", "3", "-o", "DIRb.gltf"},
                        {"b.gltf"}},
        ForeignMainCase{
            "handMadeGltf",
            {},
            {},
            {{"f.gltf", handMadeGltf}, {"precious.txt", "my words\n"}, {"holiday.jpg", "my photo"}},
            {"-o", "DIRf.gltf"},
            {"f.gltf"}},
        ForeignMainCase{"handMadeObj",
                        {},
                        {},
                        {{"f.obj", "# polyorb-export 0.2.0\nmtllib precious.mtl\n"},
                         {"precious.mtl", "# polyorb-export 0.2.0\nmap_Kd holiday.png\n"},
                         {"holiday.png", "my photo"}},
                        {"-o", "DIRf.obj"},
                        {"f.obj"}}),
    [](const ::testing::TestParamInfo<ForeignMainCase>& c) { return std::string(c.param.name); });

class EarlierExport : public ::testing::TestWithParam<std::string> {};

// Each new export takes the side names the earlier one does not use, places its main file last
// and removes the earlier side files, so the folder holds one whole set after every run.
TEST_P(EarlierExport, IsReplacedWholeWithItsSideFiles) {
    const std::string main = "s" + GetParam();
    const std::string folder = scratchFolder("earlier" + GetParam());
    const std::string stemmed = GetParam() == ".gltf" ? ".bin" : ".mtl";
    const std::vector<std::vector<std::string>> expected = {
        {"s" + stemmed, main, "s.png"},
        {"s-2" + stemmed, "s-2.png", main},
        {"s" + stemmed, main, "s.png"},
    };
    for (int round = 0; round < 3; ++round) {
        const RunResult result =
            runExport({"--level", std::to_string(3 + round), "-o", folder + main});
        ASSERT_EQ(result.exitStatus, 0) << result.standardError;
        std::vector<std::string> sorted = expected[static_cast<std::size_t>(round)];
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(namesIn(folder), sorted) << "round " << round;
        EXPECT_EQ(expectWholeSet(folder, main), sorted) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, EarlierExport, ::testing::Values(".gltf", ".obj"),
                         [](const ::testing::TestParamInfo<std::string>& c) {
                             return c.param.substr(1);
                         });

// SIGKILL at each step that names, renames or removes a file (strace stops the program there
// and kills it), until a run goes through: after every kill the main file names a whole set of
// its own, the earlier one or the new one.
TEST_P(EarlierExport, SurvivesAKillAtEveryPlacingStep) {
    const std::string main = "s" + GetParam();
    const std::string folder = scratchFolder("killed" + GetParam());
    // Level 4 takes a red atlas, level 5 a blue one: a main file beside the picture of another
    // export shows.
    const std::string atlases = scratchFolder("killedAtlases" + GetParam());
    for (const auto& [name, red] :
         {std::pair<const char*, bool>{"red.png", true}, {"blue.png", false}}) {
        std::vector<std::uint8_t> pixels;
        for (int i = 0; i < 8; ++i) {
            pixels.insert(pixels.end(),
                          {std::uint8_t(red ? 250 : 0), 0, std::uint8_t(red ? 0 : 250)});
        }
        ASSERT_TRUE(writeFile(atlases + name, polyorb::encodePng(4, 2, 3, pixels)));
    }
    const auto atlasOf = [&](int level) { return atlases + (level == 4 ? "red.png" : "blue.png"); };
    ASSERT_EQ(runExport({"--level", "5", "--atlas", atlasOf(5), "-o", folder + main}).exitStatus,
              0);
    const std::string steps = "rename,renameat,renameat2,link,linkat,unlink,unlinkat";
    int step = 1;
    for (; step < 40; ++step) {
        const int level = 4 + step % 2;
        const RunResult result =
            // LeakSanitizer stops the world by ptrace, which strace holds already.
            run({"/usr/bin/env", "LSAN_OPTIONS=detect_leaks=0", STRACE_PATH, "-f", "-qq", "-o",
                 "/dev/null", "-e", "trace=" + steps, "-e",
                 "inject=" + steps + ":signal=KILL:when=" + std::to_string(step), EXPORT_TOOL_PATH,
                 "--level", std::to_string(level), "--atlas", atlasOf(level), "-o", folder + main});
        const std::vector<std::string> set = expectWholeSet(folder, main);
        const std::string text = readText(folder + main);
        const int written = std::atoi(text.c_str() + text.find("level ") + 6);
        const auto picture = std::find_if(set.begin(), set.end(), [](const std::string& name) {
            return name.size() > 4 && name.substr(name.size() - 4) == ".png";
        });
        ASSERT_NE(picture, set.end());
        const Picture decoded = decodePng(readBytes(folder + *picture));
        ASSERT_GT(decoded.width, 0);
        EXPECT_EQ(decoded.pixels[0] > 128, written == 4)
            << "level " << written << " with " << *picture;
        // A kill between the last rename and the removals leaves earlier side files that no
        // main file names any more (the next export would refuse them as a user's), and one
        // just before the main file's rename its hidden temporary: removed here, as their user
        // would.
        for (const std::string& name : namesIn(folder)) {
            if (std::find(set.begin(), set.end(), name) == set.end()) {
                std::filesystem::remove(folder + name);
            }
        }
        if (HasFailure()) {
            FAIL() << "after a kill at step " << step << ": " << result.standardError;
        }
        if (result.exitStatus == 0) {
            break;
        }
    }
    EXPECT_LT(step, 40) << "no run went through";
    EXPECT_GT(step, 2) << "too few steps for a set of three files";
}

// The extension chooses the format whatever its case; side files take the main file's stem.
TEST(OutputName, ExtensionInAnyCase) {
    const std::string folder = scratchFolder("upperCase");
    ASSERT_EQ(runExport({"-o", folder + "X.GLB"}).exitStatus, 0);
    EXPECT_EQ(splitGlb(readBytes(folder + "X.GLB")).json.at("asset").at("version"), "2.0");
    ASSERT_EQ(runExport({"-o", folder + "Y.Gltf"}).exitStatus, 0);
    ASSERT_EQ(runExport({"-o", folder + "Z.OBJ"}).exitStatus, 0);
    ASSERT_EQ(runExport({"-o", folder + "W.PLY"}).exitStatus, 0);
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"W.PLY", "X.GLB", "Y.Gltf", "Y.bin",
                                                         "Y.png", "Z.OBJ", "Z.mtl", "Z.png"}));
    EXPECT_EQ(expectWholeSet(folder, "Y.Gltf"),
              (std::vector<std::string>{"Y.Gltf", "Y.bin", "Y.png"}));
    EXPECT_EQ(readText(folder + "W.PLY").rfind("ply\n", 0), 0u);
}

}  // namespace
