// Encoding atlases as PNG, as polyorb-export embeds them: the template at 2048x1024 and the
// xplanet Earth resampled into 8192x4096 (make_atlas --from's pixels). The "bytes" counter is the
// file's size; bench/peers/pillow_png.py times Pillow's level-6 file of the same pixels.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "draw_atlas.h"
#include "picture_atlas.h"
#include "png_encoder.h"

namespace {

const char earthPicture[] = "/usr/share/xplanet/images/earth.jpg";  // xplanet-images

struct Atlas {
    int width;
    int height;
    std::vector<std::uint8_t> rgb;
};

const Atlas& templateAtlas() {
    static const Atlas atlas{2048, 1024, polyorb::drawAtlas(2048, 1024)};
    return atlas;
}

const Atlas& earthAtlas() {
    static const Atlas atlas = [] {
        Atlas earth{8192, 4096, {}};
        std::string error;
        std::string warning;
        if (!polyorb::atlasFromPictureFile(earthPicture, earth.width, earth.height, earth.rgb,
                                           error, warning)) {
            std::fprintf(stderr, "bench_png: %s\n", error.c_str());
            earth.rgb.clear();
        }
        return earth;
    }();
    return atlas;
}

void encode(benchmark::State& state, const Atlas& atlas) {
    if (atlas.rgb.empty()) {
        state.SkipWithError("no atlas: install xplanet-images (tools/install-deps.sh test)");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> png =
            polyorb::encodePng(atlas.width, atlas.height, 3, atlas.rgb);
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void encodeTemplate(benchmark::State& state) {
    encode(state, templateAtlas());
}
BENCHMARK(encodeTemplate)->Unit(benchmark::kMillisecond);

void encodeEarth8192(benchmark::State& state) {
    encode(state, earthAtlas());
}
BENCHMARK(encodeEarth8192)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
