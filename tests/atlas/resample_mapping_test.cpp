// The resampled atlas measured in degrees. The source picture encodes, at every pixel, its own
// column and row in two bytes each (low byte, high byte), so the resampler's weighted means give
// back the exact picture point they read; that point is decoded to a direction and compared with
// the sphere point the texel stands for in the mesh. A second picture with the columns moved
// half a turn covers the longitudes where the first one wraps around.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "resample_atlas.h"
#include "resample_test_support.h"

using namespace resampletest;

namespace {

const double pi = std::acos(-1.0);

// Columns counted from shift instead of from 0.
std::vector<uint8_t> encodedPicture(int width, int height, int shift) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const int value = (column + shift) % width;
            uint8_t* p = &pixels[(static_cast<size_t>(row) * static_cast<size_t>(width) +
                                  static_cast<size_t>(column)) *
                                 4];
            p[0] = static_cast<uint8_t>(value & 255);
            p[1] = static_cast<uint8_t>(value >> 8);
            p[2] = static_cast<uint8_t>(row & 255);
            p[3] = static_cast<uint8_t>(row >> 8);
        }
    }
    return pixels;
}

struct MappingCase {
    const char* name;
    int atlasWidth;
    int atlasHeight;
    int sourceWidth;
    int sourceHeight;
    // Worst angle, in degrees, between a texel's decoded direction and its sphere point, up to
    // 89 degrees of latitude.
    double angleBound;
};

// The case's name in test listings, not its bytes.
void PrintTo(const MappingCase& c, std::ostream* out) {
    *out << c.name;
}

class ResampleMapping : public testing::TestWithParam<MappingCase> {};

TEST_P(ResampleMapping, EveryTexelShowsItsSpherePoint) {
    const MappingCase& c = GetParam();
    const std::vector<uint8_t> plain = encodedPicture(c.sourceWidth, c.sourceHeight, 0);
    const std::vector<uint8_t> turned =
        encodedPicture(c.sourceWidth, c.sourceHeight, c.sourceWidth / 2);
    std::vector<float> atlasPlain;
    std::vector<float> atlasTurned;
    std::string refusal;
    ASSERT_TRUE(polyorb::resampleAtlas({c.sourceWidth, c.sourceHeight, 4, plain.data()},
                                       c.atlasWidth, c.atlasHeight, 0, atlasPlain, refusal))
        << refusal;
    ASSERT_TRUE(polyorb::resampleAtlas({c.sourceWidth, c.sourceHeight, 4, turned.data()},
                                       c.atlasWidth, c.atlasHeight, 0, atlasTurned, refusal))
        << refusal;
    ASSERT_EQ(atlasPlain.size(), static_cast<size_t>(c.atlasWidth) * c.atlasHeight * 4);

    const std::vector<MeshFace> faces = meshFaces(c.atlasWidth, c.atlasHeight);
    // Near the poles the columns a texel reads span every longitude, so only the latitude is
    // checked there: within half a source row (rows are clamped) and one texel's reach.
    const double halfRow = 90.0 / c.sourceHeight;
    const double texelReach = 63.5 / (372.0 * c.atlasWidth / 2048.0);
    const double polarLatitudeBound = halfRow + 1.5 * texelReach;
    double worstInside = 0;
    double worstGutter = 0;
    double worstPolarLatitude = 0;
    int inside = 0;
    int gutter = 0;
    int failures = 0;
    for (int y = 0; y < c.atlasHeight; ++y) {
        for (int x = 0; x < c.atlasWidth; ++x) {
            const double cx = x + 0.5;
            const double cy = y + 0.5;
            // The face holding the texel, or the nearest one when it is clearly nearest and at
            // most 16 texels away.
            size_t nearest = 0;
            double d1 = HUGE_VAL;
            double d2 = HUGE_VAL;
            for (size_t f = 0; f < faces.size(); ++f) {
                const double d = distanceToFace(faces[f], cx, cy);
                if (d < d1) {
                    d2 = d1;
                    d1 = d;
                    nearest = f;
                } else if (d < d2) {
                    d2 = d;
                }
            }
            const bool isInside = d1 == 0.0;
            if (!isInside && (d1 > 16.0 || d2 - d1 < 1.0)) {
                continue;
            }
            const Vec3 expected = spherePoint(faces[nearest], weights(faces[nearest], cx, cy));
            const double longitude = std::atan2(expected[1], expected[0]) * 180.0 / pi;
            const bool useTurned = std::fabs(longitude) > 90.0;
            const float* v =
                &(useTurned ? atlasTurned
                            : atlasPlain)[(static_cast<size_t>(y) * c.atlasWidth + x) * 4];
            double column = v[0] + 256.0 * v[1];
            if (useTurned) {
                column -= c.sourceWidth / 2;
                if (column < -0.5) {
                    column += c.sourceWidth;
                }
            }
            const double row = v[2] + 256.0 * v[3];
            const double lon = ((column + 0.5) / c.sourceWidth * 360.0 - 180.0) * pi / 180.0;
            const double lat = (90.0 - (row + 0.5) / c.sourceHeight * 180.0) * pi / 180.0;
            const Vec3 decoded = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon),
                                  std::sin(lat)};
            if (std::fabs(latitudeDegrees(expected)) > 89.0) {
                const double error = std::fabs(lat * 180.0 / pi - latitudeDegrees(expected));
                worstPolarLatitude = std::max(worstPolarLatitude, error);
                failures += error > polarLatitudeBound;
                continue;
            }
            const double error = angleDegrees(decoded, expected);
            if (isInside) {
                worstInside = std::max(worstInside, error);
                ++inside;
            } else {
                worstGutter = std::max(worstGutter, error);
                ++gutter;
            }
            if (error > c.angleBound && failures++ < 5) {
                ADD_FAILURE() << "texel " << x << ", " << y << (isInside ? " in" : " near")
                              << " face " << nearest << ": " << error << " degrees off";
            }
        }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_GT(inside, c.atlasWidth * c.atlasHeight / 2);
    EXPECT_GT(gutter, c.atlasWidth * c.atlasHeight / 20);
    EXPECT_LE(worstInside, c.angleBound);
    EXPECT_LE(worstGutter, c.angleBound);
    EXPECT_LE(worstPolarLatitude, polarLatitudeBound);
    std::cout << c.name << ": worst angle inside the faces " << worstInside
              << " degrees, in the 16-texel gutter " << worstGutter << ", bound " << c.angleBound
              << "; worst latitude within 1 degree of a pole " << worstPolarLatitude << ", bound "
              << polarLatitudeBound << "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ResampleMapping,
    testing::Values(MappingCase{"sameSize", 1024, 512, 1024, 512, 0.01},
                    MappingCase{"largePictureSmallAtlas", 512, 256, 2048, 1024, 0.03},
                    MappingCase{"smallPictureLargeAtlas", 1024, 512, 400, 200, 0.01},
                    MappingCase{"notTwiceAsWide", 600, 300, 720, 480, 0.02}),
    [](const testing::TestParamInfo<MappingCase>& param) { return std::string(param.param.name); });

}  // namespace
