// The tiling's geometry: the diamonds' lattices against the sphere, the neighbours' samples that
// fill the borders, tile keys and texture coordinates, and the deepest level.
#include <gtest/gtest.h>

#include <cmath>

#include "tile_pyramid.h"

namespace {

using polyorb::LatticePoint;
using polyorb::SampleSource;
using Direction = std::array<double, 3>;

double angleBetween(const Direction& a, const Direction& b) {
    const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    const Direction cross = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                             a[0] * b[1] - a[1] * b[0]};
    return std::atan2(std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]),
                      dot);
}

Direction directionAt(int level, const LatticePoint& p) {
    const double m = static_cast<double>(polyorb::latticeSteps(level));
    return polyorb::directionOf(p.diamond, static_cast<double>(p.i) / m,
                                static_cast<double>(p.j) / m);
}

constexpr int steps[6][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, -1}, {-1, 1}};

bool onDiamond(const LatticePoint& p, int64_t m) {
    return p.i >= 0 && p.j >= 0 && p.i <= m && p.j <= m;
}

// Across every edge of every diamond, the neighbour's sample that a border point takes sits
// where the border point sits on the sphere: each of its lattice neighbours on the diamond is,
// exactly, a lattice neighbour of the sample the border point takes. A wrong turn or a wrong
// neighbour moves that sample far from the edge.
TEST(TileGeometry, BorderPointsAreTheNeighboursLatticePointsAcrossEveryEdge) {
    for (const int level : {0, 2}) {
        const int64_t m = polyorb::latticeSteps(level);
        int acrossEdges = 0;
        for (int d = 0; d < polyorb::diamondCount; ++d) {
            for (int64_t j = -polyorb::tileBorder; j <= m + polyorb::tileBorder; ++j) {
                for (int64_t i = -polyorb::tileBorder; i <= m + polyorb::tileBorder; ++i) {
                    const LatticePoint p{d, i, j};
                    if (onDiamond(p, m)) {
                        continue;
                    }
                    const SampleSource source = polyorb::sampleSourceOf(level, p);
                    if (source.off) {
                        continue;
                    }
                    ASSERT_TRUE(onDiamond(source.point, m)) << d << " " << i << " " << j;
                    for (const auto& step : steps) {
                        const LatticePoint inner{d, i + step[0], j + step[1]};
                        if (!onDiamond(inner, m)) {
                            continue;
                        }
                        ++acrossEdges;
                        const Direction edge = directionAt(level, inner);
                        double nearest = 10.0;
                        for (const auto& back : steps) {
                            const LatticePoint q{source.point.diamond, source.point.i + back[0],
                                                 source.point.j + back[1]};
                            const LatticePoint r = polyorb::sampleSourceOf(level, q).point;
                            nearest = std::min(nearest, angleBetween(directionAt(level, r), edge));
                        }
                        ASSERT_LT(nearest, 1e-9) << "diamond " << d << " border (" << i << ", " << j
                                                 << ") took " << source.point.diamond << " ("
                                                 << source.point.i << ", " << source.point.j << ")";
                    }
                }
            }
        }
        // Every diamond has four edges of M + 1 points, each with border points next to it.
        EXPECT_GT(acrossEdges, polyorb::diamondCount * 4 * static_cast<int>(m));
    }
}

// The net's gaps lie only past the corners where five faces meet and the plane leaves room:
// the poles, and the ring corners between the caps' cuts. A border sample in the gap has no
// neighbour and is sampled on its own plane; everywhere along an edge a neighbour is found.
TEST(TileGeometry, OnlyTheWedgesPastCornersLackANeighbour) {
    const int level = 1;
    const int64_t m = polyorb::latticeSteps(level);
    for (int d = 0; d < polyorb::diamondCount; ++d) {
        for (int64_t j = -polyorb::tileBorder; j <= m + polyorb::tileBorder; ++j) {
            for (int64_t i = -polyorb::tileBorder; i <= m + polyorb::tileBorder; ++i) {
                const bool pastCorner = (i < 0 || i > m) && (j < 0 || j > m);
                if (polyorb::sampleSourceOf(level, {d, i, j}).off) {
                    EXPECT_TRUE(pastCorner) << d << " " << i << " " << j;
                }
            }
        }
        // The wedge past a pole: north diamonds at their top, south ones at their bottom.
        const LatticePoint pastPole =
            d < 5 ? LatticePoint{d, -1, -1} : LatticePoint{d, m + 1, m + 1};
        EXPECT_TRUE(polyorb::sampleSourceOf(level, pastPole).off) << d;
    }
}

