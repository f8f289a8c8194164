// A user's picture into the atlas, as make_atlas --from does it: a 21600 x 10800 JPEG (the size of
// NASA's Blue Marble) into the 2048 x 1024 atlas on every core and on one, a 4096 x 2048 JPEG
// beside its floor (decoding it once and writing the atlas once), and how far decoding at reduced
// scale moves the atlas's pixels from those made from the whole picture. Then pictures that ask
// for far more work than their pixels, each beside a common picture of the same size: a PNG of
// 1000 zTXt chunks that each inflate to almost 8 MB, and a progressive JPEG of 883 scans of
// end-of-band runs (tests/data/hostile-pictures/make_work_pictures.py writes both).
//
// The pictures are the Earth of Debian's xplanet-images upscaled and written with libjpeg-turbo
// into the temp folder when the benchmark starts, and removed when it ends.
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "load_picture.h"
#include "picture_atlas.h"
#include "resample_atlas.h"

namespace {

const char* const earthPath = "/usr/share/xplanet/images/earth.jpg";

// The picture bilinearly upscaled to width x height.
std::vector<uint8_t> upscale(const polyorb::LoadedPicture& source, int width, int height) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (int y = 0; y < height; ++y) {
        const double sy =
            std::clamp((y + 0.5) * source.height / height - 0.5, 0.0, source.height - 1.0);
        const int y0 = static_cast<int>(sy);
        const int y1 = std::min(y0 + 1, source.height - 1);
        const double fy = sy - y0;
        for (int x = 0; x < width; ++x) {
            const double sx =
                std::clamp((x + 0.5) * source.width / width - 0.5, 0.0, source.width - 1.0);
            const int x0 = static_cast<int>(sx);
            const int x1 = std::min(x0 + 1, source.width - 1);
            const double fx = sx - x0;
            for (int c = 0; c < 3; ++c) {
                auto at = [&](int px, int py) {
                    return source.rgb[(static_cast<size_t>(py) * source.width + px) * 3 + c];
                };
                const double top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * fx;
                const double bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * fx;
                rgb[(static_cast<size_t>(y) * width + x) * 3 + c] =
                    static_cast<uint8_t>(std::lround(top + (bottom - top) * fy));
            }
        }
    }
    return rgb;
}

