// The 86400 x 43200 picture (the Blue Marble mosaics' size) through make_atlas's pyramid: a PNG
// larger than memory's share, read in row order, with the child's peak resident memory under
// 2 GiB, and tiles of the deepest, a middle and the coarsest levels showing the picture's colours
// where its blocks put them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "tile_pyramid.h"

extern char** environ;

namespace {

constexpr int width = 86400;
constexpr int height = 43200;
constexpr double pi = 3.14159265358979323846;

// 8 columns by 4 rows of blocks, each 45 degrees square; block (column, row) takes colour
// (column + row) % 8, so that every block differs from its four neighbours.
const std::array<std::array<uint8_t, 3>, 8> colours = {{{200, 30, 30},
                                                        {30, 200, 30},
                                                        {30, 30, 200},
                                                        {220, 220, 40},
                                                        {40, 210, 210},
                                                        {210, 40, 210},
                                                        {240, 240, 240},
                                                        {110, 110, 110}}};

// The PNG written row by row, filterless and at zlib's fastest level: a minute's deflate for
// 11 GB of pixels would be most of the test's time otherwise.
bool writePattern(const std::string& path, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot write " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        error = "libpng failed writing " + path;
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t{width} * 3);
    for (int band = 0; band < 4; ++band) {
        for (size_t x = 0; x < size_t{width}; ++x) {
            const auto& colour = colours[(x / (width / 8) + static_cast<size_t>(band)) % 8];
            std::copy(colour.begin(), colour.end(), &row[x * 3]);
        }
        for (int y = 0; y < height / 4; ++y) {
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    const bool closed = std::fclose(file) == 0;
    if (!closed) {
        error = "cannot finish " + path;
    }
    return closed;
}

// Runs make_atlas to its end: its exit status (-1 for a signal) and its peak resident memory.
int runMeasured(const std::vector<std::string>& words, const std::string& errorPath,
                long& peakKiB) {
    std::vector<char*> argv;
    for (const std::string& word : words) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        return -1;
    }
    peakKiB = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string contentsOf(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The colour index of the block under direction, or -1 within margin (radians, along the
// sphere) of a block's edge or within 10 degrees of a pole, where the footprint's colours mix.
int blockUnder(const std::array<double, 3>& direction, double margin) {
    const double longitude = std::atan2(direction[1], direction[0]);
    const double latitude = std::asin(std::clamp(direction[2], -1.0, 1.0));
    if (std::abs(latitude) > 80.0 * pi / 180.0) {
        return -1;
    }
    const double across = (longitude + pi) / (pi / 4.0);
    const double down = (pi / 2.0 - latitude) / (pi / 4.0);
    const double toColumnEdge = std::abs(across - std::round(across)) * pi / 4.0;
    const double toRowEdge = std::abs(down - std::round(down)) * pi / 4.0;
    if (toColumnEdge * std::cos(latitude) < margin || toRowEdge < margin) {
        return -1;
    }
    const int column = std::min(7, static_cast<int>(across));
    const int row = std::min(3, static_cast<int>(down));
    return (column + row) % 8;
}

TEST(LargePicture, PyramidOfAn86400By43200PngStaysUnder2GiBAndShowsItsBlocks) {
    const polyorbtest::ScratchFolder folder("polyorb_large");
    ASSERT_FALSE(folder.path().empty());
    // The picture held on disk beside the output while the pyramid is made, and the output.
    const double needed = double{width} * height * 3 + 2e9;
    struct statvfs disk {};
    ASSERT_EQ(statvfs(folder.path().c_str(), &disk), 0);
    ASSERT_GE(static_cast<double>(disk.f_bavail) * static_cast<double>(disk.f_frsize), needed)
        << "not enough free disk in " << folder.path() << " for the test's picture";
    const std::string picture = folder.file("big.png");
    std::string error;
    ASSERT_TRUE(writePattern(picture, error)) << error;
    const std::string output = folder.file("big.orbtiles");
    long peakKiB = 0;
    const int status = runMeasured({MAKE_ATLAS_PATH, "--from", picture, output},
                                   folder.file("stderr.txt"), peakKiB);
    ASSERT_EQ(status, 0) << contentsOf(folder.file("stderr.txt"));
    EXPECT_LT(peakKiB, 2L << 20) << "make_atlas peaked at " << peakKiB / 1024 << " MiB";
    std::printf("make_atlas peaked at %ld MiB\n", peakKiB / 1024);

    polyorb::TilePyramidFile file;
    ASSERT_TRUE(file.open(output, error)) << error;
    const int deepest = polyorb::deepestLevelFor(width);
    ASSERT_EQ(file.info().maxZoom, deepest);
    for (const int level : {deepest, deepest - 1, deepest / 2, 0}) {
        const int last = (1 << level) - 1;
        const double m = static_cast<double>(polyorb::latticeSteps(level));
        // 24 lattice steps of the level, past the 16 texels over which a JPEG tile's colours
        // bleed across an edge, and never under a degree.
        const double margin = std::max(pi / 180.0, 24.0 * polyorb::largestEquatorStep(level));
        std::set<int> seen;
        int checked = 0;
        for (int d = 0; d < polyorb::diamondCount; ++d) {
            for (const std::array<int, 2>& at :
                 {std::array<int, 2>{0, 0}, {last / 2, last / 3}, {last, last}, {last / 3, last}}) {
                const polyorb::TileId tile{level, d, at[0], at[1]};
                std::vector<uint8_t> rgb;
                ASSERT_TRUE(file.readTile(tile, rgb, error)) << error;
                for (int l = polyorb::tileBorder; l < polyorb::tileSize - polyorb::tileBorder;
                     l += 12) {
                    for (int k = polyorb::tileBorder; k < polyorb::tileSize - polyorb::tileBorder;
                         k += 12) {
                        const polyorb::LatticePoint p = polyorb::texelPoint(tile, k, l);
                        const int block =
                            blockUnder(polyorb::directionOf(d, static_cast<double>(p.i) / m,
                                                            static_cast<double>(p.j) / m),
                                       margin);
                        if (block < 0) {
                            continue;
                        }
                        const uint8_t* texel =
                            &rgb[(static_cast<size_t>(l) * polyorb::tileSize + k) * 3];
                        for (size_t c = 0; c < 3; ++c) {
                            ASSERT_NEAR(texel[c], colours[static_cast<size_t>(block)][c], 10)
                                << "level " << level << " diamond " << d << " tile " << at[0] << ","
                                << at[1] << " texel " << k << "," << l;
                        }
                        seen.insert(block);
                        ++checked;
                    }
                }
            }
        }
        // The texels checked cover most of the picture's colours at every level.
        EXPECT_GE(seen.size(), 6u) << "level " << level;
        EXPECT_GE(checked, 1000) << "level " << level;
    }
}

}  // namespace
