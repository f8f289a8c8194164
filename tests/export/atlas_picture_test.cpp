// --atlas: the user's BMP, read with the viewer's reader, goes out as a PNG of the same pixels;
// so do PNG and JPEG pictures, and --from resamples a picture as make_atlas --from does.
#include <gtest/gtest.h>

#include <cstdlib>

#include "export_test_support.h"
#include "png_encoder.h"
#include "polyorb/bmp_image.h"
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

// --atlas with a PNG or a JPEG and --from with a picture: decoded by the same library as make_atlas
// --from, and with --from resampled exactly as make_atlas --from resamples it.
const char earthPicture[] = "/usr/share/xplanet/images/earth.jpg";

// Channel by channel, the mean distance between two pictures of the same size and channels.
double meanDifference(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height || a.channels != b.channels ||
        a.pixels.empty()) {
        return 255.0;
    }
    double total = 0.0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        total += std::abs(int{a.pixels[i]} - int{b.pixels[i]});
    }
    return total / static_cast<double>(a.pixels.size());
}

std::vector<std::uint8_t> glbAtlasPng(const std::string& path) {
    const GlbParts parts = splitGlb(readBytes(path));
    if (parts.json.is_null()) {
        return {};
    }
    return viewBytes(parts.json, parts.binary, parts.json.at("images")[0].at("bufferView"));
}

Picture glbAtlas(const std::string& path) {
    return decodePng(glbAtlasPng(path));
}

