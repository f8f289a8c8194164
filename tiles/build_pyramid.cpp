// The pyramid from a picture: each level's samples resampled from the picture as the atlas is
// (resample_atlas.h), each the mean over its lattice cell, and cut into tiles whose borders copy
// the neighbouring diamonds' samples.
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

// One level's samples: every diamond's (M + 1) x (M + 1) lattice points, rows of i, then the
// samples of the border points that lie in the net's gaps, by their lattice point.
struct LevelSamples {
    int level = 0;
    int64_t m = 0;
    std::vector<uint8_t> lattice;
    std::unordered_map<uint64_t, std::array<uint8_t, channels>> gaps;

    size_t indexOf(const LatticePoint& p) const {
        const size_t side = static_cast<size_t>(m + 1);
        return ((static_cast<size_t>(p.diamond) * side + static_cast<size_t>(p.j)) * side +
                static_cast<size_t>(p.i)) *
               channels;
    }
    static uint64_t gapKey(const LatticePoint& p) {
        // A border lies within 8 samples of the diamond: i + 16 and j + 16 fit 28 bits each.
        return (static_cast<uint64_t>(p.diamond) << 56) | (static_cast<uint64_t>(p.i + 16) << 28) |
               static_cast<uint64_t>(p.j + 16);
    }
    // The sample a tile holds at p, on or off the diamond.
    const uint8_t* at(const LatticePoint& p) const {
        const SampleSource source = sampleSourceOf(level, p);
        if (source.off) {
            return gaps.at(gapKey(p)).data();
        }
        return &lattice[indexOf(source.point)];
    }
};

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

EquirectPicture viewOf(const PyramidPicture& picture) {
    return {picture.width, picture.height, static_cast<int>(channels), picture.rgb};
}

// The border points of every diamond at the level that lie in the net's gaps, resampled on their
// diamond's own plane extended.
bool sampleGaps(const PyramidPicture& picture, unsigned threads, LevelSamples& samples,
                std::string& error) {
    const int64_t m = samples.m;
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
                if (sampleSourceOf(samples.level, p).off) {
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
    std::vector<float> row(points.size() * channels);
    const bool made = resampleGrid(
        viewOf(picture), static_cast<int>(points.size()), 1,
        [&](int x, int) -> const FaceMap& { return faces[static_cast<size_t>(x)]; }, threads,
        [&](int, const float* values) { std::copy(values, values + row.size(), row.begin()); },
        error);
    if (!made) {
        return false;
    }
    for (size_t k = 0; k < points.size(); ++k) {
        samples.gaps[LevelSamples::gapKey(points[k])] = {rounded(row[k * channels]),
                                                         rounded(row[k * channels + 1]),
                                                         rounded(row[k * channels + 2])};
    }
    return true;
}

// The level's samples from the picture.
bool sampleLevel(const PyramidPicture& picture, unsigned threads, LevelSamples& samples,
                 std::string& error) {
    const int64_t m = samples.m;
    const int side = static_cast<int>(m + 1);
    std::vector<FaceMap> faces;
    for (int d = 0; d < diamondCount; ++d) {
        faces.push_back(gridFace(d, false, m, 0.0, static_cast<double>(d) * side));
        faces.push_back(gridFace(d, true, m, 0.0, static_cast<double>(d) * side));
    }
    // A sample at a pole itself has no longitude to read its footprint from: it is taken a
    // quarter of a step into its cell, where the footprint spans every column.
    const FaceMap northPole = gridFace(0, false, m, -0.25, -0.25);
    const FaceMap southPole = gridFace(5, true, m, 0.25, 5.0 * side + 0.25);
    const size_t rowBytes = static_cast<size_t>(side) * channels;
    const bool made = resampleGrid(
        viewOf(picture), side, diamondCount * side,
        [&](int x, int y) -> const FaceMap& {
            const int d = y / side;
            const int j = y - d * side;
            if (d == 0 && x == 0 && j == 0) {
                return northPole;
            }
            if (d == 5 && x == m && j == m) {
                return southPole;
            }
            return faces[static_cast<size_t>(2 * d + (x + j > m ? 1 : 0))];
        },
        threads,
        [&](int y, const float* values) {
            uint8_t* out = &samples.lattice[static_cast<size_t>(y) * rowBytes];
            for (size_t k = 0; k < rowBytes; ++k) {
                out[k] = rounded(values[k]);
            }
        },
        error);
    return made && sampleGaps(picture, threads, samples, error);
}

// Every tile of the level, encoded, into writer.
bool writeLevel(const LevelSamples& samples, const PyramidOptions& options,
                TilePyramidWriter& writer, std::atomic<int64_t>& tilesDone, int64_t tilesTotal,
                const PyramidProgress& progress, std::string& error) {
    const int perSide = 1 << samples.level;
    const int tiles = diamondCount * perSide * perSide;
    std::atomic<int> nextTile{0};
    std::atomic<bool> failed{false};
    std::mutex failing;
    runOnThreads(threadsFor(options.threads, tiles), [&] {
        std::string reason;
        try {
            std::vector<uint8_t> pixels(static_cast<size_t>(tileSize) * tileSize * channels);
            for (int n = nextTile++; n < tiles && !failed; n = nextTile++) {
                const TileId tile{samples.level, n / (perSide * perSide), n % perSide,
                                  (n / perSide) % perSide};
                for (int l = 0; l < tileSize; ++l) {
                    for (int k = 0; k < tileSize; ++k) {
                        const uint8_t* s = samples.at(texelPoint(tile, k, l));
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

}  // namespace

bool buildPyramid(const PyramidPicture& picture, const PyramidOptions& options,
                  TilePyramidWriter& writer, std::string& error, const PyramidProgress& progress) {
    const int deepest = options.deepest >= 0 ? options.deepest : deepestLevelFor(picture.width);
    int64_t tilesTotal = 0;
    for (int level = 0; level <= deepest; ++level) {
        tilesTotal += int64_t{diamondCount} << (2 * level);
    }
    std::atomic<int64_t> tilesDone{0};
    const auto levelOf = [](int level) {
        LevelSamples samples;
        samples.level = level;
        samples.m = latticeSteps(level);
        const size_t side = static_cast<size_t>(samples.m + 1);
        samples.lattice.resize(diamondCount * side * side * channels);
        return samples;
    };
    try {
        for (int level = deepest; level >= 0; --level) {
            const auto samples = std::make_unique<LevelSamples>(levelOf(level));
            if (!sampleLevel(picture, options.threads, *samples, error) ||
                !writeLevel(*samples, options, writer, tilesDone, tilesTotal, progress, error)) {
                return false;
            }
        }
        return true;
    } catch (const std::bad_alloc&) {
        const uint64_t side = static_cast<uint64_t>(latticeSteps(deepest) + 1);
        error = memoryShortReason("the pyramid's level " + std::to_string(deepest),
                                  diamondCount * side * side * channels);
        return false;
    }
}

}  // namespace polyorb
