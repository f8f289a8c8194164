// The tile pyramid of a 21600 x 10800 JPEG (the size of NASA's Blue Marble) through make_atlas,
// beside libvips's dzsave of the same file (Debian's libvips-tools: 256-pixel tiles, overlap 1,
// JPEG quality 85): the wall time of each and the peak resident memory of its process.
//
// The picture is the Earth of Debian's xplanet-images upscaled, written into the temp folder when
// the benchmark starts and removed with the outputs when it ends.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "jpeg_encoder.h"
#include "load_picture.h"

extern char** environ;

namespace {

const char* const earthPath = "/usr/share/xplanet/images/earth.jpg";

struct Scratch {
    std::filesystem::path folder;
    std::string picture;
    Scratch() {
        folder = std::filesystem::temp_directory_path() / "polyorb_tiles_bench";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        picture = (folder / "earth21600.jpg").string();
        // Made by a child of its own: a child's peak resident memory starts at its parent's, so
        // this process stays small for the programs it measures.
        const pid_t maker = fork();
        if (maker != 0) {
            int status = 0;
            waitpid(maker, &status, 0);
            return;
        }
        polyorb::LoadedPicture earth;
        std::string error;
        if (!polyorb::loadPicture(earthPath, earth, error)) {
            std::fprintf(stderr, "cannot read %s: %s\n", earthPath, error.c_str());
            _exit(1);
        }
        constexpr int width = 21600;
        constexpr int height = 10800;
        // Nearest-pixel upscaling: the pyramid's work does not depend on the pixels.
        std::vector<uint8_t> rgb(size_t{width} * height * 3);
        for (int y = 0; y < height; ++y) {
            const int sy = y * earth.height / height;
            for (int x = 0; x < width; ++x) {
                const int sx = x * earth.width / width;
                for (int c = 0; c < 3; ++c) {
                    rgb[(size_t{static_cast<size_t>(y)} * width + static_cast<size_t>(x)) * 3 +
                        static_cast<size_t>(c)] =
                        earth.rgb[(static_cast<size_t>(sy) * static_cast<size_t>(earth.width) +
                                   static_cast<size_t>(sx)) *
                                      3 +
                                  static_cast<size_t>(c)];
                }
            }
        }
        const std::vector<uint8_t> bytes = polyorb::encodeJpeg(width, height, 3, rgb, 90, error);
        std::FILE* file = std::fopen(picture.c_str(), "wb");
        if (file != nullptr) {
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
        _exit(0);
    }
    ~Scratch() { std::filesystem::remove_all(folder); }
};

const Scratch& scratch() {
    static const Scratch made;
    return made;
}

// Runs argv to its end; its wall time in seconds and its peak resident memory in MiB.
bool run(const std::vector<std::string>& words, double& seconds, double& peakMiB) {
    std::vector<char*> argv;
    for (const std::string& word : words) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        return false;
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void measure(benchmark::State& state, const std::vector<std::string>& words) {
    double peak = 0.0;
    for (auto _ : state) {
        std::filesystem::remove_all(scratch().folder / "out.orbtiles");
        std::filesystem::remove_all(scratch().folder / "dz_files");
        std::filesystem::remove_all(scratch().folder / "dz.dzi");
        double seconds = 0.0;
        if (!run(words, seconds, peak)) {
            state.SkipWithError("the program failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["peak_MiB"] = peak;
}

void makeAtlasPyramid(benchmark::State& state) {
    const std::string out = (scratch().folder / "out.orbtiles").string();
    measure(state, {MAKE_ATLAS_PATH, "--force", "--from", scratch().picture, out});
}
BENCHMARK(makeAtlasPyramid)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(3);

void vipsDzsave(benchmark::State& state) {
    const std::string out = (scratch().folder / "dz").string();
    measure(state, {"vips", "dzsave", scratch().picture, out, "--tile-size", "256", "--overlap",
                    "1", "--suffix", ".jpg[Q=85]"});
}
BENCHMARK(vipsDzsave)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
