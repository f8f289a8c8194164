// --atlas: the user's BMP, read with the viewer's reader, goes out as a PNG of the same pixels.
#include <gtest/gtest.h>

#include "export_test_support.h"
#include "polyorb/bmp_writer.h"

using namespace exporttest;
using namespace polyorb;

namespace {

struct AtlasCase {
    const char* name;
    int bitCount;
    bool bottomRowFirst;
    int channels;  // of the PNG
    bool palette;  // at 8 bits: a colour table that is not the grey ramp
};

void PrintTo(const AtlasCase& atlasCase, std::ostream* out) {
    *out << atlasCase.name;
}

constexpr int width = 5;  // odd, so that 24-bit rows carry pad bytes
constexpr int height = 3;

// Every byte of every pixel different, so a swapped channel, row or column shows.
std::uint8_t sample(int x, int y, int channel) {
    return static_cast<std::uint8_t>(40 * y + 7 * x + 3 * channel + 1);
}

// A colour table whose entry i is (i, paletteGreen(i), paletteBlue(i)).
std::uint8_t paletteGreen(std::uint8_t index) {
    return static_cast<std::uint8_t>(255 - index);
}
std::uint8_t paletteBlue(std::uint8_t index) {
    return static_cast<std::uint8_t>(index * 3);
}

std::vector<std::uint8_t> bmpFile(const AtlasCase& atlasCase) {
    BmpHeader header;
    header.width = width;
    header.height = atlasCase.bottomRowFirst ? height : -height;
    header.bitCount = static_cast<std::int16_t>(atlasCase.bitCount);
    if (atlasCase.bitCount == 8) {
        // Blue, green, red, 0 per entry: the grey ramp, or entry i standing for colour i.
        for (int i = 0; i < 256; ++i) {
            const auto index = static_cast<std::uint8_t>(i);
            header.colourTable.insert(header.colourTable.end(),
                                      {atlasCase.palette ? paletteBlue(index) : index,
                                       atlasCase.palette ? paletteGreen(index) : index, index, 0});
        }
    }
    const int bytesPerPixel = atlasCase.bitCount / 8;
    const int stride = (width * bytesPerPixel + 3) / 4 * 4;
    std::vector<std::uint8_t> stored;
    for (int row = 0; row < height; ++row) {
        const int y = atlasCase.bottomRowFirst ? height - 1 - row : row;
        for (int x = 0; x < width; ++x) {
            if (bytesPerPixel == 1) {
                stored.push_back(sample(x, y, 0));
            } else {
                // Blue, green, red, then the fourth byte, which the export leaves out.
                stored.insert(stored.end(), {sample(x, y, 2), sample(x, y, 1), sample(x, y, 0)});
                if (bytesPerPixel == 4) {
                    stored.push_back(0);
                }
            }
        }
        stored.resize(stored.size() + static_cast<std::size_t>(stride - width * bytesPerPixel), 0);
    }
    return encodeBmp(header, stored);
}

void expectSamePicture(const std::vector<std::uint8_t>& png, const AtlasCase& atlasCase) {
    const Picture picture = decodePng(png);
    ASSERT_EQ(picture.width, width);
    ASSERT_EQ(picture.height, height);
    ASSERT_EQ(picture.channels, atlasCase.channels);
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int channel = 0; channel < atlasCase.channels; ++channel) {
                const std::size_t at =
                    (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) *
                        static_cast<std::size_t>(atlasCase.channels) +
                    static_cast<std::size_t>(channel);
                const std::uint8_t index = sample(x, y, 0);
                const std::uint8_t expected = !atlasCase.palette ? sample(x, y, channel)
                                              : channel == 0     ? index
                                              : channel == 1     ? paletteGreen(index)
                                                                 : paletteBlue(index);
                wrong += picture.pixels[at] != expected;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

class AtlasFile : public ::testing::TestWithParam<AtlasCase> {};

TEST_P(AtlasFile, BecomesThePngBesideTheGltfAndInsideTheGlb) {
    const std::string folder = scratchFolder(GetParam().name);
    const std::string bmp = folder + "my atlas.bmp";
    ASSERT_TRUE(writeFile(bmp, bmpFile(GetParam())));

    RunResult result = runExport({"--atlas", bmp, "-o", folder + "sphere.gltf"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    expectSamePicture(readBytes(folder + "sphere.png"), GetParam());

    result = runExport({"--atlas", bmp, "-o", folder + "sphere.glb"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    const GlbParts parts = splitGlb(readBytes(folder + "sphere.glb"));
    ASSERT_FALSE(parts.json.is_null());
    expectSamePicture(
        viewBytes(parts.json, parts.binary, parts.json.at("images")[0].at("bufferView")),
        GetParam());
}

INSTANTIATE_TEST_SUITE_P(BitDepths, AtlasFile,
                         ::testing::Values(AtlasCase{"grey8", 8, false, 1, false},
                                           AtlasCase{"palette8", 8, false, 3, true},
                                           AtlasCase{"rgb24", 24, false, 3, false},
                                           AtlasCase{"rgb24_bottom_up", 24, true, 3, false},
                                           AtlasCase{"rgbx32", 32, true, 3, false}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
