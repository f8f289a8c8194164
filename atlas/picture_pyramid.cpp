// The picture's block means, each level made once, by the first thread that reads it (and
// threads of its own).
#include "picture_pyramid.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "atlas_threads.h"

namespace polyorb {

namespace {

// Past this, a level's block of 4^m bytes could overflow the 32-bit sums; the atlas never needs
// it (a texel of 2^12 pixels each way).
constexpr int lastLevel = 12;

// The mean of each block of the picture, rounded: the sums are whole numbers, so in any order
// the same. Rows of blocks are shared out among threads: the threads that want the level wait
// for it.
template <int Channels>
void blockMeans(const EquirectPicture& picture, int m, uint8_t* out) {
    const int side = 1 << m;
    const size_t columns = static_cast<size_t>(picture.width >> m);
    const int rows = picture.height >> m;
    const uint32_t half = uint32_t{1} << (2 * m) >> 1;
    // Rows of blocks a job: enough for a job to be worth handing out.
    constexpr int rowsAJob = 16;
    const int jobs = (rows + rowsAJob - 1) / rowsAJob;
    std::atomic<int> nextJob{0};
    std::atomic<bool> outOfMemory{false};
    runOnThreads(threadsFor(0, jobs), [&] {
        try {
            std::vector<uint32_t> sums(columns * Channels);
            for (int job = nextJob++; job < jobs; job = nextJob++) {
                for (int row = job * rowsAJob; row < std::min(rows, (job + 1) * rowsAJob); ++row) {
                    std::fill(sums.begin(), sums.end(), 0u);
                    for (int r = 0; r < side; ++r) {
                        const uint8_t* in =
                            picture.pixels + (static_cast<size_t>(row) * static_cast<size_t>(side) +
                                              static_cast<size_t>(r)) *
                                                 static_cast<size_t>(picture.width) * Channels;
                        for (size_t column = 0; column < columns; ++column) {
                            for (int i = 0; i < side; ++i) {
                                for (size_t c = 0; c < Channels; ++c) {
                                    sums[column * Channels + c] += *in++;
                                }
                            }
                        }
                    }
                    uint8_t* rowOut = out + static_cast<size_t>(row) * sums.size();
                    for (size_t k = 0; k < sums.size(); ++k) {
                        rowOut[k] = static_cast<uint8_t>((sums[k] + half) >> (2 * m));
                    }
                }
            }
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
    });
    if (outOfMemory) {
        throw std::bad_alloc();
    }
}

}  // namespace

PicturePyramid::PicturePyramid(const EquirectPicture& picture) : picture_(picture) {
    int m = 0;
    do {
        levels_.push_back(std::make_unique<Level>());
        longitudeLevels_.push_back(LongitudePyramid::levelsFor(picture.width >> m));
        ++m;
    } while (m <= lastLevel && picture.width % (1 << m) == 0 && picture.height % (1 << m) == 0);
    whole_ = &coarser(0);
}

const LongitudePyramid& PicturePyramid::coarser(int m) const {
    Level& level = *levels_[static_cast<size_t>(m)];
    std::call_once(level.made, [&] { make(level, m); });
    return *level.pyramid;
}

void PicturePyramid::make(Level& level, int m) const {
    if (m == 0) {
        level.pyramid = std::make_unique<const LongitudePyramid>(picture_);
        return;
    }
    const EquirectPicture coarse = {picture_.width >> m, picture_.height >> m, picture_.channels,
                                    nullptr};
    std::vector<uint8_t> pixels(static_cast<size_t>(coarse.width) *
                                static_cast<size_t>(coarse.height) *
                                static_cast<size_t>(coarse.channels));
    switch (picture_.channels) {
        case 1:
            blockMeans<1>(picture_, m, pixels.data());
            break;
        case 2:
            blockMeans<2>(picture_, m, pixels.data());
            break;
        case 3:
            blockMeans<3>(picture_, m, pixels.data());
            break;
        default:
            blockMeans<4>(picture_, m, pixels.data());
            break;
    }
    level.pixels = std::move(pixels);
    level.pyramid = std::make_unique<const LongitudePyramid>(
        EquirectPicture{coarse.width, coarse.height, coarse.channels, level.pixels.data()});
}

}  // namespace polyorb