bool writeJpeg(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
               bool progressive = false) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    if (progressive) {
        jpeg_simple_progression(&info);
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row =
            const_cast<uint8_t*>(&rgb[static_cast<size_t>(info.next_scanline) * width * 3]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

// The Earth upscaled to width x height as a JPEG in the temp folder, made once.
class EarthJpeg {
  public:
    EarthJpeg(int width, int height, bool progressive = false)
        : path_((std::filesystem::temp_directory_path() /
                 ("polyorb_bench_earth_" + std::to_string(width) +
                  (progressive ? "_progressive.jpg" : ".jpg")))
                    .string()) {
        polyorb::LoadedPicture earth;
        std::string error;
        if (!polyorb::loadPicture(earthPath, earth, error) ||
            !writeJpeg(path_, width, height, upscale(earth, width, height), progressive)) {
            std::fprintf(stderr, "bench_picture: cannot make %s from %s: %s\n", path_.c_str(),
                         earthPath, error.c_str());
            std::exit(1);
        }
    }
    ~EarthJpeg() { std::filesystem::remove(path_); }
    EarthJpeg(const EarthJpeg&) = delete;
    EarthJpeg& operator=(const EarthJpeg&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

const EarthJpeg& blueMarble() {
    static const EarthJpeg picture(21600, 10800);
    return picture;
}

const EarthJpeg& mediumEarth() {
    static const EarthJpeg picture(4096, 2048);
    return picture;
}

void intoAtlas(benchmark::State& state, const std::string& path) {
    const unsigned threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        std::vector<uint8_t> atlas;
        std::string error;
        std::string warning;
        if (!polyorb::atlasFromPictureFile(path, 2048, 1024, atlas, error, warning, threads)) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(atlas.data());
    }
}

// range(0): threads, 0 for every core.
void blueMarbleIntoAtlas(benchmark::State& state) {
    intoAtlas(state, blueMarble().path());
}
BENCHMARK(blueMarbleIntoAtlas)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void mediumIntoAtlas(benchmark::State& state) {
    intoAtlas(state, mediumEarth().path());
}
BENCHMARK(mediumIntoAtlas)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Decoding the 4096 x 2048 JPEG whole once, and writing every byte of the atlas once.
void mediumFloor(benchmark::State& state) {
    for (auto _ : state) {
        polyorb::LoadedPicture picture;
        std::string error;
        if (!polyorb::loadPicture(mediumEarth().path(), picture, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        std::vector<uint8_t> atlas(size_t{2048} * 1024 * 3);
        for (size_t i = 0; i < atlas.size(); ++i) {
            atlas[i] = picture.rgb[i];
        }
        benchmark::DoNotOptimize(atlas.data());
    }
}
BENCHMARK(mediumFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

// The atlas from the picture decoded at the reduction make_atlas picks beside the atlas from the
// whole picture: the largest and the mean difference of a byte, as counters. range(0) is the
// atlas width.
void reductionDifference(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = width / 2;
    std::vector<uint8_t> reduced;
    std::vector<uint8_t> whole;
    int reduction = 1;
    for (auto _ : state) {
        for (const bool full : {false, true}) {
            polyorb::LoadedPicture picture;
            std::string error;
            const bool loaded = full ? polyorb::loadPicture(blueMarble().path(), picture, error)
                                     : polyorb::loadPictureReduced(blueMarble().path(), width,
                                                                   height, picture, error);
            const polyorb::EquirectPicture view = {picture.width, picture.height, 3,
                                                   picture.rgb.data()};
            if (!loaded || !polyorb::resampleAtlasInto(view, width, height, 0,
                                                       full ? whole : reduced, error)) {
                state.SkipWithError(error.c_str());
                return;
            }
            if (!full) {
                reduction = picture.reduction;
            }
        }
    }
    int largest = 0;
    double sum = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
        const int difference = std::abs(int{reduced[i]} - int{whole[i]});
        largest = std::max(largest, difference);
        sum += difference;
    }
    state.counters["reduction"] = reduction;
    state.counters["largest"] = largest;
    state.counters["mean"] = sum / static_cast<double>(whole.size());
}
BENCHMARK(reductionDifference)
    ->Arg(512)
    ->Arg(2048)
    ->Arg(8192)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// A picture written by make_work_pictures.py into the temp folder, made once.
class WorkPicture {
  public:
    explicit WorkPicture(const std::string& arguments, const std::string& name)
        : path_((std::filesystem::temp_directory_path() / name).string()) {
        const std::string command = std::string(SYSTEM_PYTHON " " WORK_PICTURES_SCRIPT " ") +
                                    arguments + " '" + path_ + "'";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "bench_picture: cannot make %s\n", path_.c_str());
            std::exit(1);
        }
    }
    ~WorkPicture() { std::filesystem::remove(path_); }
    WorkPicture(const WorkPicture&) = delete;
    WorkPicture& operator=(const WorkPicture&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Decoding as make_atlas does for the default atlas; a refusal ends the benchmark's work too,
// and is counted (refused = 1) rather than skipped.
void decodeForAtlas(benchmark::State& state, const std::string& path) {
    bool refused = false;
    for (auto _ : state) {
        polyorb::LoadedPicture picture;
        std::string error;
        refused = !polyorb::loadPictureReduced(path, 2048, 1024, picture, error);
        benchmark::DoNotOptimize(picture.rgb.data());
    }
    state.counters["refused"] = refused ? 1 : 0;
}

// range(0): the zTXt chunks before the 1024x512 picture's data, 0 for the common picture.
void textChunksPng(benchmark::State& state) {
    static const WorkPicture plain("png 1024 512 0", "polyorb_bench_plain.png");
    static const WorkPicture chunks("png 1024 512 1000", "polyorb_bench_ztxt.png");
    decodeForAtlas(state, state.range(0) == 0 ? plain.path() : chunks.path());
}
BENCHMARK(textChunksPng)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// range(0): 0 the Earth upscaled to 15504x9000 as a common progressive JPEG (10 scans), 1 the
// 883 scans of end-of-band runs of the same size (refused at the scan limit).
void progressiveScansJpeg(benchmark::State& state) {
    static const EarthJpeg earth(15504, 9000, true);
    static const WorkPicture scans("jpeg 15504 9000", "polyorb_bench_scans.jpg");
    decodeForAtlas(state, state.range(0) == 0 ? earth.path() : scans.path());
}
BENCHMARK(progressiveScansJpeg)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
