// The pyramid from a picture: each level's samples resampled from the picture as the atlas is
// (resample_atlas.h), each the mean over its lattice cell, and cut into tiles whose borders copy
// the neighbouring diamonds' samples. Every sample is made once: those near the diamonds' edges
// first, for the whole level, then each diamond's others a band of tile rows at a time, so that
// beside the picture a level holds only its ring and four bands. One set of threads a level takes
// pieces of the ring and the bands and tiles to encode as they become ready.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <limits>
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
// The texels' footprints read as boxes up to this wide (resample_atlas.h): the deepest levels'
// are about a pixel, and the tests hold them to the atlas's bound against the cell means.
constexpr double smallBoxes = widestSmallBox;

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

// One resampling of part of a level's lattice, on one thread. Pieces of one block read one part of
// the picture: with a mapped picture, the pages are given back before the next block's first piece.
struct Piece {
    int64_t block;
    std::function<bool(std::string&)> make;
};

// rows rows of diamond d's lattice from row first + top, columns from left, width wide, through
// faces shifted so, into bytes from offset, rowBytes a row.
Piece latticeRows(const PicturePyramid& pyramid, int64_t block, int d, int64_t m, int64_t left,
                  int64_t first, int width, int rows, std::vector<uint8_t>& bytes, size_t rowBytes,
                  size_t offset) {
    return {block, [&pyramid, &bytes, d, m, left, first, width, rows, rowBytes,
                    offset](std::string& error) {
                const ShiftedDiamond faces(d, m, -static_cast<double>(left),
                                           -static_cast<double>(first));
                return resampleGrid(
                    pyramid, width, rows,
                    [&](int x, int y) -> const FaceMap& { return faces.at(d, x, y); }, 1,
                    storeInto(bytes, rowBytes, offset, static_cast<size_t>(width) * channels),
                    error, smallBoxes);
            }};
}

// The border points of every diamond at the level that lie in the net's gaps, resampled on their
// diamond's own plane extended.
bool sampleGaps(const PicturePyramid& pyramid, LevelRing& ring, std::string& error) {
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
            [&](int x, int) -> const FaceMap& { return faces[static_cast<size_t>(x)]; }, 1,
            storeInto(row, row.size()), error, smallBoxes)) {
        return false;
    }
    for (size_t k = 0; k < points.size(); ++k) {
        ring.gaps[LevelRing::gapKey(points[k])] = {row[k * channels], row[k * channels + 1],
                                                   row[k * channels + 2]};
    }
    return true;
}

// Rows a piece makes: few enough that every thread finds pieces of the band under way.
constexpr int pieceRows = 16;
// Bands held at once, in order along the level: a tile row reads the band of its own row and the
// two beside it while the next is made.
constexpr int64_t heldBands = 4;

// The pieces of the ring of every diamond at the level, a block of blockSteps steps along an edge
// at a time: an edge runs from pole to pole across the picture, so a whole strip would leave every
// row's pages of a mapped picture resident at once. The gaps are a piece of their own, first.
std::vector<Piece> ringPieces(const PicturePyramid& pyramid, LevelRing& ring) {
    const int64_t m = ring.m;
    const int64_t width = m + 1;
    const int64_t between = m + 1 - 2 * ringDepth;
    const int64_t far = ringDepth - (m - ringDepth + 1);
    std::vector<Piece> pieces;
    int64_t block = 0;
    pieces.push_back({block++, [&pyramid, &ring](std::string& error) {
                          return sampleGaps(pyramid, ring, error);
                      }});
    ring.rows.resize(diamondCount);
    ring.columns.resize(diamondCount);
    const size_t rowBytes = static_cast<size_t>(width) * channels;
    const size_t columnBytes = 2 * ringDepth * channels;
    for (int d = 0; d < diamondCount; ++d) {
        std::vector<uint8_t>& rows = ring.rows[static_cast<size_t>(d)];
        std::vector<uint8_t>& columns = ring.columns[static_cast<size_t>(d)];
        rows.resize(rowBytes * 2 * ringDepth);
        columns.resize(static_cast<size_t>(between) * columnBytes);
        for (int64_t left = 0; left < width; left += blockSteps) {
            const int count = static_cast<int>(std::min(blockSteps, width - left));
            const size_t offset = static_cast<size_t>(left) * channels;
            // The rows at the top, then those at the bottom, stored after them.
            pieces.push_back(latticeRows(pyramid, block, d, m, left, 0, count, ringDepth, rows,
                                         rowBytes, offset));
            pieces.push_back(latticeRows(pyramid, block, d, m, left, ringDepth - far, count,
                                         ringDepth, rows, rowBytes, offset + ringDepth * rowBytes));
            ++block;
        }
        for (int64_t top = 0; top < between; top += blockSteps) {
            const int64_t count = std::min(blockSteps, between - top);
            for (int64_t r = 0; r < count; r += pieceRows) {
                const int64_t first = ringDepth + top + r;
                const int rowsMade = static_cast<int>(std::min<int64_t>(pieceRows, count - r));
                pieces.push_back(
                    {block, [&pyramid, &columns, d, m, far, first, rowsMade,
                             columnBytes](std::string& error) {
                         const ShiftedDiamond leftSide(d, m, 0.0, -static_cast<double>(first));
                         const ShiftedDiamond rightSide(d, m, static_cast<double>(far),
                                                        -static_cast<double>(first));
                         return resampleGrid(
                             pyramid, 2 * ringDepth, rowsMade,
                             [&](int x, int y) -> const FaceMap& {
                                 return x < ringDepth ? leftSide.at(d, x, y)
                                                      : rightSide.at(d, x, y);
                             },
                             1,
                             storeInto(columns, columnBytes,
                                       static_cast<size_t>(first - ringDepth) * columnBytes),
                             error, smallBoxes);
                     }});
            }
            ++block;
        }
    }
    return pieces;
}

