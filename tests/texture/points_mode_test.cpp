// Points mode on the real viewer's screen: the mesh's corners, which all lie on cuts of the
// atlas's net, are drawn in the atlas's colours there, lit as the untextured sphere is.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "atlas_files.h"
#include "failure_picture.h"
#include "sphere_view.h"
#include "viewer_run.h"

using polyorb::Picture;
using polyorb::Rgb;

namespace {

constexpr int level = 3;

// The atlas bilinearly sampled at a point given in atlas units, as the texture unit samples its
// full-size level: the four texels whose centres surround the point.
std::array<double, 3> sampleAtlas(const AtlasPicture& atlas, double atlasX, double atlasY) {
    const double u = atlasX / 2048.0 * atlas.width - 0.5;
    const double v = atlasY / 1024.0 * atlas.height - 0.5;
    const int x0 = static_cast<int>(std::floor(u));
    const int y0 = static_cast<int>(std::floor(v));
    const double fu = u - x0;
    const double fv = v - y0;
    std::array<double, 3> mean = {0, 0, 0};
    for (int dy = 0; dy <= 1; ++dy) {
        for (int dx = 0; dx <= 1; ++dx) {
            const int x = std::clamp(x0 + dx, 0, atlas.width - 1);
            const int y = std::clamp(y0 + dy, 0, atlas.height - 1);
            const double weight = (dx ? fu : 1 - fu) * (dy ? fv : 1 - fv);
            const uint8_t* texel = &atlas.rgba[(static_cast<std::size_t>(y) * atlas.width + x) * 4];
            for (int k = 0; k < 3; ++k) {
                mean[k] += weight * texel[k];
            }
        }
    }
    return mean;
}

// One corner of the level-3 mesh on the screen. A corner on a cut of the net has a place on
// each side of it in the atlas; the flat mesh draws a point for every triangle that has it, so
// the last one drawn may come from either.
struct Corner {
    double screenX = 0;
    double screenY = 0;
    std::vector<std::array<double, 2>> atlasPlaces;  // atlas units
};

// The distinct corners that face the eye, away from the overlay's text.
std::vector<Corner> cornersInFront(const Orbit& orbit) {
    std::vector<Corner> corners;
    for (int face = 0; face < 20; ++face) {
        for (int i = 0; i <= level; ++i) {
            for (int j = 0; i + j <= level; ++j) {
                const std::array<double, 3> weights = {double(i) / level, double(j) / level,
                                                       double(level - i - j) / level};
                const FaceSample s = sampleFace(face, weights, orbit, 500, 500);
                if (s.facing <= 0.3 || s.screenY <= 90 || s.screenY >= 460) {
                    continue;
                }
                auto same = std::find_if(corners.begin(), corners.end(), [&](const Corner& c) {
                    return std::hypot(c.screenX - s.screenX, c.screenY - s.screenY) < 0.5;
                });
                if (same == corners.end()) {
                    same = corners.insert(corners.end(), Corner{s.screenX, s.screenY, {}});
                }
                same->atlasPlaces.push_back({s.atlasX, s.atlasY});
            }
        }
    }
    return corners;
}

// The lit pixel of the untextured point at the corner: the brightest in a 3 x 3 block.
bool pointPixel(const Picture& grey, const Corner& corner, int& px, int& py) {
    int best = 0;
    const int cx = static_cast<int>(corner.screenX);
    const int cy = static_cast<int>(corner.screenY);
    for (int y = cy - 1; y <= cy + 1; ++y) {
        for (int x = cx - 1; x <= cx + 1; ++x) {
            if (grey.at(x, y).r > best) {
                best = grey.at(x, y).r;
                px = x;
                py = y;
            }
        }
    }
    return best > 0;
}

// Whether seen is the atlas's colour at one of the corner's places under the lighting lit,
// within the rounding of the texture unit, and bright enough not to pass for black.
bool showsTheAtlas(const AtlasPicture& atlas, const Corner& corner, const Rgb& seen,
                   const Rgb& lit) {
    const int got[3] = {seen.r, seen.g, seen.b};
    if (std::max({got[0], got[1], got[2]}) < lit.r / 4) {
        return false;
    }
    for (const std::array<double, 2>& place : corner.atlasPlaces) {
        const std::array<double, 3> texel = sampleAtlas(atlas, place[0], place[1]);
        bool close = true;
        for (int k = 0; k < 3; ++k) {
            close = close && std::abs(got[k] - texel[k] * lit.r / 255.0) <= 8;
        }
        if (close) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Every corner lies on a cut of the net, where an outline drawn on the cut would make every
// point black. Only the one inner corner of each face, its centre, may fall on the face's
// number, so most points show the fill.
TEST(PointsMode, MostCornersInFrontShowTheAtlasColourNotBlack) {
    TempFolder textured;
    ASSERT_TRUE(copyBuiltAtlas(textured.atlasPath()));
    AtlasPicture atlas;
    ASSERT_TRUE(decodeAtlas(textured.atlasPath(), atlas));
    const ViewerRun withAtlas = runViewer(textured.path(), 0, 0, {"d", "D"});
    ASSERT_TRUE(withAtlas.started);
    TempFolder bare;
    const ViewerRun withoutAtlas = runViewer(bare.path(), 0, 0, {"d", "D"});
    ASSERT_TRUE(withoutAtlas.started);

    const std::vector<Corner> corners = cornersInFront({0, 0, 3});
    ASSERT_GE(corners.size(), 12u);
    std::size_t good = 0;
    std::ostringstream misses;
    for (const Corner& corner : corners) {
        int x = 0;
        int y = 0;
        if (!pointPixel(withoutAtlas.picture, corner, x, y)) {
            misses << "no point drawn near (" << corner.screenX << ", " << corner.screenY << ")\n";
            continue;
        }
        const Rgb& seen = withAtlas.picture.at(x, y);
        if (showsTheAtlas(atlas, corner, seen, withoutAtlas.picture.at(x, y))) {
            ++good;
        } else {
            misses << "point at (" << x << ", " << y << ") shows " << int{seen.r} << ","
                   << int{seen.g} << "," << int{seen.b} << "\n";
        }
    }
    EXPECT_GE(good * 4, corners.size() * 3)
        << good << " of " << corners.size() << " corners show the atlas\n"
        << misses.str();
    gui::keepPictureOnFailure(withAtlas.picture, FAILURE_PICTURE_DIR, "textured");
    gui::keepPictureOnFailure(withoutAtlas.picture, FAILURE_PICTURE_DIR, "untextured");
}
