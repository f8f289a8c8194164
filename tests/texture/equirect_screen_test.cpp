// An atlas made by make_atlas --from, on the real viewer's screen: a picture of a few large
// shapes at known latitudes and longitudes shows each of them where the projection of the sphere
// puts it, north up and east to the right.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "atlas_files.h"
#include "failure_picture.h"
#include "polyorb/bmp_writer.h"
#include "sphere_view.h"
#include "viewer_run.h"

using polyorb::Picture;
using polyorb::Rgb;

namespace {

const double pi = std::acos(-1.0);

enum class Shape { northCap, southCap, equatorBand, eastPatch, elsewhere, unsure };

// The shapes in degrees. The patch lies north-east of the point the viewer shows first
// (longitude -90, latitude 0): on screen it must be up and to the right of the centre.
// Points within margin degrees of a shape's border are unsure.
Shape shapeAt(double lon, double lat, double margin) {
    auto near = [&](double value, double border) { return std::fabs(value - border) < margin; };
    if (near(lat, 40) || near(lat, -40) || near(lat, 12) || near(lat, -12)) {
        return Shape::unsure;
    }
    if (lat > 40) {
        return Shape::northCap;
    }
    if (lat < -40) {
        return Shape::southCap;
    }
    if (std::fabs(lat) < 12) {
        return Shape::equatorBand;
    }
    const bool inLatitude = lat > 18 && lat < 34;
    const bool inLongitude = lon > -60 && lon < -20;
    if ((inLatitude || near(lat, 18) || near(lat, 34)) &&
        (inLongitude || near(lon, -60) || near(lon, -20))) {
        if (near(lat, 18) || near(lat, 34) || near(lon, -60) || near(lon, -20)) {
            return Shape::unsure;
        }
        return Shape::eastPatch;
    }
    return Shape::elsewhere;
}

const std::map<Shape, Rgb> shapeColours = {
    {Shape::northCap, {230, 40, 40}},    {Shape::southCap, {40, 40, 230}},
    {Shape::equatorBand, {40, 210, 40}}, {Shape::eastPatch, {230, 230, 40}},
    {Shape::elsewhere, {40, 210, 210}},
};

bool writeShapesPicture(const std::string& path, int width, int height) {
    std::vector<uint8_t> rgb;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const double lon = (column + 0.5) / width * 360.0 - 180.0;
            const double lat = 90.0 - (row + 0.5) / height * 180.0;
            const Rgb colour = shapeColours.at(shapeAt(lon, lat, 0.0));
            rgb.insert(rgb.end(), {colour.r, colour.g, colour.b});
        }
    }
    return polyorb::writeFile(path, polyorb::encodeBmp24(width, height, rgb));
}

// Which shape's colour a lit pixel shows: the lighting scales all three channels alike, so the
// ratios tell the colours apart. Black, the grey wireframe and the overlay text are none.
Shape shapeOfPixel(const Rgb& p) {
    const int high = std::max({p.r, p.g, p.b});
    if (high < 40 || (std::abs(p.r - p.g) < 20 && std::abs(p.g - p.b) < 20)) {
        return Shape::unsure;
    }
    const auto strong = [&](int channel) { return channel > high * 0.6; };
    const bool r = strong(p.r), g = strong(p.g), b = strong(p.b);
    if (r && g && !b)
        return Shape::eastPatch;
    if (g && b && !r)
        return Shape::elsewhere;
    if (r && !g && !b)
        return Shape::northCap;
    if (b && !r && !g)
        return Shape::southCap;
    if (g && !r && !b)
        return Shape::equatorBand;
    return Shape::unsure;
}

// The shape most pixels around a point show, so that a wireframe line through it does not count.
Shape shapeAround(const Picture& picture, double x, double y) {
    std::map<Shape, int> votes;
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const int px = static_cast<int>(x) + dx;
            const int py = static_cast<int>(y) + dy;
            if (px >= 0 && py >= 0 && px < picture.width && py < picture.height) {
                ++votes[shapeOfPixel(picture.at(px, py))];
            }
        }
    }
    votes.erase(Shape::unsure);
    Shape best = Shape::unsure;
    int most = 0;
    for (const auto& [shape, count] : votes) {
        if (count > most) {
            best = shape;
            most = count;
        }
    }
    return best;
}

TEST(EquirectangularAtlasOnScreen, ShapesAppearWhereTheProjectionPutsThem) {
    TempFolder folder;
    const std::string picture = folder.path() + "/shapes.bmp";
    ASSERT_TRUE(writeShapesPicture(picture, 720, 360));
    const std::string command = std::string("'") + MAKE_ATLAS_PATH + "' --from '" + picture +
                                "' --size 1024x512 '" + folder.path() + "/shapes_atlas.bmp'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    // A relative path, from the folder the viewer starts in; a smooth mesh close to the sphere.
    const ViewerRun run = runViewer(folder.path(), 0, 0, {}, 0,
                                    {"--atlas", "shapes_atlas.bmp", "--smooth", "--level", "8"});
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.errorOutput, "");
    EXPECT_TRUE(run.exitedWithZero) << run.end;

    std::map<Shape, int> seen;
    int checked = 0;
    int wrong = 0;
    for (double lat = -85; lat <= 85; lat += 2.5) {
        for (double lon = -180; lon < 180; lon += 2.5) {
            const Shape expected = shapeAt(lon, lat, 4.0);
            const double la = lat * pi / 180, lo = lon * pi / 180;
            const FaceSample screen = projectSpherePoint(
                {std::cos(la) * std::cos(lo), std::cos(la) * std::sin(lo), std::sin(la)}, Orbit{},
                run.picture.width, run.picture.height);
            // Clear of the limb, and of the overlay's text in the top-left and bottom corners.
            if (expected == Shape::unsure || screen.facing < 0.35 ||
                (screen.screenX < 200 && screen.screenY < 90) || screen.screenY > 470) {
                continue;
            }
            ++checked;
            const Shape shown = shapeAround(run.picture, screen.screenX, screen.screenY);
            if (shown != expected) {
                if (++wrong <= 5) {
                    ADD_FAILURE() << "longitude " << lon << ", latitude " << lat << " at pixel "
                                  << screen.screenX << ", " << screen.screenY << " shows shape "
                                  << static_cast<int>(shown) << ", not "
                                  << static_cast<int>(expected);
                }
            } else {
                ++seen[shown];
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "of " << checked;
    for (const auto& [shape, colour] : shapeColours) {
        EXPECT_GE(seen[shape], 5) << "shape " << static_cast<int>(shape) << " barely checked";
    }
    if (HasFailure()) {
        gui::keepPictureOnFailure(run.picture, FAILURE_PICTURE_DIR);
    }
}

}  // namespace
