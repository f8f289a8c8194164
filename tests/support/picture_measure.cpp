#include "picture_measure.h"

namespace gui {

int countDifferentPixels(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) {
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

DiscReach measureDisc(const Picture& picture) {
    // Pixel x covers [x, x + 1); the centre of the window lies on a pixel corner for even sizes.
    const int cx = picture.width / 2;
    const int cy = picture.height / 2;
    DiscReach reach;
    int x = cx;
    while (x < picture.width && !isBlack(picture.at(x, cy))) {
        ++x;
    }
    reach.right = x - picture.width / 2.0;
    x = cx - 1;
    while (x >= 0 && !isBlack(picture.at(x, cy))) {
        --x;
    }
    reach.left = picture.width / 2.0 - (x + 1);
    int y = cy;
    while (y < picture.height && !isBlack(picture.at(cx, y))) {
        ++y;
    }
    reach.down = y - picture.height / 2.0;
    y = cy - 1;
    while (y >= 0 && !isBlack(picture.at(cx, y))) {
        --y;
    }
    reach.up = picture.height / 2.0 - (y + 1);
    return reach;
}

}  // namespace gui