// One level's work, shared by every thread: the ring's pieces, then the diamonds' bands in order
// (band b of diamond d holds rows 240 b to 240 b + 239, the last one row more, down to M), and the
// tiles of each tile row once its band and the two beside it are made. A thread takes a tile
// before a piece, so that the bands held are given back soon, and the next band is made while a
// tile row is encoded. Only heldBands bands are held: band k waits for the tile rows that read
// band k - heldBands.
class LevelWork {
  public:
    LevelWork(const PicturePyramid& pyramid, int level, const PyramidOptions& options,
              TilePyramidWriter& writer, std::atomic<int64_t>& tilesDone, int64_t tilesTotal,
              const PyramidProgress& progress, const std::function<void()>& release)
        : pyramid_(pyramid),
          options_(options),
          writer_(writer),
          tilesDone_(tilesDone),
          tilesTotal_(tilesTotal),
          progress_(progress),
          release_(release),
          perSide_(1 << level),
          m_(latticeSteps(level)),
          bandCount_(int64_t{diamondCount} << level),
          bandPending_(static_cast<size_t>(bandCount_), -1),
          tilesLeft_(static_cast<size_t>(bandCount_), perSide_) {
        ring_.level = level;
        ring_.m = m_;
        ring_.pieces = ringPieces(pyramid, ring_);
        const size_t bandBytes = static_cast<size_t>(m_ + 1) * channels * (tileStep + 1);
        for (std::vector<uint8_t>& band : bands_) {
            band.resize(bandBytes);
        }
    }

    // Runs on every thread until the level is done or a job fails.
    void work() {
        try {
            takeJobs();
        } catch (const std::bad_alloc&) {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (error_.empty()) {
                error_ = memoryShort();
            }
        }
        wake_.notify_all();
    }
    const std::string& error() const { return error_; }

  private:
    std::string memoryShort() const {
        return memoryShortReason("the pyramid's level " + std::to_string(ring_.level));
    }

    void takeJobs() {
        std::vector<uint8_t> pixels(static_cast<size_t>(tileSize) * tileSize * channels);
        std::unique_lock<std::mutex> lock(mutex_);
        while (error_.empty() && rowsComplete_ < bandCount_) {
            Job job;
            if (!pick(job)) {
                wake_.wait(lock);
                continue;
            }
            lock.unlock();
            std::string reason;
            bool done = false;
            try {
                done = run(job, pixels, reason);
            } catch (const std::bad_alloc&) {
                reason = memoryShort();
            } catch (const std::runtime_error& e) {
                reason = e.what();
            }
            lock.lock();
            if (!done) {
                error_ = reason.empty() ? memoryShort() : reason;
            }
            finish(job);
            wake_.notify_all();
        }
    }

    enum class Kind { ring, band, tile, release };
    struct Job {
        Kind kind;
        int64_t index;  // the band or the tile row
        int64_t part;   // the tile's column
        Piece piece;    // a copy: the band's pieces are replaced when the next band starts
    };

    int64_t diamondOf(int64_t band) const { return band / perSide_; }
    // Tile rows and bands share their index: the last band tile row k reads, and the last tile
    // row that reads band k, is the next of its diamond.
    int64_t nextOfDiamond(int64_t k) const {
        return diamondOf(k) * perSide_ + std::min<int64_t>(k % perSide_ + 1, perSide_ - 1);
    }

