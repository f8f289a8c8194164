// The atlas on the sphere, on the real viewer's screen: each face shows its own part of the
// picture, in the picture's colours multiplied by the lighting. The lighting is measured on the
// same viewer without an atlas, whose sphere is the lit grey that the texture multiplies: at
// every pixel of a face, textured = texel * alpha * untextured grey.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "atlas_files.h"
#include "failure_picture.h"
#include "picture_measure.h"
#include "sphere_view.h"
#include "viewer_run.h"

using polyorb::Picture;
using polyorb::Rgb;

namespace {

struct Texel {
    int r = 0;
    int g = 0;
    int b = 0;
    int a = 255;
    bool operator==(const Texel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

Texel texelAt(const AtlasPicture& atlas, int x, int y) {
    const uint8_t* p = &atlas.rgba[(static_cast<std::size_t>(y) * atlas.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// The texel under an atlas point, and whether the picture is that one colour all around it, so
// that neither filtering nor a pixel's error in the model can reach another colour.
bool uniformTexel(const AtlasPicture& atlas, const FaceSample& sample, Texel& texel) {
    const int x = static_cast<int>(sample.atlasX / 2048.0 * atlas.width);
    const int y = static_cast<int>(sample.atlasY / 1024.0 * atlas.height);
    texel = texelAt(atlas, x, y);
    const int reach = 12 * atlas.width / 2048 + 1;
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            if (!(texelAt(atlas, x + dx, y + dy) == texel)) {
                return false;
            }
        }
    }
    return true;
}

constexpr int tolerance = 4;  // per channel, for the rounding of two 8-bit products

struct BlockMatch {
    int considered = 0;
    int matching = 0;
    std::string firstMismatch;
};

// A 7 x 7 block around the sample. Pixels of the grey wireframe, which both pictures draw the
// same, say nothing about the texture and are left out.
BlockMatch matchBlock(const Picture& textured, const Picture& grey, const FaceSample& sample,
                      const Texel& texel) {
    BlockMatch match;
    const int cx = static_cast<int>(sample.screenX);
    const int cy = static_cast<int>(sample.screenY);
    for (int y = cy - 3; y <= cy + 3; ++y) {
        for (int x = cx - 3; x <= cx + 3; ++x) {
            const Rgb& lit = grey.at(x, y);
            if (gui::isWireGrey(lit)) {
                continue;
            }
            ++match.considered;
            const Rgb& seen = textured.at(x, y);
            const double scale = lit.r / 255.0 * texel.a / 255.0;
            const double expected[3] = {texel.r * scale, texel.g * scale, texel.b * scale};
            const int got[3] = {seen.r, seen.g, seen.b};
            bool close = lit.r == lit.g && lit.g == lit.b;
            for (int k = 0; k < 3; ++k) {
                close = close && std::abs(got[k] - expected[k]) <= tolerance;
            }
            if (close) {
                ++match.matching;
            } else if (match.firstMismatch.empty()) {
                std::ostringstream text;
                text << "at (" << x << ", " << y << ") seen " << int{seen.r} << "," << int{seen.g}
                     << "," << int{seen.b} << " expected " << expected[0] << "," << expected[1]
                     << "," << expected[2] << " from grey " << int{lit.r};
                match.firstMismatch = text.str();
            }
        }
    }
    return match;
}

// Samples that face the eye well enough to be sharp and lit, clear of the overlay's text.
std::vector<FaceSample> visibleSamples(const Orbit& orbit) {
    std::vector<FaceSample> visible;
    for (const FaceSample& s : faceSamples(orbit, 500, 500)) {
        if (s.facing > 0.6 && s.screenY > 90 && s.screenY < 460 && s.screenX > 10 &&
            s.screenX < 490) {
            visible.push_back(s);
        }
    }
    return visible;
}

struct AtlasCase {
    const char* name;
    std::function<bool(const std::string& path)> make;
    int dragX;  // left drag from the window's centre: degrees of yaw and pitch
    int dragY;
    bool coloured;  // every face its own colour, so a face in the wrong place shows
};

void PrintTo(const AtlasCase& c, std::ostream* out) {
    *out << c.name;
}

class FaceColours : public ::testing::TestWithParam<AtlasCase> {};

TEST_P(FaceColours, EachFaceShowsItsPartOfTheAtlasUnderTheLighting) {
    const AtlasCase& c = GetParam();
    TempFolder textured;
    ASSERT_TRUE(c.make(textured.atlasPath())) << "cannot write the atlas";
    AtlasPicture atlas;
    ASSERT_TRUE(decodeAtlas(textured.atlasPath(), atlas)) << "stb_image cannot read the atlas";

    const Orbit orbit = {static_cast<double>(c.dragX), static_cast<double>(c.dragY), 3.0};
    std::vector<FaceSample> samples = visibleSamples(orbit);
    if (c.dragX == 0 && c.dragY == 0) {
        // Straight ahead at the start: the middle of the inverted face of column 0.
        const FaceSample ahead = sampleFace(1, {0.25, 0.5, 0.25}, orbit, 500, 500);
        ASSERT_NEAR(ahead.screenX, 250.0, 0.5);
        ASSERT_NEAR(ahead.screenY, 250.0, 0.5);
        samples.push_back(ahead);
    }
    ASSERT_GE(samples.size(), 6u);
    std::vector<Texel> texels;
    for (const FaceSample& s : samples) {
        Texel texel;
        ASSERT_TRUE(uniformTexel(atlas, s, texel))
            << "face " << s.face << ": the atlas is not one colour around (" << s.atlasX << ", "
            << s.atlasY << ")";
        texels.push_back(texel);
    }
    if (c.coloured) {
        // Every other face's colour is far from this one's, so only the right face matches.
        for (std::size_t i = 0; i < samples.size(); ++i) {
            for (int other = 0; other < 20; ++other) {
                if (other == samples[i].face) {
                    continue;
                }
                Texel otherTexel;
                ASSERT_TRUE(uniformTexel(atlas, sampleFace(other, {0.6, 0.2, 0.2}, orbit, 500, 500),
                                         otherTexel));
                EXPECT_GT(std::abs(otherTexel.r - texels[i].r) +
                              std::abs(otherTexel.g - texels[i].g) +
                              std::abs(otherTexel.b - texels[i].b),
                          6 * tolerance)
                    << "faces " << samples[i].face << " and " << other << " look alike";
            }
        }
    }

    const ViewerRun withAtlas = runViewer(textured.path(), c.dragX, c.dragY);
    ASSERT_TRUE(withAtlas.started);
    EXPECT_EQ(withAtlas.errorOutput, "") << "the atlas was refused";
    EXPECT_TRUE(withAtlas.exitedWithZero) << withAtlas.end;
    TempFolder bare;
    const ViewerRun withoutAtlas = runViewer(bare.path(), c.dragX, c.dragY);
    ASSERT_TRUE(withoutAtlas.started);

    for (std::size_t i = 0; i < samples.size(); ++i) {
        const FaceSample& s = samples[i];
        const BlockMatch match = matchBlock(withAtlas.picture, withoutAtlas.picture, s, texels[i]);
        ASSERT_GE(match.considered, 20) << "face " << s.face << ": the block is mostly wireframe";
        EXPECT_GE(match.matching * 10, match.considered * 9)
            << "face " << s.face << " at (" << s.screenX << ", " << s.screenY << "), atlas ("
            << s.atlasX << ", " << s.atlasY << "): " << match.matching << " of " << match.considered
            << " pixels match, first miss " << match.firstMismatch;
    }
    gui::keepPictureOnFailure(withAtlas.picture, FAILURE_PICTURE_DIR, "textured");
    gui::keepPictureOnFailure(withoutAtlas.picture, FAILURE_PICTURE_DIR, "untextured");
}

bool builtThen(const std::string& path, const std::function<bool(const std::string&)>& rewrite) {
    return copyBuiltAtlas(path) && rewrite(path);
}

INSTANTIATE_TEST_SUITE_P(
    Atlases, FaceColours,
    ::testing::Values(
        AtlasCase{"builtAtlasAtTheStart", copyBuiltAtlas, 0, 0, true},
        AtlasCase{"builtAtlasTurnedLeft", copyBuiltAtlas, -72, 0, true},
        AtlasCase{"builtAtlasTurnedRight", copyBuiltAtlas, 72, 0, true},
        AtlasCase{"builtAtlasNorthTiltedForward", copyBuiltAtlas, 0, 50, true},
        AtlasCase{"builtAtlasSouthTiltedForward", copyBuiltAtlas, 0, -50, true},
        // Rows of 3003 bytes: not a multiple of 4, and sides that are not powers of two.
        AtlasCase{"toolAtlas1001x500",
                  [](const std::string& path) { return drawAtlasWithTool(path, 1001, 500); }, 0, 0,
                  true},
        AtlasCase{"atlasAt32Bits",
                  [](const std::string& path) {
                      return builtThen(
                          path, [](const std::string& p) { return rewriteAt32Bits(p, 255); });
                  },
                  0, 0, true},
        // The fourth byte is alpha: the sphere blends with the black behind it.
        AtlasCase{"atlasAt32BitsHalfTransparent",
                  [](const std::string& path) {
                      return builtThen(
                          path, [](const std::string& p) { return rewriteAt32Bits(p, 128); });
                  },
                  72, 0, true},
        // Rows of 1001 bytes of grey levels.
        AtlasCase{"greyAtlasAt8Bits1001x500",
                  [](const std::string& path) {
                      return drawAtlasWithTool(path, 1001, 500) && rewriteAsGreyLevels(path);
                  },
                  0, 0, false},
        // An 8-bit atlas as an ordinary tool writes it: its colours come from its table.
        AtlasCase{"paletteAtlasFromImageMagick",
                  [](const std::string& path) {
                      return builtThen(path, rewriteAsPaletteWithImageMagick);
                  },
                  0, 0, true}),
    [](const ::testing::TestParamInfo<AtlasCase>& entry) { return std::string(entry.param.name); });

}  // namespace
