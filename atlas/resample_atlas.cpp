// The atlas from an equirectangular picture: every texel mapped through its face (or the nearest
// face's extension) onto the sphere and read from the picture, rows shared out among threads.
#include "resample_atlas.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "atlas_net.h"
#include "longitude_pyramid.h"
#include "polyorb/icosahedron_net.h"

namespace polyorb {

namespace {

using Vec3 = std::array<double, 3>;

constexpr int maxSamplesPerSide = 16;
// Samples may lie this far apart, in picture pixels: a bilinear sample already spreads over two
// pixels, so samples two apart leave no pixel unread.
constexpr double sampleSpacing = 2.0;

using Point = PixelPoint;

// One face in atlas pixels. The sphere point of pixel point p, before normalising, is
// (origin + p.x * alongX) + p.y * alongY, summed in that order wherever it is made: the
// barycentric blend of the corners, extended linearly outside the face. Each edge line (a, b, c)
// gives a x + b y + c, the distance from the line, positive on the face's side.
struct FaceMap {
    Vec3 origin;
    Vec3 alongX;
    Vec3 alongY;
    std::array<std::array<double, 3>, 3> edges;
    std::array<Point, 3> corners;

    // The smallest of the three edge distances: not negative exactly inside the face.
    double insideDistance(double x, double y) const {
        double nearest = HUGE_VAL;
        for (const auto& e : edges) {
            nearest = std::min(nearest, e[0] * x + e[1] * y + e[2]);
        }
        return nearest;
    }
};

Vec3 toVec3(const std::array<float, 3>& v) {
    return {v[0], v[1], v[2]};
}

// The face moved by whole atlas widths and heights (shiftX, shiftY), as the wrapping texture
// repeats it beside the atlas.
FaceMap mapFace(const NetFace& face, int width, int height, double shiftX, double shiftY) {
    FaceMap map{};
    for (size_t k = 0; k < 3; ++k) {
        map.corners[k] = {(face.texCoords[k][0] + shiftX) * width,
                          (face.texCoords[k][1] + shiftY) * height};
    }
    const Point p0 = map.corners[0];
    const Point e1 = {map.corners[1].x - p0.x, map.corners[1].y - p0.y};
    const Point e2 = {map.corners[2].x - p0.x, map.corners[2].y - p0.y};
    const double det = e1.x * e2.y - e1.y * e2.x;
    const Vec3 v0 = toVec3(face.corners[0]);
    const Vec3 v1 = toVec3(face.corners[1]);
    const Vec3 v2 = toVec3(face.corners[2]);
    for (size_t i = 0; i < 3; ++i) {
        const double d1 = v1[i] - v0[i];
        const double d2 = v2[i] - v0[i];
        map.alongX[i] = (e2.y * d1 - e1.y * d2) / det;
        map.alongY[i] = (e1.x * d2 - e2.x * d1) / det;
        map.origin[i] = v0[i] - p0.x * map.alongX[i] - p0.y * map.alongY[i];
    }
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

// Squared distance from the point to a face it lies outside of.
double outsideDistance2(const FaceMap& face, double x, double y) {
    return std::min({segmentDistance2(face.corners[0], face.corners[1], x, y),
                     segmentDistance2(face.corners[1], face.corners[2], x, y),
                     segmentDistance2(face.corners[2], face.corners[0], x, y)});
}

// The face holding the point, or else the one nearest to it, among the candidates of its cell
// (in the order of the faces). hint, the answer for the texel before, is tried first: it is
// usually the answer again.
const FaceMap& faceFor(const std::vector<const FaceMap*>& candidates, const FaceMap* hint, double x,
                       double y) {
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

// The cores this process may run on (taskset, a container's share), at least one.
unsigned usableCores() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof(set), &set) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

// The threads asked for (0: every usable core), but no more than there are jobs to share.
unsigned threadsFor(unsigned threads, int jobs) {
    return std::max(1u,
                    std::min(threads == 0 ? usableCores() : threads, static_cast<unsigned>(jobs)));
}

// Runs work on threads threads, the calling thread among them, and waits for them all. As many as
// can be started take part, down to the calling thread alone.
void runOnThreads(unsigned threads, const std::function<void()>& work) {
    std::vector<std::thread> pool;
    try {
        pool.reserve(threads - 1);
        for (unsigned t = 1; t < threads; ++t) {
            pool.emplace_back(work);
        }
    } catch (const std::system_error&) {
        // No more threads to be had: those started and this one share the work.
    } catch (const std::bad_alloc&) {
    }
    work();
    for (std::thread& thread : pool) {
        thread.join();
    }
}

// The faces that can hold or be nearest to a point of each square cell of the atlas: those no
// farther from the cell's centre than the nearest face plus the cell's diagonal. Any other face
// is farther from every point of the cell than that nearest face, so faceFor gives the same
// answer from the candidates as from all the faces, at a fraction of the cost in the gutters.
class FaceCells {
  public:
    // Rows of cells are shared out among threads as for resampleAtlas.
    FaceCells(const std::vector<FaceMap>& faces, int width, int height, unsigned threads)
        : cellShift_(cellShiftFor(width)),
          cellSize_(1 << cellShift_),
          columns_((width + cellSize_ - 1) / cellSize_) {
        const int rows = (height + cellSize_ - 1) / cellSize_;
        cells_.resize(static_cast<size_t>(columns_) * static_cast<size_t>(rows));
        std::atomic<int> nextRow{0};
        std::atomic<bool> outOfMemory{false};
        runOnThreads(threadsFor(threads, rows), [&] {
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

    // The candidates for the texel at column x, row y.
    const std::vector<const FaceMap*>& candidates(int x, int y) const {
        return cells_[static_cast<size_t>(y >> cellShift_) * static_cast<size_t>(columns_) +
                      static_cast<size_t>(x >> cellShift_)];
    }

  private:
    // Cells of 16 texels or a 128th of the width, rounded up to a power of two so that a texel
    // finds its cell by shifts.
    static int cellShiftFor(int width) {
        int shift = 4;
        while ((1 << shift) < width / 128) {
            ++shift;
        }
        return shift;
    }

    void fillRow(const std::vector<FaceMap>& faces, int width, int height, int row,
                 std::vector<double>& distances) {
        const double halfDiagonal = cellSize_ * std::sqrt(0.5);
        // Rounding of the distances, far below a texel.
        const double slack = 1e-6 * (width + height);
        for (int column = 0; column < columns_; ++column) {
            const double cx = (column + 0.5) * cellSize_;
            const double cy = (row + 0.5) * cellSize_;
            double nearest = HUGE_VAL;
            for (size_t f = 0; f < faces.size(); ++f) {
                distances[f] = faces[f].insideDistance(cx, cy) >= 0.0
                                   ? 0.0
                                   : std::sqrt(outsideDistance2(faces[f], cx, cy));
                nearest = std::min(nearest, distances[f]);
            }
            std::vector<const FaceMap*>& cell =
                cells_[static_cast<size_t>(row) * static_cast<size_t>(columns_) +
                       static_cast<size_t>(column)];
            for (size_t f = 0; f < faces.size(); ++f) {
                if (distances[f] <= nearest + 2.0 * halfDiagonal + slack) {
                    cell.push_back(&faces[f]);
                }
            }
        }
    }

    int cellShift_;
    int cellSize_;
    int columns_;
    std::vector<std::vector<const FaceMap*>> cells_;
};

// The level of the pyramid to read and the samples per side for one texel, from how many
// picture pixels a texel step moves the picture point across and down: the derivatives of
// longitude and latitude at the unit direction u of sphere point q. The level takes up the
// span across that exceeds the span down, so the samples only need to cover the span down.
struct Sampling {
    int level;
    int perSide;
};

// The picture's pixels a radian of longitude and of latitude.
struct PixelsPerRadian {
    double across;
    double down;
};

// Up to spanRun texels of one row, each with its face's mapping, and how far one texel step moves
// their picture points, in radians of longitude (across) and latitude (down): the derivatives at
// the unit direction u of the texel centre's sphere point q, summed over the two steps. Held as
// arrays, so that the compiler computes several texels at once with the same operations.
constexpr int spanRun = 64;

struct SpanRun {
    std::array<std::array<double, spanRun>, 3> origin, alongX, alongY;
    std::array<double, spanRun> x;
    // The texel centres' sphere points, and the spans.
    std::array<std::array<double, spanRun>, 3> centre;
    std::array<double, spanRun> across, down;

    void put(int k, const FaceMap& face, double cx) {
        const size_t i = static_cast<size_t>(k);
        for (size_t c = 0; c < 3; ++c) {
            origin[c][i] = face.origin[c];
            alongX[c][i] = face.alongX[c];
            alongY[c][i] = face.alongY[c];
        }
        x[i] = cx;
    }

    // The spans of the first count texels, all at row centre cy.
    void measure(int count, double cy) {
        for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
            // The centre's sphere point, summed as FaceMap says.
            const double q0 = origin[0][i] + x[i] * alongX[0][i] + cy * alongY[0][i];
            const double q1 = origin[1][i] + x[i] * alongX[1][i] + cy * alongY[1][i];
            const double q2 = origin[2][i] + x[i] * alongX[2][i] + cy * alongY[2][i];
            centre[0][i] = q0;
            centre[1][i] = q1;
            centre[2][i] = q2;
            const double length = std::sqrt(q0 * q0 + q1 * q1 + q2 * q2);
            const double u0 = q0 / length;
            const double u1 = q1 / length;
            const double u2 = q2 / length;
            const double sum = u0 * u0 + u1 * u1;
            const double rho2 = sum < 1e-18 ? 1e-18 : sum;
            const double rho = std::sqrt(rho2);
            // Each step's derivative of u, then its longitude and latitude parts.
            auto spans = [&](double s0, double s1, double s2, double& stepAcross,
                             double& stepDown) {
                const double radial = u0 * s0 + u1 * s1 + u2 * s2;
                const double du0 = (s0 - u0 * radial) / length;
                const double du1 = (s1 - u1 * radial) / length;
                const double du2 = (s2 - u2 * radial) / length;
                stepAcross = std::fabs(u0 * du1 - u1 * du0) / rho2;
                stepDown = std::fabs(du2) / rho;
            };
            double acrossX, downX, acrossY, downY;
            spans(alongX[0][i], alongX[1][i], alongX[2][i], acrossX, downX);
            spans(alongY[0][i], alongY[1][i], alongY[2][i], acrossY, downY);
            const double spanAcross = acrossX + acrossY;
            const double spanDown = downX + downY;
            across[i] = spanAcross;
            down[i] = spanDown;
        }
    }

    Sampling samplingOf(int k, const PixelsPerRadian& scale, int levelCount) const {
        double pixelsAcross = across[static_cast<size_t>(k)] * scale.across;
        const double pixelsDown = down[static_cast<size_t>(k)] * scale.down;
        int level = 0;
        // One level short of matching: each level's box widens the filter a little.
        while (level + 1 < levelCount && pixelsAcross > 4.0 * std::max(pixelsDown, 1.0)) {
            pixelsAcross /= 2.0;
            ++level;
        }
        // The fewest samples a side, one to maxSamplesPerSide, that leave none more than
        // sampleSpacing pixels from the next.
        const double samples = std::max(pixelsAcross, pixelsDown) / sampleSpacing;
        int perSide = 1;
        while (perSide < maxSamplesPerSide && perSide < samples) {
            ++perSide;
        }
        return {level, perSide};
    }
};

// The places of an n x n grid of samples across a texel, (i + 0.5) / n, and the weight of each
// sample in the texel's mean, for every n.
class SampleOffsets {
  public:
    SampleOffsets() {
        for (int n = 1; n <= maxSamplesPerSide; ++n) {
            for (int i = 0; i < n; ++i) {
                offsets_[static_cast<size_t>(n)][static_cast<size_t>(i)] = (i + 0.5) / n;
            }
            weights_[static_cast<size_t>(n)] = 1.0f / static_cast<float>(n * n);
        }
    }
    const double* of(int n) const { return offsets_[static_cast<size_t>(n)].data(); }
    float weight(int n) const { return weights_[static_cast<size_t>(n)]; }

  private:
    std::array<std::array<double, maxSamplesPerSide>, maxSamplesPerSide + 1> offsets_{};
    std::array<float, maxSamplesPerSide + 1> weights_{};
};

// Room for the samples of a run of texels: their sphere directions, then their picture points. A
// run ends when the next texel's samples might not fit.
constexpr size_t maxSamples = maxSamplesPerSide * maxSamplesPerSide;
constexpr size_t batchSamples = 4096;

struct TexelSamples {
    float* out;
    int level;
    int count;
    float weight;
};

struct SampleBatch {
    std::vector<double> x = std::vector<double>(batchSamples);
    std::vector<double> y = std::vector<double>(batchSamples);
    std::vector<double> z = std::vector<double>(batchSamples);
    std::vector<double> across = std::vector<double>(batchSamples);
    std::vector<double> down = std::vector<double>(batchSamples);
    // A texel has one sample at least.
    std::vector<TexelSamples> texels = std::vector<TexelSamples>(batchSamples);
    size_t texelCount = 0;
    size_t count = 0;
};

// The texels of the batch: every picture point first, then every read, in the order of the
// samples, each texel the mean of its own.
template <int Channels>
void finishBatch(const LongitudePyramid& pyramid, SampleBatch& batch) {
    pictureCoordinates(batch.count, batch.x.data(), batch.y.data(), batch.z.data(),
                       batch.across.data(), batch.down.data());
    size_t k = 0;
    for (size_t t = 0; t < batch.texelCount; ++t) {
        const TexelSamples& texelSamples = batch.texels[t];
        const size_t count = static_cast<size_t>(texelSamples.count);
        Lanes texel = {};
        for (const size_t end = k + count; k < end; ++k) {
            texel += pyramid.sample<Channels>(texelSamples.level, {batch.across[k], batch.down[k]});
        }
        texel *= texelSamples.weight;
        for (int c = 0; c < Channels; ++c) {
            texelSamples.out[c] = texel[c];
        }
    }
    batch.texelCount = 0;
    batch.count = 0;
}

// Rows are made bandRows at a time and walked in runs of spanRun texels, row by row, so that the
// samples of neighbouring rows find the same part of the picture still in the cache.
constexpr int bandRows = 16;

// What each thread reuses from band to band.
struct BandScratch {
    SampleBatch batch;
    SpanRun run;
    std::vector<float> rows;
};

// The texels first to first + count - 1 of row y of a picture of Channels channels: their faces,
// then their spans, then their samples, into row. previous is the face of the texel before, if
// any. The sphere point of a sample is (origin + sx alongX) + sy alongY, summed as FaceMap says;
// the first sum is made once per column of samples and the second product once per row of them.
template <int Channels>
void resampleRun(const EquirectPicture& picture, const LongitudePyramid& pyramid,
                 const FaceCells& cells, const SampleOffsets& offsets, int first, int count, int y,
                 const FaceMap*& previous, BandScratch& scratch, float* row) {
    SampleBatch& batch = scratch.batch;
    SpanRun& run = scratch.run;
    const PixelsPerRadian scale = {picture.width / (2.0 * pi), picture.height / pi};
    std::array<const FaceMap*, spanRun> faces;
    const double cy = y + 0.5;
    for (int k = 0; k < count; ++k) {
        const double cx = first + k + 0.5;
        const FaceMap& face = faceFor(cells.candidates(first + k, y), previous, cx, cy);
        previous = &face;
        faces[static_cast<size_t>(k)] = &face;
        run.put(k, face, cx);
    }
    run.measure(count, cy);
    for (int k = 0; k < count; ++k) {
        const int x = first + k;
        const FaceMap& face = *faces[static_cast<size_t>(k)];
        const Sampling sampling = run.samplingOf(k, scale, pyramid.levelCount());
        const int n = sampling.perSide;
        size_t next = batch.count;
        if (n == 1) {
            // The one sample is at the centre, whose point the spans were measured at.
            batch.x[next] = run.centre[0][static_cast<size_t>(k)];
            batch.y[next] = run.centre[1][static_cast<size_t>(k)];
            batch.z[next] = run.centre[2][static_cast<size_t>(k)];
            ++next;
        } else {
            const double* offset = offsets.of(n);
            // Held component by component: each is stored and read back as one double.
            std::array<std::array<double, maxSamplesPerSide>, 3> acrossTerms;
            for (int i = 0; i < n; ++i) {
                const double sx = x + offset[i];
                for (size_t c = 0; c < 3; ++c) {
                    acrossTerms[c][static_cast<size_t>(i)] = face.origin[c] + sx * face.alongX[c];
                }
            }
            for (int j = 0; j < n; ++j) {
                const double sy = y + offset[j];
                const Vec3 downTerm = {sy * face.alongY[0], sy * face.alongY[1],
                                       sy * face.alongY[2]};
                for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
                    batch.x[next] = acrossTerms[0][i] + downTerm[0];
                    batch.y[next] = acrossTerms[1][i] + downTerm[1];
                    batch.z[next] = acrossTerms[2][i] + downTerm[2];
                    ++next;
                }
            }
        }
        batch.count = next;
        batch.texels[batch.texelCount++] = {row + static_cast<size_t>(x) * Channels, sampling.level,
                                            n * n, offsets.weight(n)};
        if (batch.count + maxSamples > batchSamples) {
            finishBatch<Channels>(pyramid, batch);
        }
    }
}

// Rows top to top + rowCount - 1 into scratch.rows, one after the other.
template <int Channels>
void resampleBandOf(const EquirectPicture& picture, const LongitudePyramid& pyramid,
                    const FaceCells& cells, const SampleOffsets& offsets, int width, int top,
                    int rowCount, BandScratch& scratch) {
    const size_t rowSize = static_cast<size_t>(width) * Channels;
    // Each row's chain of faces runs on from run to run, as along a whole row.
    std::array<const FaceMap*, bandRows> previous{};
    for (int first = 0; first < width; first += spanRun) {
        const int count = std::min(spanRun, width - first);
        for (int r = 0; r < rowCount; ++r) {
            resampleRun<Channels>(picture, pyramid, cells, offsets, first, count, top + r,
                                  previous[static_cast<size_t>(r)], scratch,
                                  scratch.rows.data() + rowSize * static_cast<size_t>(r));
        }
    }
    finishBatch<Channels>(pyramid, scratch.batch);
}

void resampleBand(const EquirectPicture& picture, const LongitudePyramid& pyramid,
                  const FaceCells& cells, const SampleOffsets& offsets, int width, int top,
                  int rowCount, BandScratch& scratch) {
    switch (picture.channels) {
        case 1:
            return resampleBandOf<1>(picture, pyramid, cells, offsets, width, top, rowCount,
                                     scratch);
        case 2:
            return resampleBandOf<2>(picture, pyramid, cells, offsets, width, top, rowCount,
                                     scratch);
        case 3:
            return resampleBandOf<3>(picture, pyramid, cells, offsets, width, top, rowCount,
                                     scratch);
        default:
            return resampleBandOf<4>(picture, pyramid, cells, offsets, width, top, rowCount,
                                     scratch);
    }
}

// The faces, then the copies of them that the texture's wrapping puts near the atlas (those
// within a sixth of the atlas of its sides): the gutter by a side of the atlas continues the
// faces by the opposite side, so that sampling across the wrap shows no seam either. No copy
// holds a texel; copies only ever serve as the nearest face.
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
                if (left < width + marginX && right > -marginX && top < height + marginY &&
                    bottom > -marginY) {
                    faces.push_back(copy);
                }
            }
        }
    }
    return faces;
}

