// The viewer's frame time on Mesa under a private Xvfb, in a 500 x 500 window: the tiles mode at
// five altitudes from the whole globe down to the lowest, beside today's textured smooth globe
// at level 8 in the same run. Each tiles figure carries its ratio to the level 8 globe's frame
// (vs_level8); the goal is at most 2 at every altitude. The pyramid (levels 0 to 4 of the
// xplanet Earth, a test package) is built once when the program starts.
#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "app_state.h"
#include "callbacks.h"
#include "fixed_gl_state.h"
#include "glut_window.h"
#include "load_picture.h"
#include "load_texture.h"
#include "picture_atlas.h"
#include "scratch_folder.h"
#include "tile_pyramid.h"
#include "tiled_globe.h"
#include "viewer_options.h"

namespace {

const char earthPicture[] = "/usr/share/xplanet/images/earth.jpg";
constexpr int deepest = 4;

struct FrameBench {
    bool ready = false;
    std::string failure;
    unsigned int atlasTexture = 0;
    polyorb::TiledGlobe globe;
    double level8Seconds = 0;  // one frame of the level 8 globe, measured first
};

bool buildPyramid(const std::string& path, std::string& failure) {
    polyorb::LoadedPicture picture;
    if (!polyorb::loadPicture(earthPicture, picture, failure)) {
        return false;
    }
    polyorb::PyramidOptions options;
    options.deepest = deepest;
    options.source = "earth.jpg";
    options.generator = "bench_viewer_frame";
    polyorb::PyramidInfo info;
    info.name = "earth";
    info.format = "jpg";
    info.maxZoom = deepest;
    info.sourceWidth = picture.width;
    info.sourceHeight = picture.height;
    info.source = options.source;
    info.generator = options.generator;
    polyorb::TilePyramidWriter writer;
    return writer.create(path, info, failure) &&
           polyorb::buildPyramid({picture.width, picture.height, picture.rgb.data()}, options,
                                 writer, failure) &&
           writer.finish(failure);
}

FrameBench& bench() {
    static FrameBench b;
    static bool tried = false;
    if (tried) {
        return b;
    }
    tried = true;
    if (!gui::openHiddenGlutWindow("bench_viewer_frame", GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH, 500,
                                   500)) {
        b.failure = "no X server";
        return b;
    }
    polyorb::setFixedGlState();
    initAppState();
    onReshape(500, 500);
    polyorb::AtlasPixels atlas;
    std::string warning;
    if (!polyorb::readAtlasPicture(earthPicture, true, atlas, b.failure, warning)) {
        return b;
    }
    b.atlasTexture =
        loadPixelsTexture(atlas.width, atlas.height, atlas.channels, atlas.bytes.data());
    const std::string path = polyorbtest::processScratch().file("earth.orbtiles");
    if (!buildPyramid(path, b.failure) ||
        !b.globe.open(path, polyorb::defaultTextureMegabytes, b.failure)) {
        return b;
    }
    b.ready = true;
    return b;
}

// One frame as the timer draws it, finished before the clock is read.
double drawFrame() {
    const auto start = std::chrono::steady_clock::now();
    onDisplay();
    glFinish();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void level8Globe(benchmark::State& state) {
    FrameBench& b = bench();
    if (!b.ready) {
        state.SkipWithError(b.failure.c_str());
        return;
    }
    tiledGlobe = nullptr;
    textureId = b.atlasTexture;
    requestedSmooth = true;
    sphere.setSmooth(true);
    sphere.setSubdivision(8);
    viewDistance = 3;
    double total = 0;
    for (auto _ : state) {
        total += drawFrame();
    }
    b.level8Seconds = total / static_cast<double>(state.iterations());
}
BENCHMARK(level8Globe)->Unit(benchmark::kMillisecond)->UseRealTime();

// Altitudes in radii: the whole globe (the start view), then a tenfold nearer each step down to
// the lowest.
const double altitudes[5] = {2.0, 0.2, 0.02, 0.002, polyorb::TileCamera::lowestAltitude};

void tilesAtAltitude(benchmark::State& state) {
    FrameBench& b = bench();
    if (!b.ready || b.level8Seconds <= 0) {
        state.SkipWithError(b.ready ? "the level 8 globe ran first" : b.failure.c_str());
        return;
    }
    tiledGlobe = &b.globe;
    requestedSmooth = true;
    orbitYaw = 30;
    orbitPitch = 20;
    b.globe.camera.altitude = altitudes[state.range(0)];
    // Every tile of the view loaded first: the steady frame is measured, not the loading.
    for (int frame = 0; frame < 5000 && (frame < 3 || b.globe.counts().missing > 0); ++frame) {
        drawFrame();
    }
    if (b.globe.counts().missing > 0) {
        state.SkipWithError("the view's tiles never all loaded");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        total += drawFrame();
    }
    const double frame = total / static_cast<double>(state.iterations());
    state.counters["altitude"] = altitudes[state.range(0)];
    state.counters["level"] = b.globe.counts().deepestLevel;
    state.counters["vs_level8"] = frame / b.level8Seconds;
}
BENCHMARK(tilesAtAltitude)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
