// The .html export read back without a browser: the .glb inside it, the viewer's script as
// export/page/ holds it, the title shown as given. The browser tests draw it.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "export_test_support.h"
#include "polyorb/bmp_writer.h"

using namespace exporttest;
using polyorb::writeFile;

namespace {

// The text between the first open and the close after it.
std::string between(const std::string& text, const std::string& open, const std::string& close) {
    const std::size_t start = text.find(open);
    if (start == std::string::npos) {
        ADD_FAILURE() << "no " << open;
        return "";
    }
    const std::size_t end = text.find(close, start + open.size());
    return text.substr(start + open.size(), end - start - open.size());
}

std::vector<std::uint8_t> fromBase64(const std::string& text) {
    static const std::string digits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<std::uint8_t> bytes;
    std::uint32_t group = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=') {
            break;
        }
        const std::size_t value = digits.find(c);
        if (value == std::string::npos) {
            ADD_FAILURE() << "not base64: " << c;
            return {};
        }
        group = (group << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<std::uint8_t>(group >> bits));
        }
    }
    return bytes;
}

std::string base64Of(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = std::uint32_t{bytes[i]} << 16;
        group |= i + 1 < bytes.size() ? std::uint32_t{bytes[i + 1]} << 8 : 0;
        group |= i + 2 < bytes.size() ? bytes[i + 2] : 0;
        for (std::size_t k = 0; k < 4; ++k) {
            text += i + k <= bytes.size() ? digits[(group >> (18 - 6 * k)) & 63] : '=';
        }
    }
    return text;
}

// The SHA-256 of text by coreutils' sha256sum, a reader apart from the writer's own.
std::vector<std::uint8_t> sha256(const std::string& text) {
    const std::string path = scratchFolder("html_sha256") + "text";
    writeFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
    std::FILE* pipe = popen(("sha256sum '" + path + "'").c_str(), "r");
    char hex[65] = {};
    const bool read = pipe != nullptr && std::fread(hex, 1, 64, pipe) == 64;
    if (pipe != nullptr) {
        pclose(pipe);
    }
    EXPECT_TRUE(read) << "sha256sum gave no digest";
    std::vector<std::uint8_t> digest;
    for (int i = 0; read && i < 64; i += 2) {
        digest.push_back(
            static_cast<std::uint8_t>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
    }
    return digest;
}

const char glbOpen[] = "<script type=\"application/octet-stream\" id=\"globe-glb\">";

struct PageCase {
    const char* name;
    std::vector<std::string> options;     // the page's
    std::vector<std::string> glbOptions;  // the .glb that must be inside it
};

void PrintTo(const PageCase& page, std::ostream* out) {
    *out << page.name;
}

class HtmlPage : public ::testing::TestWithParam<PageCase> {};

TEST_P(HtmlPage, HoldsTheGlbOfTheSameOptionsAndTheScriptAsItIs) {
    const std::string folder = scratchFolder(std::string("html_") + GetParam().name);
    std::vector<std::string> pageArguments = GetParam().options;
    pageArguments.insert(pageArguments.end(), {"-o", folder + "globe.html"});
    std::vector<std::string> glbArguments = GetParam().glbOptions;
    glbArguments.insert(glbArguments.end(), {"-o", folder + "globe.glb"});
    for (const auto& arguments : {pageArguments, glbArguments}) {
        const RunResult result = runExport(arguments);
        ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    }
    const std::string page = readText(folder + "globe.html");
    EXPECT_EQ(fromBase64(between(page, glbOpen, "</script>")), readBytes(folder + "globe.glb"));
    // The globe's script, then the layers' that draw through its hooks.
    EXPECT_EQ(between(page, "<script>\n", "\n</script>"),
              readText(GLOBE_SCRIPT_PATH) + readText(LAYERS_SCRIPT_PATH));
    EXPECT_EQ(page.find("http:"), std::string::npos);
    EXPECT_EQ(page.find("https:"), std::string::npos);
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"globe.glb", "globe.html"}));
}

