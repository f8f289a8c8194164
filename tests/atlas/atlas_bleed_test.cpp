// Outside the net: each border face's colour carried past the cut, then a dark background.
#include <gtest/gtest.h>

#include <cmath>

#include "atlas_test_support.h"

using polyorb::backgroundColour;
using polyorb::faceColour;
using polyorb::Rgb;

using namespace atlastest;

namespace {

// A point on a cut of the net, in pixels, with the unit normal of the cut.
struct CutPoint {
    double x, y;
    double normalX, normalY;
    int row;
};

// Points along every cut, taken from the mesh's own table of cuts, away from their ends where
// two faces' bleeds meet.
std::vector<CutPoint> cutPoints(const Picture& picture) {
    std::vector<CutPoint> points;
    for (int row = 0; row < 20; ++row) {
        const float* cut = Polyorb::seamSegments[row];
        const double ax = double{cut[0]} * picture.width, ay = double{cut[1]} * picture.height;
        const double bx = double{cut[2]} * picture.width, by = double{cut[3]} * picture.height;
        const double length = std::hypot(bx - ax, by - ay);
        for (double along : {0.2, 0.4, 0.6, 0.8}) {
            points.push_back({ax + along * (bx - ax), ay + along * (by - ay), -(by - ay) / length,
                              (bx - ax) / length, row + 1});
        }
    }
    return points;
}

bool isFaceFill(const Rgb& colour) {
    for (int face = 0; face < 20; ++face) {
        if (colour == faceColour(face)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Each cut has a face on one side and must show that face's fill on the other side too.
TEST(AtlasBleed, CutBordersCarryTheFaceColourOutward) {
    const Picture& picture = atlasPicture();
    for (const CutPoint& p : cutPoints(picture)) {
        for (double offset : {2.5, 6.0, 10.0, 14.0}) {
            const Rgb plus = picture.at(p.x + offset * p.normalX, p.y + offset * p.normalY);
            const Rgb minus = picture.at(p.x - offset * p.normalX, p.y - offset * p.normalY);
            EXPECT_TRUE(isFaceFill(plus) && plus == minus)
                << "cut " << p.row << " at (" << p.x << ", " << p.y << "), " << offset
                << " px either side: " << plus << " and " << minus;
        }
    }
}

// GLU builds the mipmaps of a 2048 x 1024 picture by halving it with 2 x 2 averages; at level 3
// one texel is the mean of an 8 x 8 block. Sampled bilinearly on a cut, such a texel must stay
// close to the face's brightness instead of mixing in the background.
TEST(AtlasBleed, MipmapLevel3StaysBrightOnTheCuts) {
    const Picture& picture = atlasPicture();
    const int block = 8;
    const int texelsX = picture.width / block;
    const int texelsY = picture.height / block;
    std::vector<double> level3(static_cast<size_t>(texelsX) * texelsY);
    for (int ty = 0; ty < texelsY; ++ty) {
        for (int tx = 0; tx < texelsX; ++tx) {
            double sum = 0.0;
            for (int y = 0; y < block; ++y) {
                for (int x = 0; x < block; ++x) {
                    sum += luma(picture.at(tx * block + x, ty * block + y));
                }
            }
            level3[static_cast<size_t>(ty) * texelsX + tx] = sum / (block * block);
        }
    }
    auto texel = [&](int tx, int ty) {
        return level3[static_cast<size_t>(std::clamp(ty, 0, texelsY - 1)) * texelsX +
                      std::clamp(tx, 0, texelsX - 1)];
    };
    for (const CutPoint& p : cutPoints(picture)) {
        const double u = p.x / block - 0.5;
        const double v = p.y / block - 0.5;
        const int tx = static_cast<int>(std::floor(u));
        const int ty = static_cast<int>(std::floor(v));
        const double fu = u - tx;
        const double fv = v - ty;
        const double sampled = (1 - fv) * ((1 - fu) * texel(tx, ty) + fu * texel(tx + 1, ty)) +
                               fv * ((1 - fu) * texel(tx, ty + 1) + fu * texel(tx + 1, ty + 1));
        // The fill of the face on either side (the bleed makes both sides the same).
        const double fill = luma(picture.at(p.x + 6 * p.normalX, p.y + 6 * p.normalY));
        EXPECT_GE(sampled, 0.75 * fill) << "cut " << p.row << " at (" << p.x << ", " << p.y << ")";
    }
}

// Points far from every face keep the background: the bleed is a band, not a flood.
TEST(AtlasBleed, FarFromTheNetIsBackground) {
    const Picture& picture = atlasPicture();
    const double points[][2] = {
        {0, 0},    {2047, 0},    {372, 4},     {1116, 4},  {1860, 8},   {0, 700},     {2047, 200},
        {0, 1023}, {1023, 1023}, {2047, 1023}, {558, 950}, {1302, 950}, {2040, 1000}, {100, 1010},
    };
    for (const auto& p : points) {
        EXPECT_EQ(picture.at(p[0], p[1]), backgroundColour)
            << "at (" << p[0] << ", " << p[1] << ")";
    }
    EXPECT_LT(luma(backgroundColour), 48.0);
}
