// The viewer's GeoJSON layers and graticule on real pixels: a line along the equator and one
// along a meridian land on the lines of an atlas made from a picture that has them, a point's
// mark and name show where the sphere puts it and only on the near side, and G shows and hides
// the graticule. The viewer resamples the picture itself (--from).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

#include "failure_picture.h"
#include "picture_measure.h"
#include "polyorb/bmp_writer.h"
#include "scratch_folder.h"
#include "viewer_app.h"
#include "x_server.h"

using polyorb::Picture;
using polyorb::Rgb;

namespace {

// The picture's two lines, 1.5 degrees each side: a blue equator and a red meridian at -60.
constexpr double bandHalf = 1.5;
constexpr double meridian = -60;

std::vector<std::uint8_t> bandPicture(int width, int height) {
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < height; ++y) {
        const double latitude = 90 - (y + 0.5) / height * 180;
        for (int x = 0; x < width; ++x) {
            const double longitude = (x + 0.5) / width * 360 - 180;
            const bool equator = std::abs(latitude) <= bandHalf;
            const bool onMeridian = std::abs(longitude - meridian) <= bandHalf;
            const std::uint8_t r = equator ? 30 : onMeridian ? 230 : 60;
            const std::uint8_t b = equator ? 230 : onMeridian ? 30 : 60;
            rgb.insert(rgb.end(),
                       {r, static_cast<std::uint8_t>(equator || onMeridian ? 30 : 60), b});
        }
    }
    return rgb;
}

bool isYellow(const Rgb& p) {
    return p.r == 255 && p.g == 255 && p.b == 0;
}
bool isGraticule(const Rgb& p) {
    return p.r == 89 && p.g == 140 && p.b == 255;
}
// The bands, lit down to dim red or blue near the rim.
bool isBand(const Rgb& p) {
    return std::max(p.r, p.b) > 1.4 * p.g + 3;
}

int count(const Picture& picture, bool (*test)(const Rgb&)) {
    int found = 0;
    for (const Rgb& p : picture.pixels) {
        found += test(p) ? 1 : 0;
    }
    return found;
}

class GlobeLayersPicture : public ::testing::Test {
  protected:
    void SetUp() override {
        server_ = gui::sharedXServer(false);
        ASSERT_NE(server_, nullptr);
        ASSERT_FALSE(folder_.path().empty());
        ASSERT_TRUE(polyorb::writeFile(folder_.file("bands.bmp"),
                                       polyorb::encodeBmp24(1440, 720, bandPicture(1440, 720))));
        std::ofstream(folder_.file("lines.json"))
            << "{\"type\": \"FeatureCollection\", \"features\": ["
               "{\"type\": \"Feature\", \"properties\": {\"name\": \"along the equator\"}, "
               "\"geometry\": {\"type\": \"LineString\", \"coordinates\": [[-150, 0], [-30, 0]]}},"
               "{\"type\": \"Feature\", \"properties\": null, \"geometry\": {\"type\": "
               "\"LineString\", \"coordinates\": [[-60, -60], [-60, 60]]}},"
               "{\"type\": \"Feature\", \"properties\": {\"name\": \"HERE\"}, \"geometry\": "
               "{\"type\": \"Point\", \"coordinates\": [-120, 30]}}]}";
    }

    void TearDown() override {
        if (viewer_ != nullptr) {
            gui::keepPictureOnFailure(viewer_->lastPicture(), FAILURE_PICTURE_DIR);
            viewer_->process().stop();
        }
    }

    // The viewer at level 8, smooth, on the band picture; its first frame.
    Picture start(bool withLines) {
        if (viewer_ != nullptr) {
            viewer_->process().stop();
        }
        viewer_ = std::make_unique<gui::ViewerApp>(*server_);
        std::vector<std::string> command = {POLYORB_PATH, "--level", "8",
                                            "--smooth",   "--from",  folder_.file("bands.bmp")};
        if (withLines) {
            command.insert(command.end(), {"--geojson", folder_.file("lines.json")});
        }
        Picture first;
        EXPECT_TRUE(viewer_->start(command, folder_.path(), POLYORB_PATH));
        EXPECT_TRUE(viewer_->capture(first));
        return first;
    }

    gui::XServer* server_ = nullptr;
    polyorbtest::ScratchFolder folder_{"polyorb-layers-test"};
    std::unique_ptr<gui::ViewerApp> viewer_;
};

