// Where the unfolded icosahedron lies in the atlas picture, in atlas units: 2048 across and 1024
// down whatever the picture's size, (0, 0) its top-left corner. The mesh's texture coordinates,
// the template drawing, the resampling and the export all take their numbers from here.
//
// Five columns of four faces, each face two half widths across: the corners lie at multiples of
// halfFaceWidth across and on the four rows down (north-pole apexes, upper ring, lower ring,
// south-pole apexes), so the band of faces ends at 11 half widths across and the last row down.
#pragma once

namespace polyorb {

struct AtlasLayout {
    static constexpr int unitsAcross = 2048;
    static constexpr int unitsDown = 1024;
    static constexpr int halfFaceWidth = 186;
    static constexpr int rows[4] = {0, 322, 644, 966};
    static constexpr int bandRight = 11 * halfFaceWidth;
    static constexpr int bandBottom = rows[3];

    // A corner's texture coordinate from its number of half widths across and its row.
    static constexpr float s(int halfWidths) {
        return static_cast<float>(halfWidths * halfFaceWidth) / static_cast<float>(unitsAcross);
    }
    static constexpr float t(int row) {
        return static_cast<float>(rows[row]) / static_cast<float>(unitsDown);
    }
};

}  // namespace polyorb