TEST(PictureAtlas, PngGoesOutWithItsOwnPixels) {
    const std::string folder = scratchFolder("png_atlas");
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            rgb.insert(rgb.end(), {sample(x, y, 0), sample(x, y, 1), sample(x, y, 2)});
        }
    }
    // Named .bmp: the first bytes decide, not the name.
    const std::string png = folder + "painted.bmp";
    ASSERT_TRUE(writeFile(png, encodePng(width, height, 3, rgb)));
    const RunResult result = runExport({"--atlas", png, "-o", folder + "sphere.glb"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    expectSamePicture(glbAtlasPng(folder + "sphere.glb"), AtlasCase{"png", 24, false, 3, false});
}

TEST(PictureAtlas, JpegIsDecodedAsTheViewerShowsIt) {
    const std::string folder = scratchFolder("jpeg_atlas");
    const RunResult result = runExport({"--atlas", earthPicture, "-o", folder + "earth.glb"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    // ImageMagick's decoding as PNG: the two agree up to the rounding of the transforms.
    ASSERT_STRNE(IMAGEMAGICK_CONVERT, "") << "ImageMagick missing: run tools/install-deps.sh test";
    const RunResult converted = run({IMAGEMAGICK_CONVERT, earthPicture, folder + "magick.png"});
    ASSERT_EQ(converted.exitStatus, 0) << converted.standardError;
    const Picture independent = decodePng(readBytes(folder + "magick.png"));
    ASSERT_EQ(independent.width, 2048);
    EXPECT_LT(meanDifference(glbAtlas(folder + "earth.glb"), independent), 2.0);
}

TEST(PictureAtlas, FromResamplesAsMakeAtlasDoes) {
    const std::string folder = scratchFolder("from_atlas");
    RunResult result = runExport({"--from", earthPicture, "-o", folder + "earth.glb"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    result = run({MAKE_ATLAS_PATH, "--from", earthPicture, folder + "earth.bmp"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    BmpImage made;
    ASSERT_TRUE(made.read(folder + "earth.bmp")) << made.errorText;
    const Picture exported = glbAtlas(folder + "earth.glb");
    ASSERT_EQ(exported.width, 2048);
    ASSERT_EQ(exported.height, 1024);
    ASSERT_EQ(exported.channels, 3);
    EXPECT_TRUE(exported.pixels == made.pixelsRgb) << "not make_atlas's resampling";
}

TEST(PictureAtlas, FromWarnsAboutAPictureNotTwiceAsWideAsHigh) {
    const std::string folder = scratchFolder("from_square");
    const std::string png = folder + "square.png";
    ASSERT_TRUE(writeFile(png, encodePng(4, 4, 3, std::vector<std::uint8_t>(48, 90))));
    const RunResult result = runExport({"--from", png, "-o", folder + "sphere.glb"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, "polyorb-export: warning: " + png +
                                        " is 4x4, not twice as wide as high; used as it is\n");
}

}  // namespace

namespace {

struct JpegCase {
    const char* name;
    const char* extension;
    int quality;
};

void PrintTo(const JpegCase& jpegCase, std::ostream* out) {
    *out << jpegCase.name;
}

double meanDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        sum += std::abs(int{a[i]} - int{b[i]});
    }
    return sum / static_cast<double>(a.size());
}

// The template's pixels, as the export draws them.
std::vector<std::uint8_t> templatePixels() {
    const std::string folder = scratchFolder("template_png");
    EXPECT_EQ(runExport({"-o", folder + "t.glb"}).exitStatus, 0);
    const GlbParts glb = splitGlb(readBytes(folder + "t.glb"));
    return decodePng(viewBytes(glb.json, glb.binary, glb.json.at("images")[0].at("bufferView")))
        .pixels;
}

class JpegAtlas : public ::testing::TestWithParam<JpegCase> {};

// --jpeg puts the atlas in as image/jpeg (inside the .glb, as NAME.jpg beside the .gltf) at the
// quality asked for: near the template at a high quality, further and smaller at a low one.
TEST_P(JpegAtlas, IsTheTemplateAtTheQualityAskedFor) {
    const JpegCase& jpegCase = GetParam();
    const std::string folder = scratchFolder(jpegCase.name);
    const std::string path = folder + "sphere." + jpegCase.extension;
    const RunResult result = runExport({"--jpeg", std::to_string(jpegCase.quality), "-o", path});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    std::vector<std::uint8_t> jpeg;
    if (std::string(jpegCase.extension) == "glb") {
        const GlbParts glb = splitGlb(readBytes(path));
        const nlohmann::json& image = glb.json.at("images")[0];
        EXPECT_EQ(image.at("mimeType"), "image/jpeg");
        jpeg = viewBytes(glb.json, glb.binary, image.at("bufferView"));
    } else {
        EXPECT_EQ(namesIn(folder),
                  (std::vector<std::string>{"sphere.bin", "sphere.gltf", "sphere.jpg"}));
        const nlohmann::json document = nlohmann::json::parse(readText(path));
        EXPECT_EQ(document.at("images")[0].at("uri"), "sphere.jpg");
        jpeg = readBytes(folder + "sphere.jpg");
    }
    ASSERT_GE(jpeg.size(), 3u);
    EXPECT_TRUE(jpeg[0] == 0xFF && jpeg[1] == 0xD8 && jpeg[2] == 0xFF) << "not a JPEG file";
    const Picture picture = decodePng(jpeg);
    ASSERT_EQ(picture.width, 2048);
    ASSERT_EQ(picture.height, 1024);
    ASSERT_EQ(picture.channels, 3);
    // Measured on the template: 1.48 at quality 95, 1.71 at 90, 4.7 at 20, 7.0 at 10 of 255; from
    // 310 kB at 95 down to 53 kB at 10.
    const double difference = meanDifference(picture.pixels, templatePixels());
    if (jpegCase.quality >= 90) {
        EXPECT_LT(difference, 2.0) << "quality " << jpegCase.quality;
        EXPECT_GT(jpeg.size(), 200000u) << "quality " << jpegCase.quality;
    } else {
        EXPECT_GT(difference, 4.0) << "quality " << jpegCase.quality;
        EXPECT_LT(jpeg.size(), 100000u) << "quality " << jpegCase.quality;
    }
}

INSTANTIATE_TEST_SUITE_P(Qualities, JpegAtlas,
                         ::testing::Values(JpegCase{"glb95", "glb", 95},
                                           JpegCase{"glb10", "glb", 10},
                                           JpegCase{"gltf90", "gltf", 90},
                                           JpegCase{"gltf20", "gltf", 20}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
