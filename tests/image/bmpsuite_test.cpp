// The third-party BMP Suite: every file decodes without a fault and with its recorded outcome;
// accepted pictures of 8, 24 and 32 bits match stb_image's decode, run-length ones Pillow's or
// ImageMagick's.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "bmp_test_util.h"
#include "scratch_directory.h"

#ifndef POLYORB_BMPSUITE_DIR
#error "POLYORB_BMPSUITE_DIR must name the BMP Suite folder (tests/data/bmpsuite)"
#endif
#ifndef IMAGEMAGICK_CONVERT
#error "IMAGEMAGICK_CONVERT must name ImageMagick's convert, or be empty"
#endif

namespace {

const std::filesystem::path suite = POLYORB_BMPSUITE_DIR;

enum class Reference {
    none,   // none here: 16 or 64 bits, or RLE8 streams (BmpSuiteRle8 below)
    stb,    // stb_image decodes this file
    stbOf,  // stb_image refuses this file; it decodes the same picture from referenceFile
};

struct SuiteCase {
    const char* file;
    const char* errorText;
    Reference reference = Reference::none;
    const char* referenceFile = nullptr;
};

void PrintTo(const SuiteCase& c, std::ostream* out) {
    *out << c.file;
}

const char* const accepted = "No error.";
const char* const format = "Unsupported format.";
const char* const compression = "Unsupported compression mode.";
const char* const bitfields = "Unsupported BI_BITFILEDS mode.";

const SuiteCase suiteCases[] = {
    {"g/pal1.bmp", format},
    {"g/pal1bg.bmp", format},
    {"g/pal1wb.bmp", format},
    {"g/pal4.bmp", format},
    {"g/pal4gs.bmp", format},
    {"g/pal4rle.bmp", format},
    {"g/pal8-0.bmp", accepted, Reference::stb},
    {"g/pal8.bmp", accepted, Reference::stb},
    {"g/pal8gs.bmp", accepted, Reference::stb},
    {"g/pal8nonsquare.bmp", accepted, Reference::stb},
    // The 12-byte OS/2 header puts 16-bit sizes where the reader expects 32-bit ones.
    {"g/pal8os2.bmp", format},
    {"g/pal8rle.bmp", accepted, Reference::stbOf, "g/pal8.bmp"},
    {"g/pal8topdown.bmp", accepted, Reference::stb},
    {"g/pal8v4.bmp", accepted, Reference::stb},
    {"g/pal8v5.bmp", accepted, Reference::stb},
    {"g/pal8w124.bmp", accepted, Reference::stb},
    {"g/pal8w125.bmp", accepted, Reference::stb},
    {"g/pal8w126.bmp", accepted, Reference::stb},
    {"g/rgb16-565.bmp", accepted},
    {"g/rgb16-565pal.bmp", accepted},
    {"g/rgb16.bmp", accepted},
    {"g/rgb16bfdef.bmp", accepted},
    {"g/rgb24.bmp", accepted, Reference::stb},
    {"g/rgb24pal.bmp", accepted, Reference::stbOf, "g/rgb24.bmp"},
    {"g/rgb32.bmp", accepted, Reference::stb},
    {"g/rgb32bf.bmp", accepted, Reference::stb},
    {"g/rgb32bfdef.bmp", accepted, Reference::stb},

    {"q/pal1huffmsb.bmp", format},
    {"q/pal1p1.bmp", format},
    {"q/pal2.bmp", format},
    {"q/pal2color.bmp", format},
    {"q/pal4rlecut.bmp", format},
    {"q/pal4rletrns.bmp", format},
    {"q/pal8offs.bmp", accepted, Reference::stbOf, "g/pal8.bmp"},
    {"q/pal8os2-hs.bmp", format},
    {"q/pal8os2-sz.bmp", format},
    {"q/pal8os2sp.bmp", format},
    {"q/pal8os2v2-16.bmp", accepted, Reference::stbOf, "g/pal8.bmp"},
    {"q/pal8os2v2-40sz.bmp", accepted, Reference::stb},
    {"q/pal8os2v2-sz.bmp", accepted, Reference::stbOf, "g/pal8.bmp"},
    {"q/pal8os2v2.bmp", accepted, Reference::stbOf, "g/pal8.bmp"},
    {"q/pal8oversizepal.bmp", accepted, Reference::stbOf, "g/pal8.bmp"},
    // Cut short, or skipping pixels with delta codes: decoded as far as the stream goes, as
    // ImageMagick decodes them.
    {"q/pal8rlecut.bmp", accepted},
    {"q/pal8rletrns.bmp", accepted},
    {"q/rgb16-231.bmp", accepted},
    {"q/rgb16-3103.bmp", bitfields},
    {"q/rgb16faketrns.bmp", accepted},
    {"q/rgb24jpeg.bmp", format},  // embedded JPEG and PNG files declare 0 bits per pixel
    {"q/rgb24largepal.bmp", accepted, Reference::stbOf, "g/rgb24.bmp"},
    {"q/rgb24lprof.bmp", accepted, Reference::stb},
    {"q/rgb24png.bmp", format},
    // q/rgb24prof.bmp and q/rgb24prof2.bmp embed ICC profiles that are not in the public domain
    // and are not part of the project's copy of the suite (see its README).
    {"q/rgb24rle24.bmp", compression},
    {"q/rgb32-111110.bmp", bitfields},
    {"q/rgb32-7187.bmp", bitfields},
    {"q/rgb32-xbgr.bmp", accepted, Reference::stb},
    {"q/rgb32fakealpha.bmp", accepted, Reference::stb},
    {"q/rgb32h52.bmp", accepted, Reference::stbOf, "g/rgb32.bmp"},
    {"q/rgba16-1924.bmp", bitfields},
    {"q/rgba16-4444.bmp", accepted},
    {"q/rgba16-5551.bmp", accepted},
    {"q/rgba32-1.bmp", accepted, Reference::stb},
    {"q/rgba32-1010102.bmp", bitfields},
    {"q/rgba32-2.bmp", accepted, Reference::stb},
    {"q/rgba32-61754.bmp", bitfields},
    {"q/rgba32-81284.bmp", bitfields},
    {"q/rgba32abf.bmp", compression},
    {"q/rgba32h56.bmp", accepted, Reference::stbOf, "q/rgba32-1.bmp"},
    {"q/rgba64.bmp", accepted},

    {"b/badbitcount.bmp", "Pixel data is shorter than the image."},  // 30000 bits per pixel
    {"b/badbitssize.bmp", format},
    {"b/baddens1.bmp", format},
    {"b/baddens2.bmp", format},
    {"b/badfilesize.bmp", format},
    {"b/badheadersize.bmp", format},
    {"b/badpalettesize.bmp", accepted, Reference::stb},
    {"b/badplanes.bmp", format},
    {"b/badrle.bmp", accepted},
    {"b/badrle4.bmp", format},
    {"b/badrle4bis.bmp", format},
    {"b/badrle4ter.bmp", format},
    {"b/badrlebis.bmp", accepted},
    {"b/badrleter.bmp", accepted},
    {"b/badwidth.bmp", format},
    {"b/pal8badindex.bmp", accepted, Reference::stb},
    {"b/reallybig.bmp", "Image is too large."},
    {"b/rgb16-880.bmp", accepted},
    // Top row first, which RLE8 files should not be: the rows come out without a flip.
    {"b/rletopdown.bmp", accepted, Reference::stbOf, "g/pal8.bmp"},
    {"b/shortfile.bmp", format},
};

std::vector<uint8_t> fileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

uint32_t le32(const std::vector<uint8_t>& bytes, size_t offset) {
    uint32_t value = 0;
    for (size_t i = 4; i-- > 0;) {
        value = value << 8 | (offset + i < bytes.size() ? bytes[offset + i] : 0u);
    }
    return value;
}

struct StbPicture {
    int width = 0;
    int height = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> rgb{nullptr, stbi_image_free};
};

StbPicture stbDecode(const std::filesystem::path& path) {
    StbPicture picture;
    int channels = 0;
    picture.rgb.reset(
        stbi_load(path.string().c_str(), &picture.width, &picture.height, &channels, 3));
    return picture;
}

// The colour of every pixel, red, green, blue, worked out from the file itself; false where the
// test cannot tell (an index beyond the colour table).
std::vector<std::pair<bool, std::array<uint8_t, 3>>> coloursOf(const BmpImage& image,
                                                               const std::vector<uint8_t>& file) {
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    std::vector<std::pair<bool, std::array<uint8_t, 3>>> colours(count);
    const uint32_t infoSize = le32(file, 14);
    const uint32_t fileCompression = le32(file, 30);
    if (image.bitCount == 8) {
        // The table follows the info header, 4 bytes an entry, as many as the header's colour
        // count (0: 256) and as fit before the pixel data.
        const size_t tableStart = 14 + infoSize;
        const uint32_t coloursUsed = infoSize >= 36 ? le32(file, 46) : 0;
        size_t entries = coloursUsed == 0 || coloursUsed > 256 ? 256 : coloursUsed;
        entries = std::min<size_t>(entries, (le32(file, 10) - tableStart) / 4);
        for (size_t p = 0; p < count; ++p) {
            const size_t index = image.pixels[p];
            if (index < entries) {
                const uint8_t* entry = &file[tableStart + 4 * index];
                colours[p] = {true, {entry[2], entry[1], entry[0]}};
            }
        }
    } else if (image.bitCount == 24) {
        for (size_t p = 0; p < count; ++p) {
            const uint8_t* rgb = &image.pixelsRgb[3 * p];
            colours[p] = {true, {rgb[0], rgb[1], rgb[2]}};
        }
    } else if (image.bitCount == 32) {
        // Standard order (BI_RGB, or masks red 16..23, green 8..15, blue 0..7): pixelsRgb holds
        // red, green, blue first. Other masks are applied by hand to the bytes the reader left
        // as stored.
        const bool standard =
            fileCompression == 0 ||
            (le32(file, 54) == 0xFF0000 && le32(file, 58) == 0xFF00 && le32(file, 62) == 0xFF);
        for (size_t p = 0; p < count; ++p) {
            if (standard) {
                const uint8_t* rgba = &image.pixelsRgb[4 * p];
                colours[p] = {true, {rgba[0], rgba[1], rgba[2]}};
                continue;
            }
            uint32_t value = 0;
            for (size_t k = 4; k-- > 0;) {
                value = value << 8 | image.pixels[4 * p + k];
            }
            std::array<uint8_t, 3> colour{};
            for (size_t c = 0; c < 3; ++c) {
                const uint32_t mask = le32(file, 54 + 4 * c);
                uint32_t shift = 0;
                while (mask != 0 && ((mask >> shift) & 1u) == 0) {
                    ++shift;
                }
                colour[c] = static_cast<uint8_t>((value & mask) >> shift);
            }
            colours[p] = {true, colour};
        }
    }
    return colours;
}

class BmpSuite : public ::testing::TestWithParam<SuiteCase> {};

TEST_P(BmpSuite, DecodesWithItsRecordedOutcome) {
    const SuiteCase& c = GetParam();
    const std::filesystem::path path = suite / c.file;
    ASSERT_TRUE(std::filesystem::is_regular_file(path)) << "missing BMP Suite file " << path;
    BmpImage image;
    if (!image.read(path.string())) {
        EXPECT_STRNE(c.errorText, accepted);
        expectEmpty(image, c.errorText);
        return;
    }
    ASSERT_STREQ(c.errorText, accepted);
    EXPECT_EQ(image.errorText, accepted);
    EXPECT_EQ(image.dataSize, image.height * image.bitCount * image.width / 8);
    EXPECT_EQ(image.pixelsRgb.size(), static_cast<size_t>(image.dataSize));
    EXPECT_GE(image.pixels.size(), static_cast<size_t>(image.dataSize));
    if (c.reference == Reference::none) {
        return;
    }

    const StbPicture reference =
        stbDecode(c.reference == Reference::stb ? path : suite / c.referenceFile);
    ASSERT_NE(reference.rgb, nullptr) << stbi_failure_reason();
    ASSERT_EQ(reference.width, image.width);
    ASSERT_EQ(reference.height, image.height);
    const auto colours = coloursOf(image, fileBytes(path));
    // At 8 bits, also the colours the reader's own table gives, which the texture shows.
    const bool indexed = image.bitCount == 8;
    EXPECT_EQ(image.colourTable.empty(), !indexed);
    const std::vector<uint8_t> expanded =
        indexed ? polyorb::expandColourTable(image) : std::vector<uint8_t>();
    size_t compared = 0;
    size_t mismatches = 0;
    size_t expandedMismatches = 0;
    for (size_t p = 0; p < colours.size(); ++p) {
        if (!colours[p].first) {
            continue;
        }
        ++compared;
        const stbi_uc* expected = reference.rgb.get() + 3 * p;
        const std::array<uint8_t, 3> colour = {expected[0], expected[1], expected[2]};
        if (colours[p].second != colour) {
            if (mismatches++ == 0) {
                ADD_FAILURE() << "first different pixel: row " << p / image.width << ", column "
                              << p % image.width;
            }
        }
        if (indexed && !std::equal(colour.begin(), colour.end(), expanded.begin() + 3 * p)) {
            if (expandedMismatches++ == 0) {
                ADD_FAILURE() << "first pixel the colour table gives wrong: row " << p / image.width
                              << ", column " << p % image.width;
            }
        }
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(expandedMismatches, 0u);
    // Only indices beyond a short colour table are left out (b/pal8badindex).
    EXPECT_GT(compared, 0u);
}

std::string suiteCaseName(const ::testing::TestParamInfo<SuiteCase>& info) {
    std::string name = info.param.file;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) {
            ch = '_';
        }
    }
    return name.substr(0, name.size() - 4);
}