    // The next job one may start, under the lock.
    bool pick(Job& job) {
        if (releasing_) {
            return false;
        }
        const bool ringMade = ringDone_ == ring_.pieces.size();
        if (ringMade && tileRow_ < bandCount_ && bandsComplete_ > nextOfDiamond(tileRow_)) {
            ++tilesRunning_;
            job = {Kind::tile, tileRow_, tileX_, {}};
            if (++tileX_ == perSide_) {
                ++tileRow_;
                tileX_ = 0;
            }
            return true;
        }
        const Piece* next = nullptr;
        Job piece{};
        if (ringHanded_ < ring_.pieces.size()) {
            next = &ring_.pieces[ringHanded_];
            piece = {Kind::ring, 0, 0, *next};
        } else {
            if (bandPieceNext_ == bandPieces_.size() && bandStarted_ + 1 < bandCount_ &&
                (bandStarted_ + 1 < heldBands ||
                 rowsComplete_ > nextOfDiamond(bandStarted_ + 1 - heldBands))) {
                startBand(bandStarted_ + 1);
            }
            if (bandPieceNext_ < bandPieces_.size()) {
                next = &bandPieces_[bandPieceNext_];
                piece = {Kind::band, bandStarted_, 0, *next};
            }
        }
        if (next == nullptr) {
            return false;
        }
        if (release_ && next->block != runningBlock_) {
            // A mapped picture: the block before is given back before this one starts, with no
            // other job under way, as when each block was made by every thread in turn.
            if (running_ != 0) {
                return false;
            }
            if (!released_) {
                if (tilesRunning_ != 0) {
                    return false;
                }
                released_ = true;
                releasing_ = true;
                job = {Kind::release, 0, 0, {}};
                return true;
            }
            runningBlock_ = next->block;
            released_ = false;
        }
        ++running_;
        if (piece.kind == Kind::ring) {
            ++ringHanded_;
        } else {
            ++bandPieceNext_;
        }
        job = piece;
        return true;
    }

    void startBand(int64_t k) {
        bandStarted_ = k;
        bandPieces_.clear();
        bandPieceNext_ = 0;
        const int d = static_cast<int>(diamondOf(k));
        const int64_t first = (k % perSide_) * tileStep;
        const int64_t last = first + tileStep >= m_ ? m_ : first + tileStep - 1;
        const int rows = static_cast<int>(last - first + 1);
        std::vector<uint8_t>& band = bands_[static_cast<size_t>(k % heldBands)];
        const size_t rowBytes = static_cast<size_t>(m_ + 1) * channels;
        // Blocks of blockSteps columns (a mapped picture's is given back before the next
        // starts), cut into pieces of pieceRows rows that every thread shares.
        for (int64_t left = 0; left <= m_; left += blockSteps) {
            const int columns = static_cast<int>(std::min(blockSteps, m_ + 1 - left));
            for (int r = 0; r < rows; r += pieceRows) {
                bandPieces_.push_back(latticeRows(
                    pyramid_, nextBlock_, d, m_, left, first + r, columns,
                    std::min(pieceRows, rows - r), band, rowBytes,
                    static_cast<size_t>(r) * rowBytes + static_cast<size_t>(left) * channels));
            }
            ++nextBlock_;
        }
        bandPending_[static_cast<size_t>(k)] = static_cast<int>(bandPieces_.size());
    }

    bool run(const Job& job, std::vector<uint8_t>& pixels, std::string& error) {
        switch (job.kind) {
            case Kind::ring:
            case Kind::band:
                return job.piece.make(error);
            case Kind::release:
                release_();
                return true;
            case Kind::tile:
                break;
        }
        const int d = static_cast<int>(diamondOf(job.index));
        const TileId tile{ring_.level, d, static_cast<int>(job.part),
                          static_cast<int>(job.index % perSide_)};
        // The texels inside the ring are a run of one band's row each: copied whole.
        const LatticePoint corner = texelPoint(tile, 0, 0);
        const int innerFirst = static_cast<int>(std::max<int64_t>(ringDepth - corner.i, 0));
        const int innerEnd =
            static_cast<int>(std::min<int64_t>(m_ - ringDepth + 1 - corner.i, tileSize));
        for (int l = 0; l < tileSize; ++l) {
            uint8_t* row = &pixels[static_cast<size_t>(l) * tileSize * channels];
            const int64_t j = corner.j + l;
            const bool innerRow = j >= ringDepth && j <= m_ - ringDepth;
            for (int k = 0; k < tileSize; ++k) {
                if (innerRow && k == innerFirst && innerFirst < innerEnd) {
                    const uint8_t* s = bandAt({tile.diamond, corner.i + k, j});
                    std::copy(s, s + static_cast<size_t>(innerEnd - innerFirst) * channels,
                              row + static_cast<size_t>(k) * channels);
                    k = innerEnd - 1;
                    continue;
                }
                const uint8_t* s = sampleAt(texelPoint(tile, k, l));
                std::copy(s, s + channels, row + static_cast<size_t>(k) * channels);
            }
        }
        const std::vector<uint8_t> bytes =
            options_.png ? encodePng(tileSize, tileSize, 3, pixels, error)
                         : encodeJpeg(tileSize, tileSize, 3, pixels, options_.jpegQuality, error);
        if (bytes.empty() || !writer_.addTile(tile, bytes, error)) {
            return false;
        }
        const int64_t done = ++tilesDone_;
        if (progress_) {
            progress_(static_cast<double>(done) / static_cast<double>(tilesTotal_));
        }
        return true;
    }

