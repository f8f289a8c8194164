// The atlas picture the build draws, read by a reader of another project: Pillow.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "atlas_test_support.h"
#include "draw_atlas.h"

using polyorb::drawAtlas;

using namespace atlastest;

TEST(BuiltAtlas, PillowDecodesExactlyThePixelsDrawn) {
    // This size is given to the script again as text below, so the two have to change together.
    const std::vector<uint8_t> drawn = drawAtlas(2048, 1024);
    const std::string pixelsPath = scratchPath("drawn.rgb");
    {
        // The inner block closes the stream at its end, so buffered bytes are in the file before
        // the script opens it.
        std::ofstream pixels(pixelsPath, std::ios::binary);
        pixels.write(reinterpret_cast<const char*>(drawn.data()),
                     static_cast<std::streamsize>(drawn.size()));
        ASSERT_TRUE(pixels.good()) << pixelsPath;
    }
    const RunResult run = runCommand(
        {SYSTEM_PYTHON, PILLOW_PIXELS_SCRIPT, BUILT_ATLAS_PATH, pixelsPath, "2048x1024"});
    // The script's exit status alone decides here; its error text is only shown on failure.
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    std::remove(pixelsPath.c_str());
}
