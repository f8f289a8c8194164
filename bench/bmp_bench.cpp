// Reading a 2048 by 1024 atlas at 24 bits: BmpImage, stb_image on the same file, and a floor
// that only fills the reader's two buffers, each once. Then a tall picture: a short RLE8
// file of one-byte rows, read whole and flipped alone, beside a plain reverse of the same bytes.
#include <benchmark/benchmark.h>
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#include <fcntl.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bmp_internal.h"
#include "polyorb/bmp_image.h"
#include "polyorb/bmp_writer.h"

using polyorb::BmpHeader;
using polyorb::encodeBmp;
using polyorb::encodeBmp24;
using polyorb::writeFile;

namespace {

// A row is 2048 * 3 = 6144 bytes, already a multiple of the 4 that BMP rows are padded to, so the
// file's pixel block is exactly pictureBytes (6291456) long. twoBuffersFloor relies on this when
// it reads the block in one call; a width such as 2047 would add padding to every row.
constexpr int32_t atlasWidth = 2048;
constexpr int32_t atlasHeight = 1024;
constexpr size_t pictureBytes = static_cast<size_t>(atlasWidth) * atlasHeight * 3;

// The atlas file, written once per process into the temporary directory and removed at exit.
class AtlasFile {
  public:
    AtlasFile()
        : path((std::filesystem::temp_directory_path() /
                ("bmp_bench_" + std::to_string(getpid()) + ".bmp"))
                   .string()) {
        std::vector<uint8_t> rgb(pictureBytes);
        for (size_t i = 0; i < rgb.size(); ++i) {
            // i / 6144 is the row number. Since 6144 * 7 is a multiple of 256, i * 7 alone would
            // make all rows identical; with the row added, row 1 starts at 1 where row 0 starts at
            // 0.
            rgb[i] = static_cast<uint8_t>(i * 7 + i / 6144);
        }
        ok = writeFile(path, encodeBmp24(atlasWidth, atlasHeight, rgb));
    }
    ~AtlasFile() { std::filesystem::remove(path); }

    std::string path;
    bool ok = false;
};

// Built on the first call, which ready() makes before any timed loop, so writing the file is never
// measured. As a function static it is destroyed on normal exit, which removes the file.
const AtlasFile& atlas() {
    static const AtlasFile file;
    return file;
}

// SkipWithError only marks the run as failed and does not leave the function, so callers must
// return on false.
bool ready(benchmark::State& state) {
    if (!atlas().ok) {
        state.SkipWithError("could not write the atlas file");
    }
    return atlas().ok;
}

void bmpImageRead(benchmark::State& state) {
    if (!ready(state)) {
        return;
    }
    for (auto _ : state) {
        // Constructed inside the loop so that every iteration starts without buffers to reuse;
        // allocating and freeing them is part of the measured time.
        BmpImage image;
        if (!image.read(atlas().path)) {
            state.SkipWithError(image.errorText.c_str());
            break;
        }
        benchmark::DoNotOptimize(image.pixelsRgb.data());
        benchmark::ClobberMemory();
    }
    // Counts the picture's bytes, not the file's, as do the two benchmarks below, so the three
    // rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pictureBytes));
}

void stbImageLoad(benchmark::State& state) {
    if (!ready(state)) {
        return;
    }
    for (auto _ : state) {
        int width = 0;
        int height = 0;
        int channels = 0;
        // The final 3 asks for three channels whatever the file holds. The result belongs to the
        // caller, so each pass must free it or the loop would leak 6 MiB an iteration.
        stbi_uc* rgb = stbi_load(atlas().path.c_str(), &width, &height, &channels, 3);
        if (rgb == nullptr) {
            state.SkipWithError(stbi_failure_reason());
            break;
        }
        benchmark::DoNotOptimize(rgb);
        benchmark::ClobberMemory();
        stbi_image_free(rgb);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pictureBytes));
}

