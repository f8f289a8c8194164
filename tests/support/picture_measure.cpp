/*
 * Compares pictures pixel by pixel, counts matches in a central circle and measures a drawn disc,
 * along with the radius that projection predicts for it. Distances are taken from the exact window
 * centre, which may fall inside a pixel.
 */
#include "picture_measure.h"

#include <cmath>

using polyorb::Picture;
using polyorb::Rgb;

namespace gui {

int countDifferentPixels(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) {
        // Pictures of different sizes count as wholly different: 2x2 against 3x1 gives 4 + 3 = 7.
        return a.width * a.height + b.width * b.height;
    }
    int count = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        count += a.pixels[i] != b.pixels[i] ? 1 : 0;
    }
    return count;
}

CircleCount countInCentralCircle(const Picture& picture, double radius,
                                 const std::function<bool(const Rgb&)>& test) {
    CircleCount count;
    const double cx = picture.width / 2.0;
    const double cy = picture.height / 2.0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // The half moves the test point to the middle of the pixel.
            const double dx = x + 0.5 - cx;
            const double dy = y + 0.5 - cy;
            if (dx * dx + dy * dy <= radius * radius) {
                ++count.total;
                count.matching += test(picture.at(x, y)) ? 1 : 0;
            }
        }
    }
    return count;
}

namespace {

// How many pixels from (x, y) on, stepping by (dx, dy), are drawn before a black one or the edge.
int drawnRun(const Picture& picture, int x, int y, int dx, int dy) {
    int run = 0;
    while (x >= 0 && x < picture.width && y >= 0 && y < picture.height &&
           !isBlack(picture.at(x, y))) {
        ++run;
        x += dx;
        y += dy;
    }
    return run;
}

}  // namespace

DiscReach measureDisc(const Picture& picture) {
    // Pixel x covers [x, x + 1); the centre of the window lies on a pixel corner for even sizes.
    const int cx = picture.width / 2;
    const int cy = picture.height / 2;
    const double halfWidth = picture.width / 2.0;
    const double halfHeight = picture.height / 2.0;
    DiscReach reach;
    // For a width of 5 the centre is 2.5 and cx is 2: three drawn pixels to the right give 2 + 3 -
    // 2.5 = 2.5, and two to the left give 0.5 + 2 = 2.5.
    reach.right = cx + drawnRun(picture, cx, cy, 1, 0) - halfWidth;
    reach.left = halfWidth - cx + drawnRun(picture, cx - 1, cy, -1, 0);
    reach.down = cy + drawnRun(picture, cx, cy, 0, 1) - halfHeight;
    reach.up = halfHeight - cy + drawnRun(picture, cx, cy - 1, 0, -1);
    return reach;
}

double projectedRadius(double distance, int windowHeight) {
    const double pi = 3.14159265358979323846;
    // tan(asin(1 / d)) equals 1 / sqrt(d * d - 1), so distance must exceed 1. Distance 3 and
    // height 600 give about 256 pixels.
    return windowHeight / 2.0 / std::sqrt(distance * distance - 1.0) / std::tan(22.5 * pi / 180.0);
}

}  // namespace gui
