// Resampling a 2048 by 1024 equirectangular picture into a 2048 by 1024 atlas, on every core and
// on one, beside a floor that only writes the same bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "resample_atlas.h"

namespace {

constexpr int side = 1024;

// A picture with detail everywhere, so no texel is cheaper than it would be on a real map.
const std::vector<uint8_t>& sourcePixels() {
    static const std::vector<uint8_t> pixels = [] {
        std::vector<uint8_t> rgb(static_cast<size_t>(2 * side) * side * 3);
        for (size_t i = 0; i < rgb.size(); ++i) {
            rgb[i] = static_cast<uint8_t>(i * 7 + i / 6144);
        }
        return rgb;
    }();
    return pixels;
}

void resample(benchmark::State& state) {
    const polyorb::EquirectPicture picture = {2 * side, side, 3, sourcePixels().data()};
    const unsigned threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        std::vector<uint8_t> atlas;
        std::string error;
        if (!polyorb::resampleAtlasInto(picture, 2 * side, side, threads, atlas, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(atlas.data());
    }
}
// 0 is every core.
BENCHMARK(resample)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void writeFloor(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<uint8_t> atlas(static_cast<size_t>(2 * side) * side * 3);
        for (size_t i = 0; i < atlas.size(); ++i) {
            atlas[i] = static_cast<uint8_t>(i);
        }
        benchmark::DoNotOptimize(atlas.data());
    }
}
BENCHMARK(writeFloor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