// The least a reader with this contract does: both picture buffers allocated once (with the
// same huge-page hint as the reader's), the pixel bytes read straight into one and copied once
// into the other.
void twoBuffersFloor(benchmark::State& state) {
    if (!ready(state)) {
        return;
    }
    for (auto _ : state) {
        const int fd = ::open(atlas().path.c_str(), O_RDONLY | O_CLOEXEC);
        uint8_t header[14];
        // A failed open skips the read. A pread result of -1 converts to a huge unsigned value
        // here, so it differs from 14 just as a short read does.
        if (fd < 0 || ::pread(fd, header, sizeof(header), 0) != sizeof(header)) {
            if (fd >= 0) {
                ::close(fd);
            }
            state.SkipWithError("cannot read the atlas file");
            break;
        }
        // The pixel offset is stored little-endian from byte 10; bytes 54, 4, 0 give 54 + 1024 =
        // 1078. Only three bytes are combined, which covers offsets below 2^24.
        const off_t dataOffset = header[10] | header[11] << 8 | header[12] << 16;
        std::vector<uint8_t> pixels;
        polyorb::resizeFresh(pixels, pictureBytes);
        // One call must deliver the whole block: a short read counts as failure. The result is
        // kept in a flag so that the descriptor is closed on both outcomes.
        const bool read = ::pread(fd, pixels.data(), pictureBytes, dataOffset) ==
                          static_cast<ssize_t>(pictureBytes);
        ::close(fd);
        if (!read) {
            state.SkipWithError("cannot read the atlas file");
            break;
        }
        std::vector<uint8_t> copy;
        polyorb::resizeFresh(copy, pictureBytes);
        std::memcpy(copy.data(), pixels.data(), pictureBytes);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pictureBytes));
}

// Width 1, height 2^28 - 1: a few coded bytes declare a picture of 256 MiB.
constexpr int32_t tallHeight = 268435455;

class TallRleFile {
  public:
    TallRleFile()
        : path((std::filesystem::temp_directory_path() /
                ("bmp_bench_tall_" + std::to_string(getpid()) + ".bmp"))
                   .string()) {
        // Compression 1 is RLE8, whose codes are count and value pairs. In the 14 bytes below, 0,
        // 3 introduces the literals 4, 5, 6, the next 0 pads them to an even length, and 0, 1 ends
        // the picture. They code 9 + 8 + 7 + 3 = 27 pixels.
        BmpHeader header;
        header.width = 1;
        header.height = tallHeight;
        header.bitCount = 8;
        header.compression = 1;
        header.infoSize = 40;
        // Runs of 9, 8 and 7, an absolute run of 3, end of picture.
        ok = writeFile(path, encodeBmp(header, {9, 1, 8, 2, 7, 3, 0, 3, 4, 5, 6, 0, 0, 1}));
    }
    ~TallRleFile() { std::filesystem::remove(path); }

    std::string path;
    bool ok = false;
};

void bmpImageReadTallRle(benchmark::State& state) {
    // The library may call this function several times while settling on an iteration count; the
    // static keeps the file to one write, made only if this benchmark runs.
    static const TallRleFile file;
    if (!file.ok) {
        state.SkipWithError("could not write the tall file");
        return;
    }
    for (auto _ : state) {
        BmpImage image;
        if (!image.read(file.path)) {
            state.SkipWithError(image.errorText.c_str());
            break;
        }
        benchmark::DoNotOptimize(image.pixelsRgb.data());
        benchmark::ClobberMemory();
    }
}

// Returned non-const because both benchmarks below reverse this one buffer in place. Its order
// therefore depends on how many passes have run, which does not matter as neither looks at the
// values.
std::vector<uint8_t>& tallRows() {
    static std::vector<uint8_t> rows = [] {
        std::vector<uint8_t> bytes(static_cast<size_t>(tallHeight));
        for (size_t i = 0; i < bytes.size(); ++i) {
            // i * 13 alone repeats every 256 bytes; the slower second term shifts it, so byte 256
            // is 1 where byte 0 is 0.
            bytes[i] = static_cast<uint8_t>(i * 13 + i / 251);
        }
        return bytes;
    }();
    return rows;
}

void flipRowsTall(benchmark::State& state) {
    std::vector<uint8_t>& rows = tallRows();
    for (auto _ : state) {
        // With rows of one byte, flipping the rows is the same as reversing the bytes, which makes
        // reverseTall a fair yardstick. The height is odd, so the middle row, 134217727, stays
        // where it is.
        flipRows(rows.data(), 1, tallHeight, 1);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * tallHeight);
}

void reverseTall(benchmark::State& state) {
    std::vector<uint8_t>& rows = tallRows();
    for (auto _ : state) {
        std::reverse(rows.begin(), rows.end());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * tallHeight);
}

}  // namespace

// Without UseRealTime, iteration counts are chosen by CPU time, so time spent waiting for the disk
// shows only in the wall-clock column.
BENCHMARK(bmpImageRead)->Unit(benchmark::kMillisecond);
BENCHMARK(stbImageLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(twoBuffersFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(bmpImageReadTallRle)->Unit(benchmark::kMillisecond);
BENCHMARK(flipRowsTall)->Unit(benchmark::kMillisecond);
BENCHMARK(reverseTall)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
