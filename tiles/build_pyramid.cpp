// The pyramid from a picture: each level's samples resampled from the picture as the atlas is
// (resample_atlas.h), each the mean over its lattice cell, and cut into tiles whose borders copy
// the neighbouring diamonds' samples. Every sample is made once: those near the diamonds' edges
// first, for the whole level, then each diamond's others a band of tile rows at a time, so that
// beside the picture a level holds only its ring and three bands of one diamond.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <unordered_map>

#include "atlas_threads.h"
#include "jpeg_encoder.h"
#include "load_picture.h"
#include "png_encoder.h"
#include "polyorb/atlas_layout.h"
#include "polyorb/icosahedron_net.h"
#include "resample_atlas.h"
#include "tile_pyramid.h"

namespace polyorb {

namespace {

constexpr size_t channels = 3;
// Samples within this many steps of a diamond's edges are made once a level, before the tiles,
// and kept: every border takes its neighbours' samples from there.
constexpr int64_t ringDepth = 16;
// Lattice steps made between two releases of the picture's pages, along a band or an edge: what
// stays resident of the map is what such a block reads (a few hundred MB at an 86400 wide picture,
// where the pages around each row the block crosses are mapped with it).
constexpr int64_t blockSteps = 2 * tileStep;

uint8_t rounded(float value) {
    const double clamped = std::clamp(value, 0.0f, 255.0f);
    return static_cast<uint8_t>(static_cast<int>(clamped + 0.5));
}

// The map of a face of diamond d in a grid where lattice point (i, j) of the diamond is the
// texel at column i + shiftX, row j + shiftY.
FaceMap gridFace(int d, bool lower, int64_t m, double shiftX, double shiftY) {
    const int face = faceOfDiamond(d, lower);
    const std::array<AtlasPoint, 3> corners = faceCornersOf(face);
    const AtlasPoint top = atlasPointOf(d, 0.0, 0.0);
    std::array<PixelPoint, 3> grid{};
    for (size_t k = 0; k < 3; ++k) {
        const double across = (corners[k].x - top.x) / AtlasLayout::halfFaceWidth;
        const double down = (corners[k].y - top.y) / AtlasLayout::rows[1];
        const double u = (across + down) / 2.0;
        const double v = (down - across) / 2.0;
        grid[k] = {u * static_cast<double>(m) + shiftX + 0.5,
                   v * static_cast<double>(m) + shiftY + 0.5};
    }
    return faceMapOf(grid, atlasNet()[static_cast<size_t>(face)].corners);
}

// The faces of diamond d in a grid that shows its lattice moved by (shiftX, shiftY); a sample at
// a pole itself has no longitude to read its footprint from, so it is taken a quarter of a step
// into its cell, where the footprint spans every column.
struct ShiftedDiamond {
    FaceMap upper;
    FaceMap lower;
    FaceMap pole;
    int64_t m;
    double shiftX;
    double shiftY;

    ShiftedDiamond(int d, int64_t steps, double x, double y)
        : upper(gridFace(d, false, steps, x, y)),
          lower(gridFace(d, true, steps, x, y)),
          pole(d == 0   ? gridFace(d, false, steps, x - 0.25, y - 0.25)
               : d == 5 ? gridFace(d, true, steps, x + 0.25, y + 0.25)
                        : upper),
          m(steps),
          shiftX(x),
          shiftY(y) {}

    const FaceMap& at(int d, int x, int y) const {
        const int64_t i = x - static_cast<int64_t>(shiftX);
        const int64_t j = y - static_cast<int64_t>(shiftY);
        if ((d == 0 && i == 0 && j == 0) || (d == 5 && i == m && j == m)) {
            return pole;
        }
        return i + j > m ? lower : upper;
    }
};

// One level's samples near the diamonds' edges (the ring) and in the net's gaps past the
// corners; the rest is made band by band.
struct LevelRing {
    int level = 0;
    int64_t m = 0;
    // Per diamond: the rows within ringDepth of the top and the bottom, whole; then the columns
    // within ringDepth of the left and the right, for the rows between.
    std::vector<std::vector<uint8_t>> rows;
    std::vector<std::vector<uint8_t>> columns;
    std::unordered_map<uint64_t, std::array<uint8_t, channels>> gaps;