INSTANTIATE_TEST_SUITE_P(
    Options, HtmlPage,
    ::testing::Values(
        // The page is level 8, smooth, JPEG at 90 unless told otherwise.
        PageCase{"defaults", {}, {"--level", "8", "--smooth", "--jpeg", "90"}},
        PageCase{"jpegByDefault", {"--level", "2"}, {"--level", "2", "--smooth", "--jpeg", "90"}},
        PageCase{"flat", {"--flat", "--level", "3"}, {"--level", "3", "--jpeg", "90"}},
        PageCase{"png", {"--smooth", "--png"}, {"--level", "8", "--smooth"}},
        PageCase{"jpegQuality",
                 {"--jpeg", "40", "--no-wire"},
                 {"--level", "8", "--smooth", "--jpeg", "40", "--no-wire"}},
        PageCase{"radius",
                 {"--radius", "6371", "--level", "5"},
                 {"--radius", "6371", "--level", "5", "--smooth", "--jpeg", "90"}}),
    [](const auto& test) { return std::string(test.param.name); });

// The facts the page's script reads: the mesh's, and the first view of --view in the radius's
// units (the viewer's first frame, 2 radii above longitude -90, without it).
TEST(HtmlPageFacts, HoldTheViewAndTheTurn) {
    const std::string folder = scratchFolder("html_facts");
    struct {
        std::vector<std::string> arguments;
        const char* facts;
    } cases[] = {
        {{"--level", "2"},
         "{\"subdivision\": 2, \"smooth\": true, \"radius\": 1, \"view\": [0, -90, 2], "
         "\"turn\": false}"},
        {{"--level", "2", "--radius", "6371", "--view", "48.85,-2.5,6371", "--turn", "--flat"},
         "{\"subdivision\": 2, \"smooth\": false, \"radius\": 6371, \"view\": [48.85, -2.5, "
         "6371], \"turn\": true}"},
        {{"--level", "2", "--radius", "2"},
         "{\"subdivision\": 2, \"smooth\": true, \"radius\": 2, \"view\": [0, -90, 4], "
         "\"turn\": false}"},
    };
    for (const auto& test : cases) {
        std::vector<std::string> arguments = test.arguments;
        arguments.insert(arguments.end(), {"-o", folder + "a.html"});
        const RunResult result = runExport(arguments);
        ASSERT_EQ(result.exitStatus, 0) << result.standardError;
        EXPECT_EQ(between(readText(folder + "a.html"),
                          "<script type=\"application/json\" id=\"globe-facts\">", "</script>"),
                  test.facts);
    }
}

TEST(HtmlPageTitle, IsShownAsGivenOrTheFileName) {
    const std::string folder = scratchFolder("html_title");
    const RunResult given =
        runExport({"--title", "Earth & Moon <\"b\">", "--level", "1", "-o", folder + "a.html"});
    ASSERT_EQ(given.exitStatus, 0) << given.standardError;
    EXPECT_EQ(between(readText(folder + "a.html"), "<title>", "</title>"),
              "Earth &amp; Moon &lt;&quot;b&quot;&gt;");
    const RunResult byName = runExport({"--level", "1", "-o", folder + "my globe.html"});
    ASSERT_EQ(byName.exitStatus, 0) << byName.standardError;
    EXPECT_EQ(between(readText(folder + "my globe.html"), "<title>", "</title>"), "my globe");
    // Letters past ASCII are text like any other.
    const RunResult unicode =
        runExport({"--title", "Erde \xc3\x9c \xe5\x9c\xb0\xe7\x90\x83 \xf0\x9f\x8c\x8d", "--level",
                   "1", "-o", folder + "b.html"});
    ASSERT_EQ(unicode.exitStatus, 0) << unicode.standardError;
    EXPECT_EQ(between(readText(folder + "b.html"), "<title>", "</title>"),
              "Erde \xc3\x9c \xe5\x9c\xb0\xe7\x90\x83 \xf0\x9f\x8c\x8d");
}

