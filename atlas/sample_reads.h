// The samples' reads: a batch of samples of many texels, their sphere points turned into picture
// points all at once, then each read from its level of the picture's pyramid and every texel
// made the weighted sum of its own.
#pragma once

#include <cstddef>
#include <vector>

#include "sampling_plan.h"

namespace polyorb {

// Room for the samples of a run of texels. A run ends when the next texel's samples might not
// fit.
constexpr size_t maxSamples = maxSamplesPerSide * maxSamplesPerSide;
constexpr size_t batchSamples = 4096;

// A texel's place in the batch: where its channels go, the block level and the longitude level
// it reads, its samples' count and the weight of each.
struct TexelSamples {
    float* out;
    const LongitudePyramid* block;
    int level;
    int count;
    float weight;
    // Each sample's footprint, in pixels of the level.
    SampleBox box;
    // One sample read as box_read.h's smallBoxMean, over a box box.across.wide x box.down.wide.
    bool small;
};

struct SampleBatch {
    // The samples' sphere points, then their picture points.
    std::vector<double> x = std::vector<double>(batchSamples);
    std::vector<double> y = std::vector<double>(batchSamples);
    std::vector<double> z = std::vector<double>(batchSamples);
    std::vector<double> across = std::vector<double>(batchSamples);
    std::vector<double> down = std::vector<double>(batchSamples);
    // A texel has one sample at least.
    std::vector<TexelSamples> texels = std::vector<TexelSamples>(batchSamples);
    size_t texelCount = 0;
    size_t count = 0;

    bool full() const { return count + maxSamples > batchSamples; }
};

// The texels of the batch, from a picture of channels channels, into their out; the batch is left
// empty. Every picture point first, then every read, in the order of the samples.
void finishBatch(int channels, SampleBatch& batch);

}  // namespace polyorb