    bool holds(const LatticePoint& p) const {
        return std::min({p.i, p.j, m - p.i, m - p.j}) < ringDepth;
    }
    const uint8_t* at(const LatticePoint& p) const {
        const size_t d = static_cast<size_t>(p.diamond);
        if (p.j < ringDepth || p.j > m - ringDepth) {
            const int64_t row = p.j < ringDepth ? p.j : ringDepth + p.j - (m - ringDepth + 1);
            return &rows[d][static_cast<size_t>(row * (m + 1) + p.i) * channels];
        }
        const int64_t column = p.i < ringDepth ? p.i : ringDepth + p.i - (m - ringDepth + 1);
        return &columns[d]
                       [static_cast<size_t>((p.j - ringDepth) * 2 * ringDepth + column) * channels];
    }
    static uint64_t gapKey(const LatticePoint& p) {
        // A border lies within 8 samples of the diamond: i + 16 and j + 16 fit 28 bits each.
        return (static_cast<uint64_t>(p.diamond) << 56) | (static_cast<uint64_t>(p.i + 16) << 28) |
               static_cast<uint64_t>(p.j + 16);
    }
};

// Rows of texels of a grid into bytes: count bytes a row, from offset in each row of rowBytes.
RowStore storeInto(std::vector<uint8_t>& bytes, size_t rowBytes, size_t offset = 0,
                   size_t count = 0) {
    const size_t stored = count != 0 ? count : rowBytes;
    return [&bytes, rowBytes, offset, stored](int y, const float* values) {
        uint8_t* out = &bytes[static_cast<size_t>(y) * rowBytes + offset];
        for (size_t k = 0; k < stored; ++k) {
            out[k] = rounded(values[k]);
        }
    };
}

// The border points of every diamond at the level that lie in the net's gaps, resampled on their
// diamond's own plane extended.
bool sampleGaps(const PicturePyramid& pyramid, unsigned threads, LevelRing& ring,
                std::string& error) {
    const int64_t m = ring.m;
    std::vector<LatticePoint> points;
    std::vector<FaceMap> faces;
    for (int d = 0; d < diamondCount; ++d) {
        for (int64_t j = -tileBorder; j <= m + tileBorder; ++j) {
            for (int64_t i = -tileBorder; i <= m + tileBorder; ++i) {
                if (i >= 0 && i <= m && j >= 0 && j <= m) {
                    i = m;
                    continue;
                }
                const LatticePoint p{d, i, j};
                if (sampleSourceOf(ring.level, p).off) {
                    const double x = static_cast<double>(points.size());
                    faces.push_back(gridFace(d, i + j > m, m, x - static_cast<double>(i),
                                             -static_cast<double>(j)));
                    points.push_back(p);
                }
            }
        }
    }
    if (points.empty()) {
        return true;
    }
    std::vector<uint8_t> row(points.size() * channels);
    if (!resampleGrid(
            pyramid, static_cast<int>(points.size()), 1,
            [&](int x, int) -> const FaceMap& { return faces[static_cast<size_t>(x)]; }, threads,
            storeInto(row, row.size()), error)) {
        return false;
    }
    for (size_t k = 0; k < points.size(); ++k) {
        ring.gaps[LevelRing::gapKey(points[k])] = {row[k * channels], row[k * channels + 1],
                                                   row[k * channels + 2]};
    }
    return true;
}

// The ring of every diamond at the level, from the picture, a block of blockSteps steps along an
// edge at a time; release after each block. An edge runs from pole to pole across the picture, so
// a whole strip would leave every row's pages resident at once.
bool sampleRing(const PicturePyramid& pyramid, unsigned threads, LevelRing& ring,
                const std::function<void()>& release, std::string& error) {
    const int64_t m = ring.m;
    const int64_t width = m + 1;
    const int64_t between = m + 1 - 2 * ringDepth;
    const double far = static_cast<double>(ringDepth - (m - ringDepth + 1));
    ring.rows.resize(diamondCount);
    ring.columns.resize(diamondCount);
    for (int d = 0; d < diamondCount; ++d) {
        std::vector<uint8_t>& rows = ring.rows[static_cast<size_t>(d)];
        std::vector<uint8_t>& columns = ring.columns[static_cast<size_t>(d)];
        const size_t rowBytes = static_cast<size_t>(width) * channels;
        const size_t columnBytes = 2 * ringDepth * channels;
        rows.resize(rowBytes * 2 * ringDepth);
        columns.resize(static_cast<size_t>(between) * columnBytes);
        for (int64_t left = 0; left < width; left += blockSteps) {
            const int64_t count = std::min(blockSteps, width - left);
            const ShiftedDiamond near(d, m, -static_cast<double>(left), 0.0);
            const ShiftedDiamond below(d, m, -static_cast<double>(left), far);
            const size_t blockBytes = static_cast<size_t>(count) * channels;
            if (!resampleGrid(
                    pyramid, static_cast<int>(count), 2 * ringDepth,
                    [&](int x, int y) -> const FaceMap& {
                        return y < ringDepth ? near.at(d, x, y) : below.at(d, x, y);
                    },
                    threads,
                    storeInto(rows, rowBytes, static_cast<size_t>(left) * channels, blockBytes),
                    error)) {
                return false;
            }
            if (release) {
                release();
            }
        }
        for (int64_t top = 0; top < between; top += blockSteps) {
            const int64_t count = std::min(blockSteps, between - top);
            const double shiftY = -static_cast<double>(ringDepth + top);
            const ShiftedDiamond leftSide(d, m, 0.0, shiftY);
            const ShiftedDiamond rightSide(d, m, far, shiftY);
            std::vector<uint8_t> block(static_cast<size_t>(count) * columnBytes);
            if (!resampleGrid(
                    pyramid, 2 * ringDepth, static_cast<int>(count),
                    [&](int x, int y) -> const FaceMap& {
                        return x < ringDepth ? leftSide.at(d, x, y) : rightSide.at(d, x, y);
                    },
                    threads, storeInto(block, columnBytes), error)) {
                return false;
            }
            std::copy(block.begin(), block.end(),
                      columns.begin() +
                          static_cast<std::ptrdiff_t>(static_cast<size_t>(top) * columnBytes));
            if (release) {
                release();
            }
        }
    }
    return sampleGaps(pyramid, threads, ring, error);
}

// A diamond's rows of lattice points, resampled tile row by tile row: band b holds rows 240 b to
// 240 b + 239 (the last one row more, down to M). A tile row reads its own band and the two
// beside it.
class BandWindow {
  public:
    BandWindow(const PicturePyramid& pyramid, unsigned threads, int diamond, int level)
        : pyramid_(pyramid), threads_(threads), diamond_(diamond), m_(latticeSteps(level)) {}

