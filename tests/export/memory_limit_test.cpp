// polyorb-export on a machine short of memory: an 8192x4096 atlas under a lowered address-space
// limit, in a child process. Every run ends in a whole export or in a one-line refusal that says
// memory ran out and names what it was for; never in an abort, and never with a file half-written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "address_limit.h"
#include "export_test_support.h"
#include "polyorb/bmp_writer.h"

using namespace exporttest;

namespace {

struct LimitCase {
    const char* name;
    int megabytes;          // the child's address space
    const char* extension;  // the format, which decides how many copies of the atlas are held
};

void PrintTo(const LimitCase& limit, std::ostream* out) {
    *out << limit.name;
}

// 8192x4096 indices through a colour table that is not the grey ramp, so the export expands it to
// 96 MB of colour; noise keeps the PNG as large as the pixels, so that the writers' copies of it
// are tested too.
const std::string& largeAtlas() {
    static const std::string path = [] {
        const std::string folder = scratchFolder("large_atlas");
        polyorb::BmpHeader header;
        header.width = 8192;
        header.height = 4096;
        header.bitCount = 8;
        for (int i = 0; i < 256; ++i) {
            header.colourTable.insert(
                header.colourTable.end(),
                {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                 static_cast<std::uint8_t>(i * 7), 0});
        }
        std::vector<std::uint8_t> indices(8192u * 4096u);
        std::uint32_t noise = 1;
        for (std::uint8_t& index : indices) {
            noise = noise * 1664525u + 1013904223u;
            index = static_cast<std::uint8_t>(noise >> 24);
        }
        EXPECT_TRUE(polyorb::writeFile(folder + "large.bmp", polyorb::encodeBmp(header, indices)));
        return folder + "large.bmp";
    }();
    return path;
}

class LowMemory : public ::testing::TestWithParam<LimitCase> {};

TEST_P(LowMemory, ExportsWholeOrRefusesInOneLine) {
#ifdef POLYORB_ADDRESS_SANITIZER
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any of these limits";
#endif
    const LimitCase& limit = GetParam();
    const std::string atlas = largeAtlas();
    const std::string folder = scratchFolder(limit.name);
    const std::string output = folder + "sphere." + limit.extension;
    const RunResult result =
        run({"/bin/sh", "-c",
             "ulimit -v " + std::to_string(limit.megabytes * 1024) + " && exec \"$0\" \"$@\"",
             EXPORT_TOOL_PATH, "--atlas", atlas, "-o", output});
    ASSERT_TRUE(result.exitStatus == 0 || result.exitStatus == 2)
        << "ended with " << result.exitStatus << ": " << result.standardError;
    if (result.exitStatus == 0) {
        EXPECT_EQ(result.standardError, "");
        EXPECT_FALSE(namesIn(folder).empty());
        return;
    }
    const std::string& message = result.standardError;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_EQ(message.rfind("polyorb-export: cannot ", 0), 0u) << message;
    EXPECT_NE(message.find("enough memory"), std::string::npos) << message;
    EXPECT_TRUE(message.find(atlas) != std::string::npos ||
                message.find(output) != std::string::npos)
        << "names neither the atlas nor the output: " << message;
    EXPECT_TRUE(namesIn(folder).empty()) << "a refused export left files";
}

INSTANTIATE_TEST_SUITE_P(
    LargeAtlas, LowMemory,
    // From the reader's own refusal up to a whole export, through the colour table's expansion,
    // the encoder and the writers' copies.
    ::testing::Values(LimitCase{"glb40", 40, "glb"}, LimitCase{"glb160", 160, "glb"},
                      LimitCase{"glb250", 250, "glb"}, LimitCase{"glb400", 400, "glb"},
                      LimitCase{"glb800", 800, "glb"}, LimitCase{"obj300", 300, "obj"},
                      // The page's JPEG encoder growing its file, then the .glb and its base64.
                      LimitCase{"html210", 210, "html"}, LimitCase{"html230", 230, "html"},
                      LimitCase{"html260", 260, "html"}, LimitCase{"html400", 400, "html"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
