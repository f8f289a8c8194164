// An atlas from a pyramid: each texel's sphere point found on its diamond, and read bilinearly
// from the level just finer than the atlas, the mean of four reads across the texel.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include "atlas_threads.h"
#include "face_cells.h"
#include "load_picture.h"
#include "polyorb/atlas_layout.h"
#include "polyorb/icosahedron_net.h"
#include "tile_pyramid.h"

namespace polyorb {

namespace {

// The diamond point of a sphere direction: the face whose cone holds it, then its place in the
// face's plane, as (u, v) of the face's diamond.
struct DiamondPoint {
    int diamond;
    double u;
    double v;
};

// Tries the net's faces in order and returns on the first whose cone holds p, so a direction on a
// shared edge goes to the lower-numbered face. p need not have unit length, since its scale
// divides out with the sum of the weights.
DiamondPoint diamondPointOf(const std::array<double, 3>& p) {
    const auto& net = atlasNet();
    for (int f = 0; f < netFaceCount; ++f) {
        const auto& c = net[static_cast<size_t>(f)].corners;
        // p = a V0 + b V1 + c V2: all three not negative inside the face's cone.
        std::array<std::array<double, 3>, 3> v{};
        for (size_t k = 0; k < 3; ++k) {
            for (size_t i = 0; i < 3; ++i) {
                v[k][i] = c[k][i];
            }
        }
        const auto det3 = [](const std::array<double, 3>& a, const std::array<double, 3>& b,
                             const std::array<double, 3>& d) {
            return a[0] * (b[1] * d[2] - b[2] * d[1]) - a[1] * (b[0] * d[2] - b[2] * d[0]) +
                   a[2] * (b[0] * d[1] - b[1] * d[0]);
        };
        // Cramer's rule: each weight is the determinant with p put in place of one corner, over
        // that of the three corners. The sign of whole cancels, so the corners may turn either
        // way.
        const double whole = det3(v[0], v[1], v[2]);
        const double w0 = det3(p, v[1], v[2]) / whole;
        const double w1 = det3(v[0], p, v[2]) / whole;
        const double w2 = det3(v[0], v[1], p) / whole;
        // The small tolerance keeps a point on an edge from being turned down by both of its faces
        // when rounding makes a weight slightly negative.
        if (w0 < -1e-12 || w1 < -1e-12 || w2 < -1e-12) {
            continue;
        }
        // Dividing by the sum carries p along its ray onto the face's plane; the same weights on
        // the face's atlas corners then give its atlas point.
        const double sum = w0 + w1 + w2;
        const std::array<AtlasPoint, 3> corners = faceCornersOf(f);
        const double x = (w0 * corners[0].x + w1 * corners[1].x + w2 * corners[2].x) / sum;
        const double y = (w0 * corners[0].y + w1 * corners[1].y + w2 * corners[2].y) / sum;
        // Four faces make a column, the first two in the upper diamond and the last two in the
        // lower: face 13 is column 3 with remainder 1, so diamond 3; face 14 has remainder 2, so
        // diamond 8.
        const int column = f / 4;
        const int diamond = f % 4 < 2 ? column : 5 + column;
        const AtlasPoint top = atlasPointOf(diamond, 0.0, 0.0);
        // Undoes atlasPointOf: a step of u goes right and down, one of v left and down, so across
        // is u - v and down is u + v. With across 0.2 and down 0.8, u is 0.5 and v is 0.3. The
        // clamp takes off rounding past the diamond's edges.
        const double across = (x - top.x) / AtlasLayout::halfFaceWidth;
        const double down = (y - top.y) / AtlasLayout::rows[1];
        return {diamond, std::clamp((across + down) / 2.0, 0.0, 1.0),
                std::clamp((down - across) / 2.0, 0.0, 1.0)};
    }
    return {0, 0.0, 0.0};
}

}  // namespace

int pyramidLevelFor(int atlasWidth, int deepest) {
    // A diamond's side spans (186, 322) atlas units, about 371.9: the level whose step is no
    // longer than the atlas's texel.
    const double side = std::hypot(AtlasLayout::halfFaceWidth, AtlasLayout::rows[1]);
    const double texel = static_cast<double>(AtlasLayout::unitsAcross) / atlasWidth;
    int level = 0;
    // At 4096 texels across the texel is 0.5 units; the steps are about 1.55, 0.77 and 0.39, so
    // level 2 is taken. When deepest comes first the level may be coarser than the atlas.
    while (level < deepest && side / static_cast<double>(latticeSteps(level)) > texel) {
        ++level;
    }
    return level;
}

bool atlasFromPyramid(const TilePyramidFile& file, int width, int height, unsigned threads,
                      std::vector<uint8_t>& rgb, std::string& error) {
    const int level = pyramidLevelFor(width, file.info().maxZoom);
    const int side = 1 << level;
    try {
        // Every tile of the level, decoded.
        std::vector<std::vector<uint8_t>> tiles(static_cast<size_t>(diamondCount * side * side));
        // Tiles are read here, before any worker starts, so the workers share them read-only and a
        // failed read ends the call with rgb untouched. Level 2 holds 160 tiles of 196,608 bytes,
        // about 31 MB.
        for (int d = 0; d < diamondCount; ++d) {
            for (int y = 0; y < side; ++y) {
                for (int x = 0; x < side; ++x) {
                    if (!file.readTile({level, d, x, y},
                                       tiles[static_cast<size_t>((d * side + y) * side + x)],
                                       error)) {
                        return false;
                    }
                }
            }
        }
        rgb.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
        const std::vector<FaceMap> faces = wrappedFaces(width, height);
        const FaceCells cells(faces, width, height, threads);
        std::atomic<int> nextRow{0};
        runOnThreads(threadsFor(threads, height), [&] {
            // Each worker draws the next row from the shared counter. No row is drawn twice, so
            // the writes into rgb never overlap and need no lock.
            for (int y = nextRow++; y < height; y = nextRow++) {
                // Starts empty on each row, so the faces chosen do not depend on which rows this
                // thread did before.
                const FaceMap* previous = nullptr;
                for (int x = 0; x < width; ++x) {
                    double sums[3] = {0.0, 0.0, 0.0};
                    for (int sample = 0; sample < 4; ++sample) {
                        // The four samples lie a quarter and three quarters of the way across the
                        // texel, each way.
                        const double px = x + 0.25 + 0.5 * (sample % 2);
                        const double py = y + 0.25 + 0.5 * (sample / 2);
                        const FaceMap& face = faceFor(cells.candidates(x, y), previous, px, py);
                        previous = &face;
                        std::array<double, 3> q{};
                        for (size_t c = 0; c < 3; ++c) {
                            q[c] = face.origin[c] + px * face.alongX[c] + py * face.alongY[c];
                        }
                        const DiamondPoint p = diamondPointOf(q);
                        // A u of exactly 1 would give column side, one past the last: at level 2,
                        // 4 is brought back to 3.
                        const int tx = std::min(static_cast<int>(p.u * side), side - 1);
                        const int ty = std::min(static_cast<int>(p.v * side), side - 1);
                        const TexCoord st = texCoordOf({level, p.diamond, tx, ty}, p.u, p.v);
                        const std::vector<uint8_t>& tile =
                            tiles[static_cast<size_t>((p.diamond * side + ty) * side + tx)];
                        // Bilinear between the four texels about the point.
                        const double fx = st.s * tileSize - 0.5;
                        // Texel centres lie at half texels, so taking off 0.5 gives a place
                        // counted from centre to centre. A tile's own span runs from 8 to 248
                        // here, so the border lets all four reads stay in one tile.
                        const double fy = st.t * tileSize - 0.5;
                        // Stops at 254 so that texel k + 1 still exists.
                        const int k = std::clamp(static_cast<int>(std::floor(fx)), 0, tileSize - 2);
                        const int l = std::clamp(static_cast<int>(std::floor(fy)), 0, tileSize - 2);
                        const double ax = fx - k;
                        const double ay = fy - l;
                        for (size_t c = 0; c < 3; ++c) {
                            const auto at = [&](int i, int j) {
                                return static_cast<double>(tile[(static_cast<size_t>(j) * tileSize +
                                                                 static_cast<size_t>(i)) *
                                                                    3 +
                                                                c]);
                            };
                            const double top = at(k, l) + (at(k + 1, l) - at(k, l)) * ax;
                            const double bottom =
                                at(k, l + 1) + (at(k + 1, l + 1) - at(k, l + 1)) * ax;
                            sums[c] += top + (bottom - top) * ay;
                        }
                    }
                    uint8_t* out = &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) +
                                         static_cast<size_t>(x)) *
                                        3];
                    for (size_t c = 0; c < 3; ++c) {
                        out[c] = static_cast<uint8_t>(std::lround(sums[c] / 4.0));
                    }
                }
            }
        });
        return true;
    } catch (const std::bad_alloc&) {
        // The level is worked out before the try block so that this message can name it.
        error = memoryShortReason("a " + std::to_string(width) + "x" + std::to_string(height) +
                                  " atlas from level " + std::to_string(level));
        return false;
    }
}

}  // namespace polyorb
