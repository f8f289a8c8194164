// What the end-to-end run reads off the window: the overlay's lines and the sphere's extent.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "screenshot_picture.h"
#include "text_reference.h"

struct OverlayLine {
    std::string text;
    int y;  // raster row of the line, counted up from the window's bottom edge
};

// The six lines at the top for the mesh of a level and style, and the two hints at the bottom.
std::vector<OverlayLine> overlayFor(int level, bool smooth, int windowHeight);

// Reads overlay lines against GLUT's own rendering of the expected text, which it keeps.
class OverlayReader {
  public:
    // The line lights exactly the font's pixels at its place, and nothing follows it, so a
    // "1" does not pass for a "10".
    bool shows(const Picture& picture, const OverlayLine& line);
    bool showsAll(const Picture& picture, const std::vector<OverlayLine>& lines);

  private:
    std::map<std::string, gui::TextMask> masks_;
};

// The sphere's pixels are those neither black (the background) nor pure white (the overlay's
// text); the textured sphere's darkest ink may be black, so the extent is measured from the
// outside in.
bool isSpherePixel(const Rgb& p);
int countSpherePixels(const Picture& picture);

// How far from the window's centre the farthest sphere pixel lies along the centre row and
// column.
struct Extent {
    double left = 0;
    double right = 0;
    double up = 0;
    double down = 0;
};
Extent sphereExtent(const Picture& picture);

// The outline radius of a sphere of radius 1 at distance from the eye, with a 45 degree
// vertical field of view.
double projectedRadius(double distance, int windowHeight);
