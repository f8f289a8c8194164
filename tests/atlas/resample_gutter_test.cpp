// The gutter at the cuts of the net, as mipmapped sampling sees it. The atlas is resampled from a
// smooth picture (each channel a coordinate of the pixel's direction) and reduced level by level
// with a 2 x 2 box, as gluBuild2DMipmaps does; at every level, one texel of that level inside a
// face and one outside, across each cut, may differ by no more than the picture itself differs
// between the two sphere points they stand for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "polyorb/polyorb.h"
#include "resample_atlas.h"
#include "resample_test_support.h"

using namespace resampletest;

namespace {

constexpr int width = 2048;
constexpr int height = 1024;
constexpr int channels = 3;

double sourceValue(const Vec3& direction, int channel) {
    return 127.5 * (1.0 + direction[static_cast<size_t>(channel)]);
}

std::vector<uint8_t> smoothPicture() {
    const double pi = std::acos(-1.0);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * channels);
    for (int row = 0; row < height; ++row) {
        const double lat = pi / 2 - (row + 0.5) / height * pi;
        for (int column = 0; column < width; ++column) {
            const double lon = (column + 0.5) / width * 2 * pi - pi;
            const Vec3 d = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon),
                            std::sin(lat)};
            for (int c = 0; c < channels; ++c) {
                pixels[(static_cast<size_t>(row) * width + column) * channels + c] =
                    static_cast<uint8_t>(std::lround(sourceValue(d, c)));
            }
        }
    }
    return pixels;
}

struct Level {
    int width;
    int height;
    std::vector<double> values;

    // Bilinear at level-0 texel point (x, y), wrapping around both ways as the viewer's
    // texture does (GL_REPEAT).
    double at(double x, double y, int scale, int channel) const {
        const double fx = x / scale - 0.5;
        const double fy = y / scale - 0.5;
        const int x0 = static_cast<int>(std::floor(fx));
        const int y0 = static_cast<int>(std::floor(fy));
        const double ax = fx - x0;
        const double ay = fy - y0;
        auto v = [&](int i, int j) {
            i = (i % width + width) % width;
            j = (j % height + height) % height;
            return values[(static_cast<size_t>(j) * width + i) * channels + channel];
        };
        return (v(x0, y0) * (1 - ax) + v(x0 + 1, y0) * ax) * (1 - ay) +
               (v(x0, y0 + 1) * (1 - ax) + v(x0 + 1, y0 + 1) * ax) * ay;
    }
};

std::vector<Level> mipmaps(const std::vector<uint8_t>& atlas, int count) {
    std::vector<Level> levels = {{width, height, std::vector<double>(atlas.begin(), atlas.end())}};
    while (static_cast<int>(levels.size()) < count) {
        const Level& below = levels.back();
        Level level = {below.width / 2, below.height / 2, {}};
        level.values.resize(static_cast<size_t>(level.width) * level.height * channels);
        for (int y = 0; y < level.height; ++y) {
            for (int x = 0; x < level.width; ++x) {
                for (int c = 0; c < channels; ++c) {
                    auto v = [&](int i, int j) {
                        return below
                            .values[(static_cast<size_t>(j) * below.width + i) * channels + c];
                    };
                    level.values[(static_cast<size_t>(y) * level.width + x) * channels + c] =
                        (v(2 * x, 2 * y) + v(2 * x + 1, 2 * y) + v(2 * x, 2 * y + 1) +
                         v(2 * x + 1, 2 * y + 1)) /
                        4.0;
                }
            }
        }
        levels.push_back(std::move(level));
    }
    return levels;
}

// The face on whose side of the cut the point lies, a little way towards normal.
int faceAt(const std::vector<MeshFace>& faces, double x, double y) {
    for (size_t f = 0; f < faces.size(); ++f) {
        if (distanceToFace(faces[f], x, y) == 0.0) {
            return static_cast<int>(f);
        }
    }
    return -1;
}

