/*
 * Judges captured pictures by colour alone. OverlayReader compares a line with a reference mask,
 * drawn once per distinct text and kept in masks_, then looks for stray white after it. The sphere
 * functions share isSpherePixel, so counts and extents agree on what belongs to the sphere.
 */
#include "screen_checks.h"

using polyorb::Picture;
using polyorb::Rgb;

bool OverlayReader::shows(const Picture& picture, const gui::OverlayLine& line) {
    auto found = masks_.find(line.text);
    if (found == masks_.end()) {
        found = masks_.emplace(line.text, gui::referenceText(line.text)).first;
    }
    const gui::TextMask& mask = found->second;
    const gui::TextComparison seen = gui::compareText(picture, mask, 1, line.y);
    // A mask without lit pixels would match any picture, so it counts as not shown.
    if (seen.expectedLit == 0 || seen.missing != 0 || seen.extra != 0) {
        return false;
    }
    // Two character widths after the text, in its rows.
    for (int dy = mask.bottom; dy <= mask.top; ++dy) {
        // line.y counts up from the bottom edge, picture rows down from the top: at height 500,
        // line.y 10 and dy 0 give row 489.
        const int row = picture.height - 1 - (line.y + dy);
        if (row < 0 || row >= picture.height) {
            continue;
        }
        for (int x = 1 + mask.right + 1; x <= 1 + mask.right + 16 && x < picture.width; ++x) {
            if (gui::isWhite(picture.at(x, row))) {
                return false;
            }
        }
    }
    return true;
}

bool OverlayReader::showsAll(const Picture& picture, const std::vector<gui::OverlayLine>& lines) {
    for (const gui::OverlayLine& line : lines) {
        if (!shows(picture, line)) {
            return false;
        }
    }
    return true;
}

bool isSpherePixel(const Rgb& p) {
    return !gui::isBlack(p) && !gui::isWhite(p);
}

int countSpherePixels(const Picture& picture) {
    int count = 0;
    for (const Rgb& p : picture.pixels) {
        count += isSpherePixel(p) ? 1 : 0;
    }
    return count;
}

gui::DiscReach sphereExtent(const Picture& picture) {
    // Pixel x covers [x, x + 1); for even sizes the centre lies on a pixel corner.
    const int cx = picture.width / 2;
    const int cy = picture.height / 2;
    const double mx = picture.width / 2.0;
    const double my = picture.height / 2.0;
    gui::DiscReach extent;
    for (int x = picture.width - 1; x >= cx; --x) {
        if (isSpherePixel(picture.at(x, cy))) {
            // The outer edge of the pixel counts, which keeps opposite sides equal: at width 500,
            // outermost pixels 349 and 150 both give a reach of 100.
            extent.right = x + 1 - mx;
            break;
        }
    }
    for (int x = 0; x < cx; ++x) {
        if (isSpherePixel(picture.at(x, cy))) {
            extent.left = mx - x;
            break;
        }
    }
    for (int y = picture.height - 1; y >= cy; --y) {
        if (isSpherePixel(picture.at(cx, y))) {
            extent.down = y + 1 - my;
            break;
        }
    }
    // Like the other three scans, this leaves its field as DiscReach initialised it when no sphere
    // pixel is found.
    for (int y = 0; y < cy; ++y) {
        if (isSpherePixel(picture.at(cx, y))) {
            extent.up = my - y;
            break;
        }
    }
    return extent;
}
