// Which face's mapping each texel of the atlas takes: every face of the net as an affine map from
// atlas pixels to the sphere, the copies of them that the texture's wrapping puts beside the
// atlas, and for each square cell of the atlas the few faces that can hold or be nearest to one
// of its texels.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "atlas_net.h"

namespace polyorb {

// One face in atlas pixels. The sphere point of pixel point p, before normalising, is
// (origin + p.x * alongX) + p.y * alongY, summed in that order wherever it is made: the
// barycentric blend of the corners, extended linearly outside the face. Each edge line (a, b, c)
// gives a x + b y + c, the distance from the line, positive on the face's side.
struct FaceMap {
    std::array<double, 3> origin;
    std::array<double, 3> alongX;
    std::array<double, 3> alongY;
    std::array<std::array<double, 3>, 3> edges;
    std::array<PixelPoint, 3> corners;

    // The smallest of the three edge distances: not negative exactly inside the face.
    double insideDistance(double x, double y) const {
        double nearest = HUGE_VAL;
        for (const auto& e : edges) {
            nearest = std::min(nearest, e[0] * x + e[1] * y + e[2]);
        }
        return nearest;
    }
};

// The map of a face whose corners, on the unit sphere at directions (in the mesh's corner order),
// lie at corners in some grid's pixels: the atlas's, or another grid sampled as the atlas is.
FaceMap faceMapOf(const std::array<PixelPoint, 3>& corners,
                  const std::array<std::array<float, 3>, 3>& directions);

// The faces of a width x height atlas, then the copies of them that the texture's wrapping puts
// near the atlas (those within a sixth of the atlas of its sides): the gutter by a side of the
// atlas continues the faces by the opposite side, so that sampling across the wrap shows no seam
// either. No copy holds a texel; copies only ever serve as the nearest face.
std::vector<FaceMap> wrappedFaces(int width, int height);

// The faces that can hold or be nearest to a point of each square cell of the atlas: those no
// farther from the cell's centre than the nearest face plus the cell's diagonal. Any other face
// is farther from every point of the cell than that nearest face, so faceFor gives the same
// answer from the candidates as from all the faces, at a fraction of the cost in the gutters.
class FaceCells {
  public:
    // Keeps pointers into faces, which must outlive the cells. Rows of cells are shared out among
    // threads threads (0: every usable core). Throws std::bad_alloc when memory runs out.
    FaceCells(const std::vector<FaceMap>& faces, int width, int height, unsigned threads);

    // The candidates for the texel at column x, row y.
    const std::vector<const FaceMap*>& candidates(int x, int y) const {
        return cells_[static_cast<size_t>(y >> cellShift_) * static_cast<size_t>(columns_) +
                      static_cast<size_t>(x >> cellShift_)];
    }

  private:
    void fillRow(const std::vector<FaceMap>& faces, int width, int height, int row,
                 std::vector<double>& distances);

    int cellShift_;
    int cellSize_;
    int columns_;
    std::vector<std::vector<const FaceMap*>> cells_;
};

// Squared distance from the point to a face it lies outside of.
inline double outsideDistance2(const FaceMap& face, double x, double y) {
    return std::min({segmentDistance2(face.corners[0], face.corners[1], x, y),
                     segmentDistance2(face.corners[1], face.corners[2], x, y),
                     segmentDistance2(face.corners[2], face.corners[0], x, y)});
}

// The face holding the point, or else the one nearest to it, among the candidates of its cell
// (in the order of the faces). hint, the answer for the texel before, is tried first: it is
// usually the answer again. Once a texel, so inline.
inline const FaceMap& faceFor(const std::vector<const FaceMap*>& candidates, const FaceMap* hint,
                              double x, double y) {
    // A lone candidate holds or is nearest to every point of its cell.
    if (candidates.size() == 1) {
        return *candidates.front();
    }
    if (hint != nullptr && hint->insideDistance(x, y) >= 0.0) {
        return *hint;
    }
    const FaceMap* nearest = nullptr;
    double nearest2 = HUGE_VAL;
    if (hint != nullptr) {
        nearest = hint;
        nearest2 = outsideDistance2(*hint, x, y);
    }
    for (const FaceMap* face : candidates) {
        const double inside = face->insideDistance(x, y);
        if (inside >= 0.0) {
            return *face;
        }
        // -inside is the distance to the farthest edge line: never more than to the triangle.
        if (face == nearest || inside * inside >= nearest2) {
            continue;
        }
        const double distance2 = outsideDistance2(*face, x, y);
        if (distance2 < nearest2) {
            nearest = face;
            nearest2 = distance2;
        }
    }
    return *nearest;
}

}  // namespace polyorb
