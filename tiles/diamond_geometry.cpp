// The diamonds of the net, their lattices, the tiles' keys and texture coordinates, and the
// neighbours' samples that fill the tiles' borders.
#include <algorithm>
#include <cmath>
#include <vector>

#include "polyorb/atlas_layout.h"
#include "polyorb/icosahedron_net.h"
#include "tile_pyramid.h"

namespace polyorb {

namespace {

constexpr double half = AtlasLayout::halfFaceWidth;
constexpr double rowStep = AtlasLayout::rows[1];

// A face of the net in atlas units, with its corners' directions.
struct AtlasFace {
    std::array<AtlasPoint, 3> corners;
    std::array<std::array<double, 3>, 3> directions;
};

const std::array<AtlasFace, netFaceCount>& atlasFaces() {
    static const std::array<AtlasFace, netFaceCount> faces = [] {
        std::array<AtlasFace, netFaceCount> made{};
        const auto& net = atlasNet();
        for (size_t f = 0; f < net.size(); ++f) {
            for (size_t k = 0; k < 3; ++k) {
                // The corners lie on whole half widths and on the rows: rounded, they are exact.
                const double x =
                    std::round(net[f].texCoords[k][0] * AtlasLayout::unitsAcross / half) * half;
                const double y = net[f].texCoords[k][1] * AtlasLayout::unitsDown;
                double row = AtlasLayout::rows[0];
                for (int r : AtlasLayout::rows) {
                    if (std::fabs(y - r) < std::fabs(y - row)) {
                        row = r;
                    }
                }
                made[f].corners[k] = {x, row};
                for (size_t c = 0; c < 3; ++c) {
                    made[f].directions[k][c] = net[f].corners[k][c];
                }
            }
        }
        return made;
    }();
    return faces;
}

AtlasPoint topOf(int diamond) {
    return diamond < 5 ? AtlasPoint{(2 * diamond + 1) * half, 0.0}
                       : AtlasPoint{(2 * (diamond - 5) + 2) * half, rowStep};
}

// A diamond's place in the plane of the net, in diamond units: its top is the top of diamond 0
// moved by offset.u (R - top) + offset.v (L - top). The north diamonds' tops step by (1, -1), the
// south ones lie at the north ones' right corners.
struct Offset {
    int64_t u;
    int64_t v;
};
Offset offsetOf(int diamond) {
    return diamond < 5 ? Offset{diamond, -diamond} : Offset{diamond - 5 + 1, -(diamond - 5)};
}

bool inside(int64_t i, int64_t j, int64_t m) {
    return i >= 0 && j >= 0 && i <= m && j <= m;
}

// Each diamond holding the point of diamond's plane at (i, j), the net repeated every five
// columns, to found; false in the net's gaps.
template <typename Found>
bool inPlane(const LatticePoint& point, int64_t m, const Found& found) {
    const Offset own = offsetOf(point.diamond);
    const int64_t gu = own.u * m + point.i;
    const int64_t gv = own.v * m + point.j;
    bool any = false;
    for (int d = 0; d < diamondCount; ++d) {
        const Offset other = offsetOf(d);
        for (int64_t wrap = -1; wrap <= 1; ++wrap) {
            const int64_t i = gu - other.u * m - wrap * 5 * m;
            const int64_t j = gv - other.v * m + wrap * 5 * m;
            if (inside(i, j, m)) {
                found(LatticePoint{d, i, j});
                any = true;
            }
        }
    }
    return any;
}

int northNeighbour(int c, int step) {
    return (c + step + 5) % 5;
}

}  // namespace

std::array<AtlasPoint, 3> faceCornersOf(int face) {
    return atlasFaces()[static_cast<size_t>(face)].corners;
}

int faceOfDiamond(int diamond, bool lower) {
    return diamond < 5 ? 4 * diamond + (lower ? 1 : 0) : 4 * (diamond - 5) + (lower ? 3 : 2);
}

AtlasPoint atlasPointOf(int diamond, double u, double v) {
    const AtlasPoint top = topOf(diamond);
    return {top.x + half * (u - v), top.y + rowStep * (u + v)};
}

std::array<double, 3> directionOf(int diamond, double u, double v) {
    const AtlasFace& face = atlasFaces()[static_cast<size_t>(faceOfDiamond(diamond, u + v > 1.0))];
    const AtlasPoint p = atlasPointOf(diamond, u, v);
    const AtlasPoint a = face.corners[0];
    const AtlasPoint b = face.corners[1];
    const AtlasPoint c = face.corners[2];
    const double det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    const double w1 = ((p.x - a.x) * (c.y - a.y) - (c.x - a.x) * (p.y - a.y)) / det;
    const double w2 = ((b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y)) / det;
    const double w0 = 1.0 - w1 - w2;
    std::array<double, 3> d{};
    for (size_t k = 0; k < 3; ++k) {
        d[k] = w0 * face.directions[0][k] + w1 * face.directions[1][k] + w2 * face.directions[2][k];
    }
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    return {d[0] / length, d[1] / length, d[2] / length};
}

SampleSource sampleSourceOf(int level, const LatticePoint& start) {
    const int64_t m = latticeSteps(level);
    LatticePoint point = start;
    // At most two turns about a pole reach any sample of a border.
    for (int turn = 0; turn < 3; ++turn) {
        if (inside(point.i, point.j, m)) {
            return {canonicalOf(level, point), false};
        }
        const int64_t i = point.i;
        const int64_t j = point.j;
        if (point.diamond < 5) {
            // A north cap's cut edges: P-L (i = 0) meets the western neighbour's P-R, P-R
            // (j = 0) the eastern neighbour's P-L, turned about the pole.
            const int c = point.diamond;
            if (i < 0 && j >= 0 && j <= m) {
                point = {northNeighbour(c, -1), i + j, -i};
                continue;
            }
            if (j < 0 && i >= 0 && i <= m) {
                point = {northNeighbour(c, 1), -j, i + j};
                continue;
            }
        } else {
            // A south cap's cut edges: R-S (i = M) meets the eastern neighbour's L-S, L-S
            // (j = M) the western neighbour's R-S, turned about the south pole.
            const int c = point.diamond - 5;
            if (i > m && j >= 0 && j <= m) {
                point = {5 + northNeighbour(c, 1), i + j - m, 2 * m - i};
                continue;
            }
            if (j > m && i >= 0 && i <= m) {
                point = {5 + northNeighbour(c, -1), 2 * m - j, i + j - m};
                continue;
            }
        }
        LatticePoint found{};
        bool first = true;
        if (inPlane(point, m, [&](const LatticePoint& p) {
                if (first) {
                    found = p;
                    first = false;
                }
            })) {
            return {canonicalOf(level, found), false};
        }
        break;
    }
    return {start, true};
}

LatticePoint canonicalOf(int level, const LatticePoint& point) {
    const int64_t m = latticeSteps(level);
    if (point.i > 0 && point.j > 0 && point.i < m && point.j < m) {
        return point;
    }
    // Every diamond's copy of the point: by the plane, and across the caps' cuts. Five at most,
    // at a pole.
    std::vector<LatticePoint> copies = {point};
    const auto add = [&](const LatticePoint& p) {
        for (const LatticePoint& q : copies) {
            if (q.diamond == p.diamond && q.i == p.i && q.j == p.j) {
                return;
            }
        }
        copies.push_back(p);
    };
    for (size_t next = 0; next < copies.size(); ++next) {
        const LatticePoint p = copies[next];
        inPlane(p, m, add);
        if (p.diamond < 5) {
            if (p.i == 0) {
                add({northNeighbour(p.diamond, -1), p.j, 0});
            }
            if (p.j == 0) {
                add({northNeighbour(p.diamond, 1), 0, p.i});
            }
        } else {
            const int c = p.diamond - 5;
            if (p.i == m) {
                add({5 + northNeighbour(c, 1), p.j, m});
            }
            if (p.j == m) {
                add({5 + northNeighbour(c, -1), m, p.i});
            }
        }
    }
    return *std::min_element(copies.begin(), copies.end(),
                             [](const LatticePoint& a, const LatticePoint& b) {
                                 return a.diamond != b.diamond ? a.diamond < b.diamond
                                        : a.j != b.j           ? a.j < b.j
                                                               : a.i < b.i;
                             });
}

TileKey keyOf(const TileId& tile) {
    return {tile.level, (static_cast<int64_t>(tile.diamond) << tile.level) + tile.x, tile.y};
}

bool tileOf(const TileKey& key, int deepest, TileId& tile) {
    if (key.zoomLevel < 0 || key.zoomLevel > deepest || key.zoomLevel > deepestLevelAllowed) {
        return false;
    }
    const int64_t side = int64_t{1} << key.zoomLevel;
    if (key.tileColumn < 0 || key.tileColumn >= diamondCount * side || key.tileRow < 0 ||
        key.tileRow >= side) {
        return false;
    }
    tile = {key.zoomLevel, static_cast<int>(key.tileColumn / side),
            static_cast<int>(key.tileColumn % side), static_cast<int>(key.tileRow)};
    return true;
}

LatticePoint texelPoint(const TileId& tile, int k, int l) {
    return {tile.diamond, int64_t{tileStep} * tile.x - tileBorder + k,
            int64_t{tileStep} * tile.y - tileBorder + l};
}

TexCoord texCoordOf(const TileId& tile, double u, double v) {
    const double m = static_cast<double>(latticeSteps(tile.level));
    return {(u * m - tileStep * tile.x + tileBorder + 0.5) / tileSize,
            (v * m - tileStep * tile.y + tileBorder + 0.5) / tileSize};
}

double largestEquatorStep(int level) {
    // The largest angle a unit of u, of v or of their difference spans on the sphere at the
    // equator, in radians, from a grid over every diamond.
    static const double largest = [] {
        constexpr int n = 360;
        constexpr double h = 1e-6;
        const double band = 0.5 * 3.14159265358979323846 / 180.0;
        double most = 0.0;
        for (int d = 0; d < diamondCount; ++d) {
            for (int a = 0; a <= n; ++a) {
                for (int b = 0; b <= n; ++b) {
                    const double u = static_cast<double>(a) / n;
                    const double v = static_cast<double>(b) / n;
                    const std::array<double, 3> p = directionOf(d, u, v);
                    if (std::fabs(std::asin(p[2])) > band) {
                        continue;
                    }
                    const std::array<std::array<double, 2>, 3> steps = {
                        {{h, 0.0}, {0.0, h}, {h, -h}}};
                    for (const auto& step : steps) {
                        const std::array<double, 3> q = directionOf(d, u + step[0], v + step[1]);
                        const double dx = q[0] - p[0];
                        const double dy = q[1] - p[1];
                        const double dz = q[2] - p[2];
                        most = std::max(most, std::sqrt(dx * dx + dy * dy + dz * dz) / h);
                    }
                }
            }
        }
        return most;
    }();
    return largest / static_cast<double>(latticeSteps(level));
}

int deepestLevelFor(int64_t pictureWidth) {
    const double pixel = 2.0 * 3.14159265358979323846 / static_cast<double>(pictureWidth);
    int level = 0;
    while (level < deepestLevelAllowed && largestEquatorStep(level) > pixel) {
        ++level;
    }
    return level;
}

}  // namespace polyorb
