// A 5 x 7 bitmap font of the digits 0 to 9, for the face numbers of the atlas picture.
#pragma once

namespace polyorb {

constexpr int digitColumns = 5;
constexpr int digitRows = 7;

// Whether the glyph of digit (0 to 9) is inked at column (0 at the left) and row (0 at the top).
bool digitInk(int digit, int column, int row);

}  // namespace polyorb
