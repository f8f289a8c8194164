#include "screen_checks.h"

#include <cmath>

#include "polyorb.h"

std::vector<OverlayLine> overlayFor(int level, bool smooth, int windowHeight) {
    const Polyorb mesh(1.0f, level, smooth);
    return {
        {"Subdivision: " + std::to_string(level), windowHeight - 13},
        {"Radius: 1.000", windowHeight - 26},
        {std::string("Smooth: ") + (smooth ? "true" : "false"), windowHeight - 39},
        {"Triangle Count: " + std::to_string(mesh.triangleCount()), windowHeight - 52},
        {"Vertex Count: " + std::to_string(mesh.vertexCount()), windowHeight - 65},
        {"Index Count: " + std::to_string(mesh.indexCount()), windowHeight - 78},
        {"Press SPACE key to change subdivision level", 14},
        {"Press S key to change smooth shading", 1},
    };
}

bool OverlayReader::shows(const Picture& picture, const OverlayLine& line) {
    auto found = masks_.find(line.text);
    if (found == masks_.end()) {
        found = masks_.emplace(line.text, gui::referenceText(line.text)).first;
    }
    const gui::TextMask& mask = found->second;
    const gui::TextComparison seen = gui::compareText(picture, mask, 1, line.y);
    if (seen.expectedLit == 0 || seen.missing != 0 || seen.extra != 0) {
        return false;
    }
    // Two character widths after the text, in its rows.
    for (int dy = mask.bottom; dy <= mask.top; ++dy) {
        const int row = picture.height - 1 - (line.y + dy);
        if (row < 0 || row >= picture.height) {
            continue;
        }
        for (int x = 1 + mask.right + 1; x <= 1 + mask.right + 16 && x < picture.width; ++x) {
            const Rgb& p = picture.at(x, row);
            if (p.r == 255 && p.g == 255 && p.b == 255) {
                return false;
            }
        }
    }
    return true;
}

bool OverlayReader::showsAll(const Picture& picture, const std::vector<OverlayLine>& lines) {
    for (const OverlayLine& line : lines) {
        if (!shows(picture, line)) {
            return false;
        }
    }
    return true;
}

bool isSpherePixel(const Rgb& p) {
    const bool black = p.r == 0 && p.g == 0 && p.b == 0;
    const bool white = p.r == 255 && p.g == 255 && p.b == 255;
    return !black && !white;
}

int countSpherePixels(const Picture& picture) {
    int count = 0;
    for (const Rgb& p : picture.pixels) {
        count += isSpherePixel(p) ? 1 : 0;
    }
    return count;
}

Extent sphereExtent(const Picture& picture) {
    // Pixel x covers [x, x + 1); for even sizes the centre lies on a pixel corner.
    const int cx = picture.width / 2;
    const int cy = picture.height / 2;
    const double mx = picture.width / 2.0;
    const double my = picture.height / 2.0;
    Extent extent;
    for (int x = picture.width - 1; x >= cx; --x) {
        if (isSpherePixel(picture.at(x, cy))) {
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
    for (int y = 0; y < cy; ++y) {
        if (isSpherePixel(picture.at(cx, y))) {
            extent.up = my - y;
            break;
        }
    }
    return extent;
}

double projectedRadius(double distance, int windowHeight) {
    const double pi = 3.14159265358979323846;
    return windowHeight / 2.0 / std::sqrt(distance * distance - 1.0) / std::tan(22.5 * pi / 180.0);
}
