// The atlas from an equirectangular picture, row band by row band: each texel's face, its
// footprint and samples, and their reads, with the bands shared out among threads.
#include "resample_atlas.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <string>

#include "atlas_threads.h"
#include "face_cells.h"
#include "picture_pyramid.h"
#include "sample_reads.h"
#include "sampling_plan.h"

namespace polyorb {

namespace {

// Rows are made bandRows at a time and walked in runs of spanRun texels, row by row, so that the
// samples of neighbouring rows find the same part of the picture still in the cache.
constexpr int bandRows = 16;

// What each thread reuses from band to band.
struct BandScratch {
    SampleBatch batch;
    SpanRun run;
    std::vector<float> rows;
};

// The atlas's texels take the face that holds them or is nearest, among their cell's candidates.
struct AtlasFaces {
    const FaceCells& cells;
    static constexpr double smallBoxes = 0.0;
    const FaceMap& at(int x, int y, double cx, double cy, const FaceMap* previous) const {
        return faceFor(cells.candidates(x, y), previous, cx, cy);
    }
};

// Another grid's texels take the face its caller gives.
struct GivenFaces {
    const GridFace& faceOf;
    double smallBoxes;
    const FaceMap& at(int x, int y, double, double, const FaceMap*) const { return faceOf(x, y); }
};

// The texels first to first + count - 1 of row y: their faces, then their spans, then their
// samples, into row. previous is the face of the texel before, if any.
template <typename Faces>
void resampleRun(const EquirectPicture& picture, const PicturePyramid& pyramid, const Faces& cells,
                 const SampleOffsets& offsets, int first, int count, int y,
                 const FaceMap*& previous, BandScratch& scratch, float* row) {
    SampleBatch& batch = scratch.batch;
    SpanRun& run = scratch.run;
    const PixelsPerRadian scale = {picture.width / (2.0 * pi), picture.height / pi};
    std::array<const FaceMap*, spanRun> faces;
    const double cy = y + 0.5;
    for (int k = 0; k < count; ++k) {
        const double cx = first + k + 0.5;
        const FaceMap& face = cells.at(first + k, y, cx, cy, previous);
        previous = &face;
        faces[static_cast<size_t>(k)] = &face;
        run.put(k, face, cx);
    }
    run.measure(count, cy);
    for (int k = 0; k < count; ++k) {
        const int x = first + k;
        const Sampling sampling = run.samplingOf(k, scale, pyramid);
        const int n = sampling.perSide;
        const size_t next = batch.count;
        SampleBox box = sampling.box;
        bool small = false;
        if (cells.smallBoxes > 0.0 && n == 1 && sampling.block == 0 && sampling.level == 0) {
            // The footprint's trapezoids as the boxes of the same spread (variance).
            const double across = std::sqrt(box.across.wide * box.across.wide +
                                            box.across.narrow * box.across.narrow);
            const double down =
                std::sqrt(box.down.wide * box.down.wide + box.down.narrow * box.down.narrow);
            if (across <= cells.smallBoxes && down <= cells.smallBoxes) {
                small = true;
                box = {{across, 0.0}, {down, 0.0}};
            }
        }
        if (n == 1) {
            // The one sample is at the centre, whose point the spans were measured at.
            batch.x[next] = run.centre[0][static_cast<size_t>(k)];
            batch.y[next] = run.centre[1][static_cast<size_t>(k)];
            batch.z[next] = run.centre[2][static_cast<size_t>(k)];
        } else {
            texelSamplePoints(*faces[static_cast<size_t>(k)], x, y, n, offsets, &batch.x[next],
                              &batch.y[next], &batch.z[next]);
        }
        batch.count = next + static_cast<size_t>(n * n);
        batch.texels[batch.texelCount++] = {
            row + static_cast<size_t>(x) * static_cast<size_t>(picture.channels),
            &pyramid.level(sampling.block),
            sampling.level,
            n * n,
            offsets.weight(n),
            box,
            small};
        if (batch.full()) {
            finishBatch(picture.channels, batch);
        }
    }
}

// Rows top to top + rowCount - 1 into scratch.rows, one after the other.
template <typename Faces>
void resampleBand(const EquirectPicture& picture, const PicturePyramid& pyramid, const Faces& cells,
                  const SampleOffsets& offsets, int width, int top, int rowCount,
                  BandScratch& scratch) {
    const size_t rowSize = static_cast<size_t>(width) * static_cast<size_t>(picture.channels);
    // Each row's chain of faces runs on from run to run, as along a whole row.
    std::array<const FaceMap*, bandRows> previous{};
    for (int first = 0; first < width; first += spanRun) {
        const int count = std::min(spanRun, width - first);
        for (int r = 0; r < rowCount; ++r) {
            resampleRun(picture, pyramid, cells, offsets, first, count, top + r,
                        previous[static_cast<size_t>(r)], scratch,
                        scratch.rows.data() + rowSize * static_cast<size_t>(r));
        }
    }
    finishBatch(picture.channels, scratch.batch);
}

// Hands out bands of rows to threads; store receives each finished row exactly once. As many
// threads as can be started take part, down to the calling thread alone. False when a thread could
// not allocate its room: the rows it would have made are then missing.
template <typename Faces>
bool resampleRows(const PicturePyramid& pyramid, int width, int height, unsigned threads,
                  const Faces& cells, const RowStore& store) {
    const EquirectPicture& picture = pyramid.level(0).picture();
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

bool resampleAtlasRows(const EquirectPicture& picture, int width, int height, unsigned threads,
                       const RowStore& store) {
    const std::vector<FaceMap> faces = wrappedFaces(width, height);
    const FaceCells cells(faces, width, height, threads);
    const PicturePyramid pyramid(picture);
    return resampleRows(pyramid, width, height, threads, AtlasFaces{cells}, store);
}

}  // namespace

bool resampleGrid(const PicturePyramid& pyramid, int width, int height, const GridFace& faceOf,
                  unsigned threads, const RowStore& store, std::string& error, double smallBoxes) {
    try {
        if (resampleRows(pyramid, width, height, threads,
                         GivenFaces{faceOf, std::min(smallBoxes, widestSmallBox)}, store)) {
            return true;
        }
    } catch (const std::bad_alloc&) {
    }
    error = "not enough memory to resample a " + std::to_string(width) + "x" +
            std::to_string(height) + " grid";
    return false;
}

bool resampleAtlas(const EquirectPicture& picture, int width, int height, unsigned threads,
                   std::vector<float>& atlas, std::string& error) {
    const size_t rowSize = static_cast<size_t>(width) * static_cast<size_t>(picture.channels);
    try {
        atlas.assign(rowSize * static_cast<size_t>(height), 0.0f);
        if (resampleAtlasRows(picture, width, height, threads, [&](int y, const float* row) {
                std::copy(row, row + rowSize,
                          atlas.begin() + static_cast<std::ptrdiff_t>(rowSize * y));
            })) {
            return true;
        }
    } catch (const std::bad_alloc&) {
    }
    atlas = std::vector<float>();
    error = "not enough memory for a " + std::to_string(width) + "x" + std::to_string(height) +
            " atlas";
    return false;
}

bool resampleAtlasInto(const EquirectPicture& picture, int width, int height, unsigned threads,
                       std::vector<uint8_t>& atlas, std::string& error) {
    const size_t rowSize = static_cast<size_t>(width) * static_cast<size_t>(picture.channels);
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    try {
        atlas.assign(rowSize * static_cast<size_t>(height), 0);
        if (resampleAtlasRows(picture, width, height, threads, [&](int y, const float* row) {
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

}  // namespace polyorb