    // Makes band b (if it is a band of the diamond), dropping band b - 3: a block of two tiles'
    // columns at a time, release after each, so that what the picture's reads keep resident is a
    // block's, not a whole band's.
    bool make(int64_t b, const std::function<void()>& release, std::string& error) {
        if (b * tileStep > m_ - 1) {
            return true;
        }
        const int64_t first = b * tileStep;
        const int64_t last = first + tileStep >= m_ ? m_ : first + tileStep - 1;
        std::vector<uint8_t>& rows = bands_[static_cast<size_t>(b % 3)];
        const size_t rowBytes = static_cast<size_t>(m_ + 1) * channels;
        rows.resize(rowBytes * static_cast<size_t>(last - first + 1));
        for (int64_t left = 0; left <= m_; left += blockSteps) {
            const int64_t columns = std::min(blockSteps, m_ + 1 - left);
            const ShiftedDiamond faces(diamond_, m_, -static_cast<double>(left),
                                       -static_cast<double>(first));
            const size_t blockBytes = static_cast<size_t>(columns) * channels;
            if (!resampleGrid(
                    pyramid_, static_cast<int>(columns), static_cast<int>(last - first + 1),
                    [&](int x, int y) -> const FaceMap& { return faces.at(diamond_, x, y); },
                    threads_,
                    storeInto(rows, rowBytes, static_cast<size_t>(left) * channels, blockBytes),
                    error)) {
                return false;
            }
            if (release) {
                release();
            }
        }
        return true;
    }
    const uint8_t* at(const LatticePoint& p) const {
        const int64_t b = std::min(p.j / tileStep, (m_ - 1) / tileStep);
        return &bands_[static_cast<size_t>(b % 3)]
                      [static_cast<size_t>((p.j - b * tileStep) * (m_ + 1) + p.i) * channels];
    }

