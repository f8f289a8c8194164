// What the end-to-end run reads off the window: the overlay's lines and the sphere's extent.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "overlay_lines.h"
#include "picture_measure.h"
#include "screenshot_picture.h"
#include "text_reference.h"

// Reads overlay lines against GLUT's own rendering of the expected text, which it keeps.
class OverlayReader {
  public:
    // The line lights exactly the font's pixels at its place, and nothing follows it, so a
    // "1" does not pass for a "10".
    bool shows(const polyorb::Picture& picture, const gui::OverlayLine& line);
    bool showsAll(const polyorb::Picture& picture, const std::vector<gui::OverlayLine>& lines);

  private:
    std::map<std::string, gui::TextMask> masks_;
};

// The sphere's pixels are those neither black (the background) nor pure white (the overlay's
// text); the textured sphere's darkest ink may be black, so the extent is measured from the
// outside in.
bool isSpherePixel(const polyorb::Rgb& p);
int countSpherePixels(const polyorb::Picture& picture);

// How far from the window's centre the farthest sphere pixel lies along the centre row and
// column.
gui::DiscReach sphereExtent(const polyorb::Picture& picture);