// A title or a file name that holds markup stays text: in the title and in the canvas's name.
TEST(HtmlPageTitle, MarkupStaysText) {
    const std::string folder = scratchFolder("html_markup");
    const RunResult given = runExport({"--title", "</title><script>alert(1)</script>\" onload=\"x",
                                       "--level", "1", "-o", folder + "a.html"});
    ASSERT_EQ(given.exitStatus, 0) << given.standardError;
    const RunResult named = runExport({"--level", "1", "-o", folder + "<img onerror=x>.html"});
    ASSERT_EQ(named.exitStatus, 0) << named.standardError;
    for (const auto& [file, shown] :
         {std::pair<std::string, std::string>{
              "a.html", "&lt;/title&gt;&lt;script&gt;alert(1)&lt;/script&gt;&quot; onload=&quot;x"},
          {"<img onerror=x>.html", "&lt;img onerror=x&gt;"}}) {
        const std::string page = readText(folder + file);
        EXPECT_EQ(between(page, "<title>", "</title>"), shown);
        EXPECT_EQ(between(page, "aria-label=\"", "\" tabindex"), shown);
        // The page's one script element, and the four data blocks of a page without tiles.
        std::size_t scripts = 0;
        for (std::size_t at = page.find("<script"); at != std::string::npos;
             at = page.find("<script", at + 1)) {
            ++scripts;
        }
        EXPECT_EQ(scripts, 5u);
    }
}

// A GeoJSON name that holds markup stays JSON text in its data block: no '<' ends the block or
// starts an element, and the name reads back whole.
TEST(HtmlPageLayers, NamesStayTextInTheirDataBlock) {
    const std::string folder = scratchFolder("html_layers");
    const std::string name = "</script><script>alert(1)</script><!-- &";
    const std::string json = R"({"type": "Feature", "properties": {"name": ")" + name +
                             R"("}, "geometry": {"type": "Point", "coordinates": [10, 20]}})";
    ASSERT_TRUE(
        writeFile(folder + "named.json", std::vector<std::uint8_t>(json.begin(), json.end())));
    const RunResult result =
        runExport({"--level", "1", "--geojson", folder + "named.json", "-o", folder + "a.html"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    const std::string page = readText(folder + "a.html");
    std::size_t scripts = 0;
    for (std::size_t at = page.find("<script"); at != std::string::npos;
         at = page.find("<script", at + 1)) {
        ++scripts;
    }
    EXPECT_EQ(scripts, 5u);
    const std::string block = between(page, "id=\"globe-layers\">", "</script>");
    EXPECT_EQ(block.find_first_of("<>&"), std::string::npos) << block;
    const nlohmann::json layers = nlohmann::json::parse(block);
    ASSERT_EQ(layers.at("labels").size(), 1u);
    EXPECT_EQ(layers.at("labels")[0][1], "</script><script>alert(1)</script><!-- &");
    EXPECT_EQ(layers.at("points"), 1);
}

// The policy allows the page's own script and style by their SHA-256, which a browser computes
// over the elements' text (checked here against the test's own SHA-256 of a known text too), and
// nothing inline besides; forms and base addresses go nowhere.
TEST(HtmlPagePolicy, AllowsTheScriptAndStyleByHash) {
    const std::string folder = scratchFolder("html_policy");
    const RunResult result = runExport({"--level", "1", "-o", folder + "a.html"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    const std::string page = readText(folder + "a.html");
    const std::string policy =
        between(page, "<meta http-equiv=\"Content-Security-Policy\" content=\"", "\">");
    const std::string expected = "default-src 'none'; script-src 'sha256-" +
                                 base64Of(sha256(between(page, "<script>", "</script>"))) +
                                 "'; style-src 'sha256-" +
                                 base64Of(sha256(between(page, "<style>", "</style>"))) +
                                 "'; form-action 'none'; base-uri 'none'";
    EXPECT_EQ(policy, expected);
    EXPECT_EQ(policy.find("unsafe"), std::string::npos);
}

}  // namespace