TEST_F(GlobeLayersPicture, TheEquatorAndAMeridianLandOnThePictureLines) {
    const Picture plain = start(false);
    ASSERT_EQ(count(plain, isYellow), 0);
    const Picture drawn = start(true);
    // Each line pixel lies between band pixels of the frame without the lines, across or along
    // its line: the mesh's wire may cross the band's middle.
    const auto bandAround = [&](int x, int y, int dx, int dy) {
        bool before = false;
        bool after = false;
        for (int step = 1; step <= 3; ++step) {
            before = before || isBand(plain.at(x - step * dx, y - step * dy));
            after = after || isBand(plain.at(x + step * dx, y + step * dy));
        }
        return before && after;
    };
    int lines = 0;
    int onBands = 0;
    int onWire = 0;  // where the wire hides the band, near the rim where its lines crowd
    for (int y = 3; y < drawn.height - 3; ++y) {
        for (int x = 3; x < drawn.width - 3; ++x) {
            if (!isYellow(drawn.at(x, y))) {
                continue;
            }
            ++lines;
            if (isBand(plain.at(x, y)) || bandAround(x, y, 1, 0) || bandAround(x, y, 0, 1)) {
                ++onBands;
            } else {
                onWire += gui::isWireGrey(plain.at(x, y)) ? 1 : 0;
            }
        }
    }
    // The equator spans most of the disc's width, the meridian most of its height.
    EXPECT_GT(lines, 500);
    EXPECT_LE(onWire, lines / 50);
    EXPECT_EQ(onBands + onWire, lines);
}

bool isMagenta(const Rgb& p) {
    return p.r == 255 && p.g == 0 && p.b == 255;
}
bool isWhite(const Rgb& p) {
    return p.r == 255 && p.g == 255 && p.b == 255;
}

// The point's mark where the sphere puts it, its name beside it; both gone once a drag has turned
// the point to the far side.
TEST_F(GlobeLayersPicture, APointsMarkAndNameShowOnlyOnTheNearSide) {
    const Picture front = start(true);
    // Longitude -120 is 30 degrees west of the front (-90), latitude 30 north: up and to the left.
    int sumX = 0;
    int sumY = 0;
    const int marks = count(front, isMagenta);
    ASSERT_GT(marks, 0);
    for (int y = 0; y < front.height; ++y) {
        for (int x = 0; x < front.width; ++x) {
            if (isMagenta(front.at(x, y))) {
                sumX += x;
                sumY += y;
            }
        }
    }
    const double markX = static_cast<double>(sumX) / marks;
    const double markY = static_cast<double>(sumY) / marks;
    // The unit sphere from distance 3 under a 45-degree field of view, 500 pixels high.
    const double pixelsPerUnit = 250 / std::tan(22.5 * 3.14159265358979 / 180);
    const double x = -std::cos(30 * 3.14159265358979 / 180) * std::sin(30 * 3.14159265358979 / 180);
    const double y = std::sin(30 * 3.14159265358979 / 180);
    const double z = std::cos(30 * 3.14159265358979 / 180) * std::cos(30 * 3.14159265358979 / 180);
    EXPECT_NEAR(markX, 250 + x * pixelsPerUnit / (3 - z), 1.5);
    EXPECT_NEAR(markY, 250 - y * pixelsPerUnit / (3 - z), 1.5);
    // The name in white just right of the mark.
    const auto whiteBeside = [&](const Picture& picture) {
        int found = 0;
        for (int dy = -10; dy <= 10; ++dy) {
            for (int dx = 4; dx <= 40; ++dx) {
                found +=
                    isWhite(picture.at(static_cast<int>(markX) + dx, static_cast<int>(markY) + dy))
                        ? 1
                        : 0;
            }
        }
        return found;
    };
    EXPECT_GT(whiteBeside(front), 20);
    // 180 pixels to the right: half a turn about the pole.
    ASSERT_TRUE(viewer_->drag(1, 100, 250, 280, 250));
    Picture behind;
    ASSERT_TRUE(viewer_->waitForChange(front, behind));
    EXPECT_EQ(count(behind, isMagenta), 0);
    EXPECT_EQ(whiteBeside(behind), 0) << "the name still shows";
}

TEST_F(GlobeLayersPicture, GTogglesTheGraticule) {
    for (const bool withLines : {false, true}) {
        SCOPED_TRACE(withLines ? "with --geojson" : "without --geojson");
        const Picture first = start(withLines);
        EXPECT_EQ(count(first, isGraticule), 0) << "off at the start";
        ASSERT_TRUE(viewer_->pressKey("g"));
        Picture shown;
        ASSERT_TRUE(viewer_->waitForChange(first, shown));
        EXPECT_GT(count(shown, isGraticule), 2000);
        ASSERT_TRUE(viewer_->pressKey("G"));
        Picture hidden;
        EXPECT_TRUE(viewer_->waitForPicture(hidden, [&](const Picture& p) { return p == first; }));
    }
}

}  // namespace