TEST(ResampleGutter, MipmapLevelsShowNoJumpAcrossAnyCut) {
    const std::vector<uint8_t> picture = smoothPicture();
    std::vector<uint8_t> atlas;
    std::string error;
    ASSERT_TRUE(polyorb::resampleAtlasInto({width, height, channels, picture.data()}, width, height,
                                           0, atlas, error))
        << error;
    // Levels 0 to 4: a level-4 texel spans 16 texels, the gutter's promised width.
    const std::vector<Level> levels = mipmaps(atlas, 5);
    const std::vector<MeshFace> faces = meshFaces(width, height);

    // Rounding of the picture and the atlas to bytes, and the box's own blur.
    const double tolerance = 2.0;
    double worstExcess = -HUGE_VAL;
    int checked = 0;
    for (const auto& cut : Polyorb::seamSegments) {
        const double ax = cut[0] * width, ay = cut[1] * height;
        const double bx = cut[2] * width, by = cut[3] * height;
        const double length = std::hypot(bx - ax, by - ay);
        const double nx = -(by - ay) / length, ny = (bx - ax) / length;
        // The two cuts in line with the net's left and right borders also end at the atlas's
        // sides, where the texture wraps around.
        const bool border = cut[0] == 0.0f || cut[2] > 0.99f;
        std::vector<double> fractions = {0.25, 0.4, 0.5, 0.6, 0.75};
        if (border) {
            fractions.insert(fractions.end(), {0.03, 0.97});
        }
        for (const double fraction : fractions) {
            const double px = ax + fraction * (bx - ax);
            const double py = ay + fraction * (by - ay);
            // Which side of the cut the face is on.
            double side = 1.0;
            int face = faceAt(faces, px + nx * 0.5, py + ny * 0.5);
            if (face < 0) {
                side = -1.0;
                face = faceAt(faces, px - nx * 0.5, py - ny * 0.5);
            }
            ASSERT_GE(face, 0) << "no face beside the cut at " << px << ", " << py;
            EXPECT_EQ(faceAt(faces, px - side * nx * 0.5, py - side * ny * 0.5), -1)
                << "a cut has a face on one side only";
            for (size_t k = 0; k < levels.size(); ++k) {
                const int scale = 1 << k;
                const double inX = px + side * nx * scale, inY = py + side * ny * scale;
                const double outX = px - side * nx * scale, outY = py - side * ny * scale;
                const MeshFace& f = faces[static_cast<size_t>(face)];
                const Vec3 inPoint = spherePoint(f, weights(f, inX, inY));
                const Vec3 outPoint = spherePoint(f, weights(f, outX, outY));
                for (int c = 0; c < channels; ++c) {
                    const double jump = std::fabs(levels[k].at(inX, inY, scale, c) -
                                                  levels[k].at(outX, outY, scale, c));
                    const double variation =
                        std::fabs(sourceValue(inPoint, c) - sourceValue(outPoint, c));
                    worstExcess = std::max(worstExcess, jump - variation);
                    EXPECT_LE(jump, variation + tolerance)
                        << "level " << k << ", cut at " << px << ", " << py << ", channel " << c;
                    ++checked;
                }
            }
        }
    }
    EXPECT_GT(checked, 20 * 5 * 3 * 5);
    std::cout << "worst jump beyond the picture's own variation: " << worstExcess
              << " of 255, tolerance " << tolerance << "\n";
}

// At a pole every level shows the pole's own colour, within what the picture varies over the
// level's texel there: the texture wraps from the top row to the bottom one, so the gutter under
// the net must carry on the north pole's surroundings, and the one above it the south pole's.
TEST(ResampleGutter, PolesKeepTheirColourAtEveryMipmapLevel) {
    const std::vector<uint8_t> picture = smoothPicture();
    std::vector<uint8_t> atlas;
    std::string error;
    ASSERT_TRUE(polyorb::resampleAtlasInto({width, height, channels, picture.data()}, width, height,
                                           0, atlas, error))
        << error;
    const std::vector<Level> levels = mipmaps(atlas, 5);
    const double texelDegrees = 63.5 / 372.0;
    for (int column = 0; column < 5; ++column) {
        const double northX = (2 * column + 1) * 186.0 * width / 2048.0;
        const double southX = (2 * column + 2) * 186.0 * width / 2048.0;
        const double southY = 966.0 * height / 1024.0;
        for (size_t k = 0; k < levels.size(); ++k) {
            const int scale = 1 << k;
            // A level-k texel and the bilinear step beside it: about 1.5 texels of reach.
            const double reach = 1.5 * scale * texelDegrees * std::acos(-1.0) / 180.0;
            for (int c = 0; c < channels; ++c) {
                // A coordinate moves by at most 127.5 * sin(reach) from its value at the pole.
                const double allowed = 127.5 * std::sin(reach) + 2.0;
                EXPECT_LE(
                    std::fabs(levels[k].at(northX, 0.0, scale, c) - sourceValue({0, 0, 1}, c)),
                    allowed)
                    << "north pole of column " << column << ", level " << k << ", channel " << c;
                EXPECT_LE(
                    std::fabs(levels[k].at(southX, southY, scale, c) - sourceValue({0, 0, -1}, c)),
                    allowed)
                    << "south pole of column " << column << ", level " << k << ", channel " << c;
            }
        }
    }
}

}  // namespace