// The poles are the five caps' shared corners, and the samples around a pole are the same
// five-fold: turning about the pole from one cap to the next keeps the distance to it.
TEST(TileGeometry, FiveDiamondsMeetAtEachPole) {
    const int level = 3;
    const int64_t m = polyorb::latticeSteps(level);
    for (int c = 0; c < 5; ++c) {
        const Direction north = directionAt(level, {c, 0, 0});
        const Direction south = directionAt(level, {5 + c, m, m});
        EXPECT_NEAR(north[2], 1.0, 1e-12);
        EXPECT_NEAR(south[2], -1.0, 1e-12);
        // Next to the pole across the cap's western cut: the western neighbour's point.
        const SampleSource west = polyorb::sampleSourceOf(level, {c, -1, 3});
        EXPECT_EQ(west.point.diamond, (c + 4) % 5);
        EXPECT_NEAR(angleBetween(directionAt(level, west.point), north),
                    angleBetween(directionAt(level, {c, 2, 1}), north), 1e-9);
        const SampleSource east = polyorb::sampleSourceOf(level, {5 + c, m + 1, m - 3});
        EXPECT_EQ(east.point.diamond, 5 + (c + 1) % 5);
        EXPECT_NEAR(angleBetween(directionAt(level, east.point), south),
                    angleBetween(directionAt(level, {5 + c, m - 2, m - 1}), south), 1e-9);
    }
}

TEST(TileGeometry, KeysNameEachTileOnce) {
    for (int level = 0; level <= 3; ++level) {
        const int side = 1 << level;
        std::vector<bool> seen(static_cast<size_t>(polyorb::diamondCount * side * side), false);
        for (int d = 0; d < polyorb::diamondCount; ++d) {
            for (int y = 0; y < side; ++y) {
                for (int x = 0; x < side; ++x) {
                    const polyorb::TileKey key = polyorb::keyOf({level, d, x, y});
                    polyorb::TileId back{};
                    ASSERT_TRUE(polyorb::tileOf(key, 3, back));
                    EXPECT_EQ(back.diamond, d);
                    EXPECT_EQ(back.x, x);
                    EXPECT_EQ(back.y, y);
                    EXPECT_EQ(back.level, level);
                    const size_t index = static_cast<size_t>(
                        key.tileRow * polyorb::diamondCount * side + key.tileColumn);
                    EXPECT_FALSE(seen[index]);
                    seen[index] = true;
                }
            }
        }
    }
    const polyorb::TileKey refused[] = {{-1, 0, 0}, {4, 0, 0},  {1, 20, 0}, {1, -1, 0},
                                        {1, 0, 2},  {1, 0, -1}, {0, 10, 0}};
    for (const polyorb::TileKey& key : refused) {
        polyorb::TileId tile{};
        EXPECT_FALSE(polyorb::tileOf(key, 3, tile))
            << key.zoomLevel << "/" << key.tileColumn << "/" << key.tileRow;
    }
}

// A diamond point at a lattice point lands on the centre of the texel that holds that point.
TEST(TileGeometry, TextureCoordinatesFallOnTheTexelsOfTheirSamples) {
    const polyorb::TileId tiles[] = {{0, 0, 0, 0}, {2, 7, 3, 1}, {3, 9, 0, 7}};
    for (const polyorb::TileId& tile : tiles) {
        const double m = static_cast<double>(polyorb::latticeSteps(tile.level));
        for (const auto& texel : {std::array<int, 2>{0, 0}, {8, 8}, {248, 8}, {100, 255}}) {
            const LatticePoint p = polyorb::texelPoint(tile, texel[0], texel[1]);
            const polyorb::TexCoord st = polyorb::texCoordOf(tile, static_cast<double>(p.i) / m,
                                                             static_cast<double>(p.j) / m);
            EXPECT_NEAR(st.s * polyorb::tileSize, texel[0] + 0.5, 1e-9);
            EXPECT_NEAR(st.t * polyorb::tileSize, texel[1] + 0.5, 1e-9);
        }
        // The interior's first and last samples are the tile's shared edges.
        EXPECT_EQ(polyorb::texelPoint(tile, 8, 8).i, polyorb::tileStep * tile.x);
        EXPECT_EQ(polyorb::texelPoint(tile, 248, 8).i, polyorb::tileStep * (tile.x + 1));
    }
}

// The largest lattice step at the equator, measured over every lattice point within half a step
// of it, in radians.
double largestEquatorStep(int level) {
    const int64_t m = polyorb::latticeSteps(level);
    double largest = 0.0;
    for (int d = 0; d < polyorb::diamondCount; ++d) {
        for (int64_t j = 0; j <= m; ++j) {
            for (int64_t i = 0; i <= m; ++i) {
                const Direction p = directionAt(level, {d, i, j});
                if (std::fabs(p[2]) > 0.6 / static_cast<double>(m)) {
                    continue;
                }
                for (const auto& step : {std::array<int, 2>{1, 0}, {0, 1}, {1, -1}}) {
                    largest = std::max(
                        largest,
                        angleBetween(p, directionAt(level, {d, i + step[0], j + step[1]})));
                }
            }
        }
    }
    return largest;
}

TEST(TileGeometry, TheDeepestLevelIsTheFirstAsFineAsThePicturesPixel) {
    for (const int width : {2048, 4000, 8000}) {
        const int level = polyorb::deepestLevelFor(width);
        const double pixel = 2.0 * std::acos(-1.0) / width;
        EXPECT_LE(largestEquatorStep(level), pixel * 1.001) << width;
        ASSERT_GT(level, 0) << width;
        EXPECT_GT(largestEquatorStep(level - 1), pixel) << width;
    }
    EXPECT_EQ(polyorb::deepestLevelFor(1), 0);
}

}  // namespace