// Hands out bands of rows to threads; store receives each finished row exactly once. As many
// threads as can be started take part, down to the calling thread alone. False when a thread could
// not allocate its room: the rows it would have made are then missing.
bool resampleRows(const EquirectPicture& picture, int width, int height, unsigned threads,
                  const std::function<void(int y, const float* row)>& store) {
    const LongitudePyramid pyramid(picture);
    const std::vector<FaceMap> faces = wrappedFaces(width, height);
    const FaceCells cells(faces, width, height, threads);
    const SampleOffsets offsets;
    const int bands = (height + bandRows - 1) / bandRows;
    std::atomic<int> nextBand{0};
    std::atomic<bool> outOfMemory{false};
    auto work = [&] {
        try {
            const size_t rowSize =
                static_cast<size_t>(width) * static_cast<size_t>(picture.channels);
            const auto scratch = std::make_unique<BandScratch>();
            scratch->rows.resize(rowSize * bandRows);
            for (int next = nextBand++; next < bands; next = nextBand++) {
                // From the poles inwards: the bands that take longest are started first, and
                // the last to be handed out are short.
                const int band = next % 2 == 0 ? next / 2 : bands - 1 - next / 2;
                const int top = band * bandRows;
                const int rowCount = std::min(bandRows, height - top);
                resampleBand(picture, pyramid, cells, offsets, width, top, rowCount, *scratch);
                for (int r = 0; r < rowCount; ++r) {
                    store(top + r, scratch->rows.data() + rowSize * static_cast<size_t>(r));
                }
            }
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
    };
    runOnThreads(threadsFor(threads, bands), work);
    return !outOfMemory;
}

}  // namespace

