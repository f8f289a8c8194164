// The colours of the atlas picture.
#pragma once

#include "rgb.h"

namespace polyorb {

// Fill of face f (0 to 19): one hue per column, 72 degrees apart, in four shades from pale at
// the north pole to deep at the south pole. All bright enough to survive the lighting that
// multiplies the texture.
Rgb faceColour(int face);

// The face edges and the face numbers.
constexpr Rgb inkColour = {0, 0, 0};
// Everything farther from the net than its bleed.
constexpr Rgb backgroundColour = {24, 24, 24};

}  // namespace polyorb