INSTANTIATE_TEST_SUITE_P(Files, BmpSuite, ::testing::ValuesIn(suiteCases), suiteCaseName);

// The run-length files against a second reader. Pillow reads runs, end of line and delta as the
// reader does, but the Pillow here takes the two bytes after a delta's offsets as the offsets, so
// the files with deltas are checked against ImageMagick instead. The b/badrle files, whose runs
// and deltas go past their rows' ends, have none: Pillow and ImageMagick carry those over into
// the next row, Windows cuts them as the reader does.
enum class Rle8Reference { pillow, imageMagick };

struct Rle8SuiteCase {
    const char* file;
    Rle8Reference reference;
    // The stream's end of picture comes before its last row, as q/pal8rlecut's does.
    bool endsEarly = false;
};

void PrintTo(const Rle8SuiteCase& c, std::ostream* out) {
    *out << c.file;
}

void putLe32(std::vector<uint8_t>& bytes, size_t offset, size_t value) {
    for (size_t i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// The same picture with the stream carried on to past its last row: before the end of picture
// code, one end-of-line code for every row, which writes no pixel; the header's file and image
// sizes follow the new length. Empty when the stream does not end with its end of picture.
std::vector<uint8_t> carriedToTheLastRow(std::vector<uint8_t> file, int rows) {
    const size_t size = file.size();
    const size_t dataOffset = le32(file, 10);
    if (size < 54 || dataOffset + 2 > size || file[size - 2] != 0 || file[size - 1] != 1) {
        return {};
    }
    file.resize(size - 2);
    file.insert(file.end(), 2 * static_cast<size_t>(rows), 0);
    file.insert(file.end(), {0, 1});
    putLe32(file, 2, file.size());
    putLe32(file, 34, file.size() - dataOffset);
    return file;
}

class BmpSuiteRle8 : public InScratchDirectory,
                     public ::testing::WithParamInterface<Rle8SuiteCase> {};

TEST_P(BmpSuiteRle8, ColoursAreThoseOfAnotherReader) {
    const std::filesystem::path path = suite / GetParam().file;
    BmpImage image;
    ASSERT_TRUE(image.read(path.string())) << image.errorText;
    const std::vector<uint8_t> colours = polyorb::expandColourTable(image);
    if (GetParam().reference == Rle8Reference::pillow) {
        EXPECT_TRUE(pillowReadsColours(path.string(), colours, image.width, image.height));
        return;
    }
    ASSERT_STRNE(IMAGEMAGICK_CONVERT, "")
        << "ImageMagick's convert not found: tools/install-deps.sh test installs it";
    std::filesystem::path asked = path;
    if (GetParam().endsEarly) {
        // ImageMagick (6.9.11 as Debian 12 patches it) refuses a stream that ends before its last
        // row and writes nothing. Rows the stream leaves out are left as rows skipped by end of
        // line are, so ImageMagick reads a copy carried on to the last row, and the reader must
        // read the copy as it reads the file.
        const std::vector<uint8_t> carried = carriedToTheLastRow(fileBytes(path), image.height);
        ASSERT_FALSE(carried.empty()) << path << " does not end with an end of picture code";
        asked = directory / "carried.bmp";
        std::ofstream(asked, std::ios::binary)
            .write(reinterpret_cast<const char*>(carried.data()),
                   static_cast<std::streamsize>(carried.size()));
        BmpImage copy;
        ASSERT_TRUE(copy.read(asked.string())) << copy.errorText;
        ASSERT_TRUE(polyorb::expandColourTable(copy) == colours)
            << "the reader reads the copy carried on to the last row otherwise";
    }
    // Its status is not looked at, the size of what it writes is.
    const std::string decode = std::string("'") + IMAGEMAGICK_CONVERT + "' '" + asked.string() +
                               "' -depth 8 rgb:decoded.rgb 2>/dev/null";
    const int status = std::system(decode.c_str());
    const std::vector<uint8_t> decoded = fileBytes("decoded.rgb");
    ASSERT_EQ(decoded.size(), colours.size()) << decode << " ended with status " << status;
    const auto differing = std::mismatch(colours.begin(), colours.end(), decoded.begin());
    const size_t pixel = static_cast<size_t>(differing.first - colours.begin()) / 3;
    EXPECT_TRUE(differing.first == colours.end())
        << "first different pixel: row " << pixel / static_cast<size_t>(image.width) << ", column "
        << pixel % static_cast<size_t>(image.width);
}

std::string rle8CaseName(const ::testing::TestParamInfo<Rle8SuiteCase>& info) {
    const std::string file = info.param.file;
    return file.substr(2, file.size() - 6);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BmpSuiteRle8,
    ::testing::Values(Rle8SuiteCase{"g/pal8rle.bmp", Rle8Reference::pillow},
                      Rle8SuiteCase{"b/rletopdown.bmp", Rle8Reference::pillow},
                      Rle8SuiteCase{"q/pal8rlecut.bmp", Rle8Reference::imageMagick, true},
                      Rle8SuiteCase{"q/pal8rletrns.bmp", Rle8Reference::imageMagick}),
    rle8CaseName);

// The table and the directory hold the same files, so a missing suite fails here too.
TEST(BmpSuiteTable, ListsEveryFileOfTheSuite) {
    ASSERT_TRUE(std::filesystem::is_directory(suite)) << "BMP Suite not found at " << suite;
    std::set<std::string> onDisk;
    for (const char* group : {"g", "q", "b"}) {
        for (const auto& entry : std::filesystem::directory_iterator(suite / group)) {
            onDisk.insert(std::string(group) + "/" + entry.path().filename().string());
        }
    }
    std::set<std::string> listed;
    for (const SuiteCase& c : suiteCases) {
        listed.insert(c.file);
    }
    EXPECT_EQ(onDisk, listed);
}

}  // namespace