std::vector<float> resampleAtlas(const EquirectPicture& picture, int width, int height,
                                 unsigned threads) {
    const size_t rowSize = static_cast<size_t>(width) * static_cast<size_t>(picture.channels);
    std::vector<float> atlas(rowSize * static_cast<size_t>(height));
    if (!resampleRows(picture, width, height, threads, [&](int y, const float* row) {
            std::copy(row, row + rowSize, atlas.begin() + static_cast<std::ptrdiff_t>(rowSize * y));
        })) {
        throw std::bad_alloc();
    }
    return atlas;
}

bool resampleAtlasInto(const EquirectPicture& picture, int width, int height, unsigned threads,
                       std::vector<uint8_t>& atlas, std::string& error) {
    const size_t rowSize = static_cast<size_t>(width) * static_cast<size_t>(picture.channels);
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    try {
        atlas.assign(rowSize * static_cast<size_t>(height), 0);
        if (resampleRows(picture, width, height, threads, [&](int y, const float* row) {
                uint8_t* out = &atlas[rowSize * static_cast<size_t>(y)];
                // std::lround of the clamped value: adding a half is exact in double, and
                // truncating a value not below zero is its floor. The loop vectorises.
                for (size_t i = 0; i < rowSize; ++i) {
                    const double value = std::clamp(row[i], 0.0f, 255.0f);
                    out[i] = static_cast<uint8_t>(static_cast<int>(value + 0.5));
                }
            })) {
            return true;
        }
    } catch (const std::bad_alloc&) {
    }
    atlas = std::vector<uint8_t>();
    error = "not enough memory for a " + size + " atlas";
    return false;
}

std::vector<uint8_t> resampleAtlasBytes(const EquirectPicture& picture, int width, int height,
                                        unsigned threads) {
    std::vector<uint8_t> atlas;
    std::string error;
    if (!resampleAtlasInto(picture, width, height, threads, atlas, error)) {
        throw std::bad_alloc();
    }
    return atlas;
}

}  // namespace polyorb
