// The faces' mappings and the cells' candidates; see face_cells.h.
#include "face_cells.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include "atlas_threads.h"
#include "polyorb/icosahedron_net.h"

namespace polyorb {

namespace {

using Vec3 = std::array<double, 3>;
using Point = PixelPoint;

// Widens to double, so that the corner differences in faceMapOf are not rounded to float.
Vec3 toVec3(const std::array<float, 3>& v) {
    return {v[0], v[1], v[2]};
}

// The face moved by whole atlas widths and heights (shiftX, shiftY), as the wrapping texture
// repeats it beside the atlas.
FaceMap mapFace(const NetFace& face, int width, int height, double shiftX, double shiftY) {
    std::array<Point, 3> corners{};
    for (size_t k = 0; k < 3; ++k) {
        // The shift is added while the coordinate is still a fraction, so 1 moves the face by one
        // whole atlas: with a width of 2048, 0.25 shifted by -1 lands at -1536.
        corners[k] = {(face.texCoords[k][0] + shiftX) * width,
                      (face.texCoords[k][1] + shiftY) * height};
    }
    return faceMapOf(corners, face.corners);
}

// Cells of 16 texels or a 128th of the width, rounded up to a power of two so that a texel
// finds its cell by shifts.
int cellShiftFor(int width) {
    // Starts at 16 texels. Width 2048 gives 2048 / 128 = 16 and stays at 4; 5000 gives 39, which
    // rounds up to cells of 64, a shift of 6.
    int shift = 4;
    while ((1 << shift) < width / 128) {
        ++shift;
    }
    return shift;
}

}  // namespace

FaceMap faceMapOf(const std::array<PixelPoint, 3>& corners,
                  const std::array<std::array<float, 3>, 3>& directions) {
    FaceMap map{};
    map.corners = corners;
    const Point p0 = map.corners[0];
    const Point e1 = {map.corners[1].x - p0.x, map.corners[1].y - p0.y};
    const Point e2 = {map.corners[2].x - p0.x, map.corners[2].y - p0.y};
    // Twice the signed area of the face, its sign telling which way the corners wind. The corners
    // must not lie on one line: the steps below divide by it.
    const double det = e1.x * e2.y - e1.y * e2.x;
    const Vec3 v0 = toVec3(directions[0]);
    const Vec3 v1 = toVec3(directions[1]);
    const Vec3 v2 = toVec3(directions[2]);
    for (size_t i = 0; i < 3; ++i) {
        const double d1 = v1[i] - v0[i];
        const double d2 = v2[i] - v0[i];
        // Cramer's rule for the steps per pixel that add up to d1 along e1 and to d2 along e2. The
        // origin is then carried back from corner 0 to pixel (0, 0).
        map.alongX[i] = (e2.y * d1 - e1.y * d2) / det;
        map.alongY[i] = (e1.x * d2 - e2.x * d1) / det;
        map.origin[i] = v0[i] - p0.x * map.alongX[i] - p0.y * map.alongY[i];
    }
    // Turns the edge normals inward for either winding. Corners (0, 0), (4, 0), (0, 3) have det
    // 12, and their first edge becomes (0, 1, 0): the distance is y, positive inside.
    const double orientation = det > 0.0 ? 1.0 : -1.0;
    for (size_t k = 0; k < 3; ++k) {
        const Point a = map.corners[k];
        const Point b = map.corners[(k + 1) % 3];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        const double scale = orientation / length;
        map.edges[k] = {-(b.y - a.y) * scale, (b.x - a.x) * scale,
                        ((b.y - a.y) * a.x - (b.x - a.x) * a.y) * scale};
    }
    return map;
}

// The unshifted faces come first: faceFor keeps the earlier of two equally near candidates when it
// has no hint, so a copy does not displace them on a tie.
std::vector<FaceMap> wrappedFaces(int width, int height) {
    std::vector<FaceMap> faces;
    for (const NetFace& face : atlasNet()) {
        faces.push_back(mapFace(face, width, height, 0, 0));
    }
    const double marginX = width / 6.0;
    const double marginY = height / 6.0;
    for (int shiftY = -1; shiftY <= 1; ++shiftY) {
        for (int shiftX = -1; shiftX <= 1; ++shiftX) {
            if (shiftX == 0 && shiftY == 0) {
                continue;
            }
            for (const NetFace& face : atlasNet()) {
                const FaceMap copy = mapFace(face, width, height, shiftX, shiftY);
                double left = HUGE_VAL, right = -HUGE_VAL, top = HUGE_VAL, bottom = -HUGE_VAL;
                for (const Point& corner : copy.corners) {
                    left = std::min(left, corner.x);
                    right = std::max(right, corner.x);
                    top = std::min(top, corner.y);
                    bottom = std::max(bottom, corner.y);
                }
                // Tests the bounding box, not the triangle, so a copy slightly beyond the margin
                // may be kept too; that costs time but changes no nearest face.
                if (left < width + marginX && right > -marginX && top < height + marginY &&
                    bottom > -marginY) {
                    faces.push_back(copy);
                }
            }
        }
    }
    return faces;
}

FaceCells::FaceCells(const std::vector<FaceMap>& faces, int width, int height, unsigned threads)
    : cellShift_(cellShiftFor(width)),
      cellSize_(1 << cellShift_),
      columns_((width + cellSize_ - 1) / cellSize_) {
    const int rows = (height + cellSize_ - 1) / cellSize_;
    // Sized before the threads start: they fill cells of different rows without a lock, which
    // holds only while this vector does not move.
    cells_.resize(static_cast<size_t>(columns_) * static_cast<size_t>(rows));
    // Each increment hands a row to exactly one thread.
    std::atomic<int> nextRow{0};
    std::atomic<bool> outOfMemory{false};
    runOnThreads(threadsFor(threads, rows), [&] {
        // An exception leaving a started thread would end the program, so it is noted here and
        // thrown again once all threads have been joined.
        try {
            std::vector<double> distances(faces.size());
            for (int row = nextRow++; row < rows; row = nextRow++) {
                fillRow(faces, width, height, row, distances);
            }
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
    });
    if (outOfMemory) {
        throw std::bad_alloc();
    }
}

// Writes only the cells of its own row. distances is the calling thread's scratch space, one entry
// per face, overwritten for each cell.
void FaceCells::fillRow(const std::vector<FaceMap>& faces, int width, int height, int row,
                        std::vector<double>& distances) {
    const double halfDiagonal = cellSize_ * std::sqrt(0.5);
    // Rounding of the distances, far below a texel.
    const double slack = 1e-6 * (width + height);
    for (int column = 0; column < columns_; ++column) {
        const double cx = (column + 0.5) * cellSize_;
        const double cy = (row + 0.5) * cellSize_;
        double nearest = HUGE_VAL;
        for (size_t f = 0; f < faces.size(); ++f) {
            // outsideDistance2 measures to the outline, so a centre inside the face needs its zero
            // set here.
            distances[f] = faces[f].insideDistance(cx, cy) >= 0.0
                               ? 0.0
                               : std::sqrt(outsideDistance2(faces[f], cx, cy));
            nearest = std::min(nearest, distances[f]);
        }
        std::vector<const FaceMap*>& cell =
            cells_[static_cast<size_t>(row) * static_cast<size_t>(columns_) +
                   static_cast<size_t>(column)];
        for (size_t f = 0; f < faces.size(); ++f) {
            // Within the cell a face's distance differs from that at the centre by at most half a
            // diagonal, 11.3 for 16 texels. With the nearest at 5 the limit is 27.6: a face at 30
            // stays at least 18.7 away, the nearest at most 16.3. The nearest face always passes,
            // so no cell is left empty, which faceFor relies on.
            if (distances[f] <= nearest + 2.0 * halfDiagonal + slack) {
                cell.push_back(&faces[f]);
            }
        }
    }
}

}  // namespace polyorb
