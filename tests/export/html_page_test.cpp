// The .html export read back without a browser: the .glb inside it, the viewer's script as
// export/page/ holds it, the title shown as given. The browser tests draw it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export_test_support.h"

using namespace exporttest;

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
    EXPECT_EQ(between(page, "<script>\n", "\n</script>"), readText(GLOBE_SCRIPT_PATH));
    EXPECT_EQ(page.find("http:"), std::string::npos);
    EXPECT_EQ(page.find("https:"), std::string::npos);
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"globe.glb", "globe.html"}));
}

INSTANTIATE_TEST_SUITE_P(
    Options, HtmlPage,
    ::testing::Values(
        PageCase{"jpegByDefault", {"--level", "2"}, {"--level", "2", "--jpeg", "90"}},
        PageCase{"png", {"--smooth", "--png"}, {"--smooth"}},
        PageCase{"jpegQuality", {"--jpeg", "40", "--no-wire"}, {"--jpeg", "40", "--no-wire"}},
        PageCase{"radius",
                 {"--radius", "6371", "--level", "5"},
                 {"--radius", "6371", "--level", "5", "--jpeg", "90"}}),
    [](const auto& test) { return std::string(test.param.name); });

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

}  // namespace