  private:
    const PicturePyramid& pyramid_;
    unsigned threads_;
    int diamond_;
    int64_t m_;
    std::array<std::vector<uint8_t>, 3> bands_;
};

// The sample a tile holds at p: from the ring near an edge or in a gap, else from the band.
const uint8_t* sampleAt(const LevelRing& ring, const BandWindow& window, const LatticePoint& p) {
    const bool inner = p.i >= ringDepth && p.j >= ringDepth && p.i <= ring.m - ringDepth &&
                       p.j <= ring.m - ringDepth;
    if (inner) {
        return window.at(p);
    }
    const SampleSource source = sampleSourceOf(ring.level, p);
    if (source.off) {
        return ring.gaps.at(LevelRing::gapKey(p)).data();
    }
    return ring.holds(source.point) ? ring.at(source.point) : window.at(source.point);
}

// The tiles of row y of diamond d at the level, encoded, into writer.
bool writeTileRow(const LevelRing& ring, const BandWindow& window, int d, int y,
                  const PyramidOptions& options, TilePyramidWriter& writer,
                  std::atomic<int64_t>& tilesDone, int64_t tilesTotal,
                  const PyramidProgress& progress, std::string& error) {
    const int perSide = 1 << ring.level;
    std::atomic<int> nextTile{0};
    std::atomic<bool> failed{false};
    std::mutex failing;
    runOnThreads(threadsFor(options.threads, perSide), [&] {
        std::string reason;
        try {
            std::vector<uint8_t> pixels(static_cast<size_t>(tileSize) * tileSize * channels);
            for (int x = nextTile++; x < perSide && !failed; x = nextTile++) {
                const TileId tile{ring.level, d, x, y};
                for (int l = 0; l < tileSize; ++l) {
                    for (int k = 0; k < tileSize; ++k) {
                        const uint8_t* s = sampleAt(ring, window, texelPoint(tile, k, l));
                        std::copy(s, s + channels,
                                  &pixels[(static_cast<size_t>(l) * tileSize + k) * channels]);
                    }
                }
                const std::vector<uint8_t> bytes =
                    options.png
                        ? encodePng(tileSize, tileSize, 3, pixels, reason)
                        : encodeJpeg(tileSize, tileSize, 3, pixels, options.jpegQuality, reason);
                if (bytes.empty() || !writer.addTile(tile, bytes, reason)) {
                    throw std::runtime_error(reason);
                }
                const int64_t done = ++tilesDone;
                if (progress) {
                    progress(static_cast<double>(done) / static_cast<double>(tilesTotal));
                }
            }
        } catch (const std::bad_alloc&) {
            reason = memoryShortReason("a tile");
            failed = true;
        } catch (const std::runtime_error& e) {
            reason = e.what();
            failed = true;
        }
        if (!reason.empty() && failed) {
            const std::lock_guard<std::mutex> lock(failing);
            if (error.empty()) {
                error = reason;
            }
        }
    });
    return !failed;
}

// Every tile of the level: the ring first, then each diamond band by band.
bool writeLevel(const PicturePyramid& pyramid, int level, const PyramidOptions& options,
                TilePyramidWriter& writer, std::atomic<int64_t>& tilesDone, int64_t tilesTotal,
                const PyramidProgress& progress, const std::function<void()>& release,
                std::string& error) {
    const auto given = [&] {
        if (release) {
            release();
        }
        return true;
    };
    LevelRing ring;
    ring.level = level;
    ring.m = latticeSteps(level);
    if (!sampleRing(pyramid, options.threads, ring, release, error) || !given()) {
        return false;
    }
    const int perSide = 1 << level;
    for (int d = 0; d < diamondCount; ++d) {
        BandWindow window(pyramid, options.threads, d, level);
        if (!window.make(0, release, error)) {
            return false;
        }
        for (int y = 0; y < perSide; ++y) {
            if (!window.make(y + 1, release, error) ||
                !writeTileRow(ring, window, d, y, options, writer, tilesDone, tilesTotal, progress,
                              error)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

bool buildPyramid(const PyramidPicture& picture, const PyramidOptions& options,
                  TilePyramidWriter& writer, std::string& error, const PyramidProgress& progress) {
    const int deepest = options.deepest >= 0 ? options.deepest : deepestLevelFor(picture.width);
    int64_t tilesTotal = 0;
    for (int level = 0; level <= deepest; ++level) {
        tilesTotal += int64_t{diamondCount} << (2 * level);
    }
    std::atomic<int64_t> tilesDone{0};
    try {
        const PicturePyramid pyramid(EquirectPicture{picture.width, picture.height,
                                                     static_cast<int>(channels), picture.rgb});
        std::unique_ptr<PicturePyramid> reduced;
        if (picture.reduction > 1) {
            reduced = std::make_unique<PicturePyramid>(EquirectPicture{
                picture.width / picture.reduction, picture.height / picture.reduction,
                static_cast<int>(channels), picture.reduced});
        }
        const double pixel = 2.0 * pi / picture.width;
        for (int level = deepest; level >= 0; --level) {
            const bool coarse = reduced && largestEquatorStep(level) >= picture.reduction * pixel;
            if (!writeLevel(coarse ? *reduced : pyramid, level, options, writer, tilesDone,
                            tilesTotal, progress, picture.release, error)) {
                return false;
            }
        }
        return true;
    } catch (const std::bad_alloc&) {
        error = memoryShortReason("the pyramid's level " + std::to_string(deepest));
        return false;
    }
}

}  // namespace polyorb
