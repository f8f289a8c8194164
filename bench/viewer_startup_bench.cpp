// The viewer's picture work at start-up with --from on the 2048 by 1024 Earth picture of
// xplanet-images: decoding the JPEG and resampling it into the atlas, as the viewer does before
// it hands the pixels to OpenGL; beside it the decoding alone, the floor of that work. The goal
// is well under a second for the whole start-up step.
#include <benchmark/benchmark.h>

#include <string>

#include "load_picture.h"
#include "picture_atlas.h"

namespace {

const char earthPicture[] = "/usr/share/xplanet/images/earth.jpg";

void fromEarthPicture(benchmark::State& state) {
    for (auto _ : state) {
        polyorb::AtlasPixels pixels;
        std::string error;
        std::string warning;
        if (!polyorb::readAtlasPicture(earthPicture, true, pixels, error, warning)) {
            state.SkipWithError((std::string(earthPicture) + ": " + error).c_str());
            return;
        }
        benchmark::DoNotOptimize(pixels.bytes.data());
    }
}
BENCHMARK(fromEarthPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

void decodeOnlyFloor(benchmark::State& state) {
    for (auto _ : state) {
        polyorb::LoadedPicture picture;
        std::string error;
        if (!polyorb::loadPicture(earthPicture, picture, error)) {
            state.SkipWithError((std::string(earthPicture) + ": " + error).c_str());
            return;
        }
        benchmark::DoNotOptimize(picture.rgb.data());
    }
}
BENCHMARK(decodeOnlyFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
