/*
 * Paints in two passes over one pixel buffer: first every pixel gets a face colour, outline ink,
 * bleed or background, then the face numbers are stamped on top. The order matters, since the
 * first pass writes every pixel and would erase the numbers. Both passes read the same scaled face
 * corners, and take their line, bleed and digit sizes from one common scale.
 */
#include "draw_atlas.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "atlas_net.h"
#include "atlas_palette.h"
#include "digit_font.h"
#include "polyorb/atlas_layout.h"

namespace polyorb {

namespace {

// Sizes in pixels of the default picture. The outline lies inside its face, clear of the cut:
// the mesh's corners all sit on cuts, and a point drawn there must show the face, not the ink.
constexpr double lineInset = 3.0;
constexpr double lineWidth = 2.0;
constexpr double bleedWidth = 16.0;
constexpr double digitPixel = 8.0;

struct Box {
    double left, top, right, bottom;
    bool contains(const PixelPoint& p) const {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }
};

// The face's bounding box widened by margin on all sides. A point outside it is farther than
// margin from the face, so skipping the face there cannot change the colour.
Box grownBox(const FaceCorners& face, double margin) {
    Box box = {face[0].x, face[0].y, face[0].x, face[0].y};
    for (const PixelPoint& corner : face) {
        box.left = std::min(box.left, corner.x);
        box.top = std::min(box.top, corner.y);
        box.right = std::max(box.right, corner.x);
        box.bottom = std::max(box.bottom, corner.y);
    }
    return {box.left - margin, box.top - margin, box.right + margin, box.bottom + margin};
}

// Distances from a face's edges, inside the face, that the outline covers.
struct Band {
    double start, width;
    // Half open: at scale 1 a distance of 3.0 is ink and 5.0 is fill again.
    bool contains(double inside) const { return inside >= start && inside < start + width; }
};

// Twice the signed area of the triangle a, b, p; its sign tells the side of the line a to b on
// which p lies, and divided by the length of a to b it is the distance from that line.
double cross(const PixelPoint& a, const PixelPoint& b, const PixelPoint& p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// Distance from p to the nearest edge line, positive inside the face and negative outside.
double insideDistance(const FaceCorners& face, const PixelPoint& p) {
    // The sign of the face's own area cancels its corner order, so inside is positive for
    // clockwise and anticlockwise faces alike.
    const double orientation = cross(face[0], face[1], face[2]) > 0.0 ? 1.0 : -1.0;
    double nearest = HUGE_VAL;
    for (int i = 0; i < 3; ++i) {
        const PixelPoint& a = face[i];
        const PixelPoint& b = face[(i + 1) % 3];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        nearest = std::min(nearest, orientation * cross(a, b, p) / length);
    }
    return nearest;
}

// Measured to the edge segments, not to their endless lines: beyond a corner the line distance of
// insideDistance comes out too small, and the bleed would reach too far there.
double outsideDistance(const FaceCorners& face, const PixelPoint& p) {
    return std::sqrt(std::min({segmentDistance2(face[0], face[1], p.x, p.y),
                               segmentDistance2(face[1], face[2], p.x, p.y),
                               segmentDistance2(face[2], face[0], p.x, p.y)}));
}

class AtlasPainter {
  public:
    AtlasPainter(int width, int height)
        : width_(width),
          height_(height),
          scale_(std::min(width / double{AtlasLayout::unitsAcross},
                          height / double{AtlasLayout::unitsDown})),
          faces_(netFaces(width, height)),
          rgb_(static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {}

    std::vector<uint8_t> paint() {
        fillAndBleed();
        for (int face = 0; face < atlasFaceCount; ++face) {
            drawNumber(face);
        }
        // Moves the buffer out, so a painter can paint only once.
        return std::move(rgb_);
    }

  private:
    void fillAndBleed() {
        // The minimums keep the outline and the bleed from vanishing in small pictures: at scale
        // 0.25 the outline starts at 1.5 instead of 0.75 and is 1 pixel wide instead of 0.5.
        const Band line = {std::max(1.5, lineInset * scale_), std::max(1.0, lineWidth * scale_)};
        const double bleed = std::max(2.0, bleedWidth * scale_);
        std::array<Box, atlasFaceCount> reach;
        for (int face = 0; face < atlasFaceCount; ++face) {
            reach[face] = grownBox(faces_[face], bleed);
        }
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                const PixelPoint centre = {x + 0.5, y + 0.5};
                set(x, y, colourAt(centre, reach, line, bleed));
            }
        }
    }

    Rgb colourAt(const PixelPoint& p, const std::array<Box, atlasFaceCount>& reach,
                 const Band& line, double bleed) const {
        int nearestFace = -1;
        // Starting at bleed makes the comparison below also the bleed limit: a face farther away
        // than that never becomes the nearest.
        double nearestDistance = bleed;
        for (int face = 0; face < atlasFaceCount; ++face) {
            if (!reach[face].contains(p)) {
                continue;
            }
            const double inside = insideDistance(faces_[face], p);
            // A face that holds the point wins at once, even over an earlier face whose bleed
            // reaches it. On a shared edge the lower face number wins.
            if (inside >= 0.0) {
                return line.contains(inside) ? inkColour : faceColour(face);
            }
            const double outside = outsideDistance(faces_[face], p);
            // At equal distances the later face wins.
            if (outside <= nearestDistance) {
                nearestFace = face;
                nearestDistance = outside;
            }
        }
        return nearestFace < 0 ? backgroundColour : faceColour(nearestFace);
    }

    // The number in ink, centred on the face, one font pixel drawn as a square block.
    void drawNumber(int face) {
        const int block = std::max(1, static_cast<int>(std::lround(digitPixel * scale_)));
        const std::string text = std::to_string(face);
        // Each digit takes its five columns and one blank, less the blank after the last: 11
        // columns for face 12, so 88 pixels wide at a block of 8.
        const int columns = static_cast<int>(text.size()) * (digitColumns + 1) - 1;
        const PixelPoint centre = faceCentre(faces_[face]);
        const int left = static_cast<int>(std::lround(centre.x - columns * block / 2.0));
        const int top = static_cast<int>(std::lround(centre.y - digitRows * block / 2.0));
        for (size_t i = 0; i < text.size(); ++i) {
            const int glyphLeft = left + static_cast<int>(i) * (digitColumns + 1) * block;
            for (int row = 0; row < digitRows; ++row) {
                for (int column = 0; column < digitColumns; ++column) {
                    if (digitInk(text[i] - '0', column, row)) {
                        fillBlock(glyphLeft + column * block, top + row * block, block);
                    }
                }
            }
        }
    }

    void fillBlock(int left, int top, int size) {
        // Clipped to the picture here, because set does not check its coordinates.
        for (int y = std::max(0, top); y < std::min(height_, top + size); ++y) {
            for (int x = std::max(0, left); x < std::min(width_, left + size); ++x) {
                set(x, y, inkColour);
            }
        }
    }

    void set(int x, int y, const Rgb& colour) {
        // Widened to size_t before multiplying, so that the offset of a large picture does not
        // overflow int.
        uint8_t* pixel = &rgb_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + x) * 3];
        pixel[0] = colour.r;
        pixel[1] = colour.g;
        pixel[2] = colour.b;
    }

    int width_;
    int height_;
    double scale_;
    std::array<FaceCorners, atlasFaceCount> faces_;
    std::vector<uint8_t> rgb_;
};

}  // namespace

std::vector<uint8_t> drawAtlas(int width, int height) {
    return AtlasPainter(width, height).paint();
}

}  // namespace polyorb
