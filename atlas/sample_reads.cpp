// The batch's picture points and reads; see sample_reads.h.
#include "sample_reads.h"

namespace polyorb {

namespace {

// The samples of all texels lie end to end in the batch, so one running index k, never reset
// between texels, hands each texel its own reads. This holds only if texels and samples were
// appended in the same order and the counts add up to batch.count.
template <int Channels>
void finishBatchOf(SampleBatch& batch) {
    pictureCoordinates(batch.count, batch.x.data(), batch.y.data(), batch.z.data(),
                       batch.across.data(), batch.down.data());
    size_t k = 0;
    for (size_t t = 0; t < batch.texelCount; ++t) {
        const TexelSamples& texelSamples = batch.texels[t];
        const size_t count = static_cast<size_t>(texelSamples.count);
        Lanes texel = {};
        for (const size_t end = k + count; k < end; ++k) {
            const PicturePoint point = {batch.across[k], batch.down[k]};
            texel += texelSamples.small
                         ? smallBoxMean<Channels>(texelSamples.block->picture(), point,
                                                  texelSamples.box.across.wide,
                                                  texelSamples.box.down.wide)
                         : texelSamples.block->sampleBox<Channels>(texelSamples.level, point,
                                                                   texelSamples.box);
        }
        // With four samples of weight 0.25, reads of 100 each sum to 400 and leave 100.
        texel *= texelSamples.weight;
        for (int c = 0; c < Channels; ++c) {
            texelSamples.out[c] = texel[c];
        }
    }
    // Only the counts go back to zero: the arrays keep their size and old values, and the next
    // batch overwrites them.
    batch.texelCount = 0;
    batch.count = 0;
}

}  // namespace

void finishBatch(int channels, SampleBatch& batch) {
    // Any count other than 1, 2 or 3 is read as four channels, so out then needs room for four
    // floats.
    switch (channels) {
        case 1:
            return finishBatchOf<1>(batch);
        case 2:
            return finishBatchOf<2>(batch);
        case 3:
            return finishBatchOf<3>(batch);
        default:
            return finishBatchOf<4>(batch);
    }
}

}  // namespace polyorb