    // A job's end, under the lock.
    void finish(const Job& job) {
        switch (job.kind) {
            case Kind::ring:
                --running_;
                ++ringDone_;
                break;
            case Kind::release:
                releasing_ = false;
                break;
            case Kind::band:
                --running_;
                --bandPending_[static_cast<size_t>(job.index)];
                while (bandsComplete_ < bandCount_ &&
                       bandPending_[static_cast<size_t>(bandsComplete_)] == 0) {
                    ++bandsComplete_;
                }
                break;
            case Kind::tile:
                --tilesRunning_;
                --tilesLeft_[static_cast<size_t>(job.index)];
                while (rowsComplete_ < bandCount_ &&
                       tilesLeft_[static_cast<size_t>(rowsComplete_)] == 0) {
                    ++rowsComplete_;
                }
                break;
        }
    }

    // The sample a tile holds at p: from the ring near an edge or in a gap, else from its band.
    const uint8_t* sampleAt(const LatticePoint& p) const {
        const bool inner =
            p.i >= ringDepth && p.j >= ringDepth && p.i <= m_ - ringDepth && p.j <= m_ - ringDepth;
        if (inner) {
            return bandAt(p);
        }
        const SampleSource source = sampleSourceOf(ring_.level, p);
        if (source.off) {
            return ring_.gaps.at(LevelRing::gapKey(p)).data();
        }
        return ring_.holds(source.point) ? ring_.at(source.point) : bandAt(source.point);
    }
    const uint8_t* bandAt(const LatticePoint& p) const {
        const int64_t b = std::min<int64_t>(p.j / tileStep, perSide_ - 1);
        const int64_t k = p.diamond * perSide_ + b;
        return &bands_[static_cast<size_t>(k % heldBands)]
                      [static_cast<size_t>((p.j - b * tileStep) * (m_ + 1) + p.i) * channels];
    }

    struct Ring : LevelRing {
        std::vector<Piece> pieces;
    };

    const PicturePyramid& pyramid_;
    const PyramidOptions& options_;
    TilePyramidWriter& writer_;
    std::atomic<int64_t>& tilesDone_;
    int64_t tilesTotal_;
    const PyramidProgress& progress_;
    const std::function<void()>& release_;
    const int perSide_;
    const int64_t m_;
    const int64_t bandCount_;
    Ring ring_;
    std::array<std::vector<uint8_t>, heldBands> bands_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::string error_;
    size_t ringHanded_ = 0;
    size_t ringDone_ = 0;
    // The band whose pieces are handed out, and they.
    int64_t bandStarted_ = -1;
    std::vector<Piece> bandPieces_;
    size_t bandPieceNext_ = 0;
    int64_t nextBlock_ = int64_t{1} << 40;
    // Per band, its pieces not yet made (-1 before it starts); the bands made, in order.
    std::vector<int> bandPending_;
    int64_t bandsComplete_ = 0;
    // The next tile to hand out; per tile row, its tiles not yet written; the rows written.
    int64_t tileRow_ = 0;
    int tileX_ = 0;
    std::vector<int> tilesLeft_;
    int64_t rowsComplete_ = 0;
    // The pieces under way, the block they belong to, whether it was given back
    // (the level before's last block is given back first).
    int running_ = 0;
    int64_t runningBlock_ = -1;
    bool released_ = false;
    // The tiles under way; a release under way, alone.
    int tilesRunning_ = 0;
    bool releasing_ = false;
};

// Every tile of the level, from the picture.
bool writeLevel(const PicturePyramid& pyramid, int level, const PyramidOptions& options,
                TilePyramidWriter& writer, std::atomic<int64_t>& tilesDone, int64_t tilesTotal,
                const PyramidProgress& progress, const std::function<void()>& release,
                std::string& error) {
    LevelWork work(pyramid, level, options, writer, tilesDone, tilesTotal, progress, release);
    runOnThreads(threadsFor(options.threads, std::numeric_limits<int>::max()),
                 [&work] { work.work(); });
    error = work.error();
    return error.empty();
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
