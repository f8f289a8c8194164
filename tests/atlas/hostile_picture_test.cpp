// Pictures made to break a decoder, and the limits every picture meets before a pixel is
// decoded: each is refused with one line naming the reason, by loadPicture and by make_atlas,
// or decoded exactly as Pillow decodes it where the file is legal.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "atlas_test_support.h"
#include "inflate_count.h"
#include "load_picture.h"
#include "picture_atlas.h"
#include "polyorb/bmp_writer.h"

using namespace atlastest;

namespace {

const std::string hostileDir = HOSTILE_PICTURES_DIR;

struct HostileCase {
    const char* file;
    // Part of the reason for a refusal; nullptr for a legal file that must decode like Pillow.
    const char* reason;
};

void PrintTo(const HostileCase& c, std::ostream* out) {
    *out << c.file;
}

class HostilePicture : public testing::TestWithParam<HostileCase> {};

TEST_P(HostilePicture, IsRefusedInOneLineOrDecodedLikePillow) {
    const HostileCase& c = GetParam();
    const std::string path = hostileDir + "/" + c.file;
    polyorb::LoadedPicture picture;
    std::string error;
    const bool decoded = polyorb::loadPicture(path, picture, error);
    const std::string out = scratchPath(std::string("hostile_") + c.file + ".bmp");
    const RunResult run = runMakeAtlas({"--from", path, "--size", "64x32", out});
    if (c.reason == nullptr) {
        ASSERT_TRUE(decoded) << error;
        const Picture pillow = decodeWithPillow(path);
        ASSERT_GT(pillow.width, 0);
        EXPECT_EQ(picture.width, pillow.width);
        EXPECT_EQ(picture.height, pillow.height);
        EXPECT_TRUE(picture.rgb == pillow.rgb);
        EXPECT_EQ(run.exitStatus, 0) << run.standardError;
        EXPECT_TRUE(fileExists(out));
        std::remove(out.c_str());
        return;
    }
    EXPECT_FALSE(decoded);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_TRUE(picture.rgb.empty());
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.standardError, "make_atlas: cannot read " + path + ": " + error + "\n");
    EXPECT_FALSE(fileExists(out));
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostilePicture,
    testing::Values(HostileCase{"null_reason_btype3.png", "PNG: IDAT: invalid block type"},
                    HostileCase{"null_reason_idat_len.png", "PNG: "},
                    HostileCase{"png_empty_first_idat.png", nullptr},
                    HostileCase{"zero_height_1x0.bmp", "Invalid image dimensions."},
                    HostileCase{"zero_width_0x1.bmp", "Invalid image dimensions."},
                    HostileCase{"bmp_height_int_min.bmp", "a picture may have"},
                    HostileCase{"bomb_bmp_26000x26000.bmp", "26000x26000 pixels, more than the"},
                    HostileCase{"bomb_jpeg_30000x15000.jpg", "30000x15000 pixels, more than the"},
                    HostileCase{"dht_272_codes.jpg", "JPEG: Bogus Huffman table definition"},
                    HostileCase{"dht_cut_short.jpg", "JPEG: Corrupt JPEG data"},
                    HostileCase{"jpeg_undefined_huffman_table.jpg", "was not defined"},
                    HostileCase{"jpeg_without_dht.jpg", nullptr},
                    HostileCase{"jpeg_wild_huffman_index.jpg", "JPEG: Corrupt JPEG data"},
                    HostileCase{"jpeg_code_bits_negative.jpg", "JPEG: Corrupt JPEG data"},
                    HostileCase{"wrong_reason_not_a_png.jpg", "JPEG: Premature end of JPEG file"},
                    HostileCase{"progressive_883_scans.jpg",
                                "JPEG: more than 100 scans, more than any picture needs"}),
    [](const testing::TestParamInfo<HostileCase>& param) {
        std::string name = param.param.file;
        for (char& ch : name) {
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return name;
    });

// Text chunks that inflate to almost 8 MB each are skipped unread, by the whole-picture read and
// by the row-by-row one: decoding the 64x32 picture inflates its rows and nothing else, and gives
// the pixels stb_image gives (Pillow refuses the file for the size of its texts).
TEST(WorkPastThePixels, TextChunksAreNotInflated) {
    const std::string path = hostileDir + "/text_chunks_64x32.png";
    const Picture stb = decodeWithStb(path);
    ASSERT_EQ(stb.width, 64);
    resetInflatedBytes();
    polyorb::LoadedPicture picture;
    std::string error;
    ASSERT_TRUE(polyorb::loadPicture(path, picture, error)) << error;
    EXPECT_EQ(inflatedBytes(), 32u * (1 + 64 * 3)) << "more than the filtered rows";
    EXPECT_TRUE(picture.rgb == stb.rgb);

    resetInflatedBytes();
    std::vector<uint8_t> rows;
    ASSERT_TRUE(polyorb::decodePictureRows(
        path, [](int, int, std::string&) { return true; },
        [&](int, const uint8_t* rgb, std::string&) {
            rows.insert(rows.end(), rgb, rgb + 64 * 3);
            return true;
        },
        error))
        << error;
    EXPECT_EQ(inflatedBytes(), 32u * (1 + 64 * 3)) << "more than the filtered rows, row by row";
    EXPECT_TRUE(rows == stb.rgb);
}

// A progressive JPEG of empty scans is decoded up to 100 scans and refused past them, in one
// line, before its picture is made.
TEST(WorkPastThePixels, ScansPastTheLimitAreRefused) {
    for (const int scans : {100, 101}) {
        SCOPED_TRACE(std::to_string(scans) + " scans");
        const std::string path = scratchPath("scans_" + std::to_string(scans) + ".jpg");
        const RunResult made = runCommand(
            {SYSTEM_PYTHON, WORK_PICTURES_SCRIPT, "jpeg", "64", "32", path, std::to_string(scans)});
        ASSERT_EQ(made.exitStatus, 0) << made.standardError;
        polyorb::LoadedPicture picture;
        std::string error;
        const bool decoded = polyorb::loadPicture(path, picture, error);
        if (scans == 100) {
            ASSERT_TRUE(decoded) << error;
            // Every block's coefficients are 0: the mid grey.
            EXPECT_TRUE(picture.rgb == std::vector<uint8_t>(64 * 32 * 3, 128));
        } else {
            EXPECT_FALSE(decoded);
            EXPECT_EQ(error, "JPEG: more than 100 scans, more than any picture needs");
            const RunResult run =
                runMakeAtlas({"--from", path, "--size", "64x32", scratchPath("scans.bmp")});
            EXPECT_EQ(run.exitStatus, 1);
            EXPECT_EQ(run.standardError, "make_atlas: cannot read " + path + ": " + error + "\n");
        }
        std::remove(path.c_str());
    }
}

// A legal picture with its declared size forged: bytes patched in a copy of a hostile file.
struct ForgedCase {
    const char* name;
    const char* file;
    size_t offset;
    std::vector<uint8_t> bytes;
    const char* reason;
};

void PrintTo(const ForgedCase& c, std::ostream* out) {
    *out << c.name;
}

// The CRC-32 of a PNG's IHDR chunk (type and 13 data bytes from offset 12), written after it.
void fixHeaderChecksum(std::vector<uint8_t>& png) {
    uint32_t crc = 0xffffffffu;
    for (size_t i = 12; i < 12 + 4 + 13; ++i) {
        crc ^= png[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = crc & 1u ? (crc >> 1) ^ 0xedb88320u : crc >> 1;
        }
    }
    crc ^= 0xffffffffu;
    for (size_t k = 0; k < 4; ++k) {
        png[29 + k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
    }
}

class ForgedSize : public testing::TestWithParam<ForgedCase> {};

// Under the pixel cap but far beyond what the file's bytes can code: refused before any pixel
// buffer is allocated, in one line.
TEST_P(ForgedSize, IsRefusedBeforeDecoding) {
    const ForgedCase& c = GetParam();
    std::vector<uint8_t> bytes = readBytes(hostileDir + "/" + c.file);
    ASSERT_GE(bytes.size(), c.offset + c.bytes.size());
    std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + static_cast<long>(c.offset));
    if (bytes[1] == 'P') {
        fixHeaderChecksum(bytes);
    }
    const std::string path = scratchPath(std::string("forged_") + c.name);
    ASSERT_TRUE(polyorb::writeFile(path, bytes));
    polyorb::LoadedPicture picture;
    std::string error;
    EXPECT_FALSE(polyorb::loadPicture(path, picture, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Headers, ForgedSize,
    testing::Values(
        // 15000 x 10000 in the JPEG's frame header (height, then width, big-endian).
        ForgedCase{"jpeg",
                   "jpeg_without_dht.jpg",
                   163,
                   {0x27, 0x10, 0x3a, 0x98},
                   "more than its bytes can hold"},
        // 15000 x 10000 in the PNG's header, its checksum made right again: deflate codes at
        // most 1032 bytes a byte.
        ForgedCase{"png",
                   "png_empty_first_idat.png",
                   16,
                   {0, 0, 0x3a, 0x98, 0, 0, 0x27, 0x10},
                   "more than its bytes can hold"},
        // 15000 x 10000 in a BMP of 54 bytes, run-length coded: at most 128 pixels a byte.
        ForgedCase{"bmpRle8",
                   "bomb_bmp_26000x26000.bmp",
                   18,
                   {0x98, 0x3a, 0, 0, 0x10, 0x27, 0, 0, 1, 0, 8, 0, 1, 0, 0, 0},
                   "more than its bytes can hold"},
        // 16000 x 8000 at 24 bits: under the cap, but the reader's two buffers would pass what
        // a decoder may hold.
        ForgedCase{"bmpTwoBuffers",
                   "bomb_bmp_26000x26000.bmp",
                   18,
                   {0x80, 0x3e, 0, 0, 0x40, 0x1f, 0, 0},
                   "BMP at 24 bits needs more than 686 MiB to decode"},
        // 10000 x 5000 at 24 bits, uncompressed: the reader's own check of the rows it needs.
        ForgedCase{"bmpRgb",
                   "bomb_bmp_26000x26000.bmp",
                   18,
                   {0x10, 0x27, 0, 0, 0x88, 0x13, 0, 0},
                   "Pixel data is shorter than the image."}),
    [](const testing::TestParamInfo<ForgedCase>& param) { return std::string(param.param.name); });

enum class Format { png, jpeg };

struct CutCase {
    const char* name;
    Format format;
    double kept;  // the fraction of the file left
    const char* reason;
};

void PrintTo(const CutCase& c, std::ostream* out) {
    *out << c.name;
}

class CutPicture : public testing::TestWithParam<CutCase> {};

// A file cut short is refused, never decoded with the missing rows filled in.
TEST_P(CutPicture, IsRefused) {
    const CutCase& c = GetParam();
    const int width = 256;
    const int height = 128;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < rgb.size(); ++i) {
        rgb[i] = static_cast<uint8_t>(i * 31 / 7);
    }
    const std::string path = scratchPath(std::string("cut_") + c.name);
    ASSERT_TRUE(c.format == Format::png
                    ? stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) != 0
                    : stbi_write_jpg(path.c_str(), width, height, 3, rgb.data(), 90) != 0);
    std::vector<uint8_t> bytes = readBytes(path);
    bytes.resize(static_cast<size_t>(static_cast<double>(bytes.size()) * c.kept));
    ASSERT_TRUE(polyorb::writeFile(path, bytes));
    polyorb::LoadedPicture picture;
    std::string error;
    EXPECT_FALSE(polyorb::loadPicture(path, picture, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, CutPicture,
    testing::Values(CutCase{"pngHalf", Format::png, 0.5, "PNG: the file ends before"},
                    CutCase{"pngLastByte", Format::png, 0.999, "PNG: the file ends before"},
                    CutCase{"jpegHalf", Format::jpeg, 0.5, "JPEG: Premature end of JPEG file"},
                    CutCase{"jpegLastBytes", Format::jpeg, 0.99,
                            "JPEG: Premature end of JPEG file"}),
    [](const testing::TestParamInfo<CutCase>& param) { return std::string(param.param.name); });

// A 40x24 picture of 16 colours as RLE4: each row an absolute run of its first four indices,
// then runs of two alternating indices, then an end of line; the end of picture last. Pillow
// reads odd absolute runs of RLE4 a byte short, so the runs here are even.
std::vector<uint8_t> rle4Picture() {
    polyorb::BmpHeader header;
    header.width = 40;
    header.height = 24;
    header.bitCount = 4;
    header.compression = 2;
    for (int i = 0; i < 16; ++i) {
        header.colourTable.insert(header.colourTable.end(),
                                  {static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i * 9),
                                   static_cast<uint8_t>(i * 5), 0});
    }
    std::vector<uint8_t> stream;
    for (int y = 0; y < header.height; ++y) {
        stream.insert(stream.end(), {0, 4, static_cast<uint8_t>(y % 16 << 4 | (y + 1) % 16),
                                     static_cast<uint8_t>((y + 2) % 16 << 4 | (y + 3) % 16)});
        for (int x = 4; x < header.width; x += 12) {
            const int a = (x + y) % 16;
            const int b = (x * 3 + y) % 16;
            stream.insert(stream.end(), {12, static_cast<uint8_t>(a << 4 | b)});
        }
        stream.insert(stream.end(), {0, 0});
    }
    stream.insert(stream.end(), {0, 1});
    return polyorb::encodeBmp(header, stream);
}

struct RunLengthCase {
    const char* name;
    std::vector<uint8_t> file;
    bool atlas;  // an atlas too: the reader takes it (8 bits)
};

void PrintTo(const RunLengthCase& c, std::ostream* out) {
    *out << c.name;
}

class RunLengthCut : public testing::TestWithParam<RunLengthCase> {};

// A run-length BMP cut anywhere in its pixel stream: refused where Pillow finds "not enough image
// data", as a picture (--from) and as an atlas (--atlas), and decoded as Pillow decodes it where
// the cut leaves the picture whole (only the codes after its last pixel gone).
TEST_P(RunLengthCut, IsRefusedWherePillowFindsTooFewPixels) {
    const RunLengthCase& c = GetParam();
    const std::vector<uint8_t>& whole = c.file;
    ASSERT_GT(whole.size(), 54u);
    const size_t pixelsAt = whole[10] | whole[11] << 8 | whole[12] << 16;
    ASSERT_LT(pixelsAt, whole.size());
    std::vector<size_t> cuts;
    constexpr size_t spread = 24;
    for (size_t i = 0; i < spread; ++i) {
        cuts.push_back(pixelsAt + (whole.size() - pixelsAt) * i / spread);
    }
    cuts.insert(cuts.end(), {whole.size() - 5, whole.size() - 4, whole.size() - 3, whole.size() - 2,
                             whole.size() - 1, whole.size()});
    int refused = 0;
    for (const size_t cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(whole.size()));
        const std::string path = scratchPath(std::string("rle_cut_") + c.name + ".bmp");
        ASSERT_TRUE(polyorb::writeFile(
            path, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(cut))));
        const Picture pillow = decodeWithPillow(path);
        polyorb::LoadedPicture picture;
        std::string error;
        const bool decoded = polyorb::loadPicture(path, picture, error);
        EXPECT_EQ(decoded, pillow.width > 0) << error;
        if (decoded) {
            EXPECT_TRUE(picture.rgb == pillow.rgb);
        } else {
            ++refused;
            EXPECT_EQ(error, "the file ends before the picture does");
        }
        if (c.atlas) {
            polyorb::AtlasPixels atlas;
            std::string atlasError;
            std::string warning;
            EXPECT_EQ(polyorb::readAtlasPicture(path, false, atlas, atlasError, warning), decoded);
            EXPECT_EQ(atlasError, decoded ? "" : error);
        }
        std::remove(path.c_str());
    }
    EXPECT_GE(refused, static_cast<int>(spread));
}

INSTANTIATE_TEST_SUITE_P(
    Files, RunLengthCut,
    testing::Values(RunLengthCase{"rle8", readBytes(std::string(BMPSUITE_DIR) + "/g/pal8rle.bmp"),
                                  true},
                    RunLengthCase{"rle4", rle4Picture(), false}),
    [](const testing::TestParamInfo<RunLengthCase>& param) {
        return std::string(param.param.name);
    });

#if defined(__SANITIZE_ADDRESS__)
#define ATLAS_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ATLAS_TEST_ADDRESS_SANITIZER 1
#endif
#endif

struct LimitCase {
    const char* name;
    int addressMiB;  // the address space make_atlas may take
    const char* size;
};

void PrintTo(const LimitCase& c, std::ostream* out) {
    *out << c.name;
}

class UnderAddressLimit : public testing::TestWithParam<LimitCase> {};

// A large legitimate JPEG into an atlas, with too little address space for the picture, the
// atlas, or the threads' stacks: make_atlas ends with status 1 and one line, or makes the atlas
// with fewer threads; it never aborts.
TEST_P(UnderAddressLimit, EndsWithOneLineOrAnAtlas) {
#ifdef ATLAS_TEST_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer's shadow memory needs more address space than the limit";
#endif
    const LimitCase& c = GetParam();
    static const std::string picture = [] {
        const std::string path = scratchPath("large.jpg");
        const RunResult made = runCommand(
            {SYSTEM_PYTHON, "-c",
             "import sys; from PIL import Image; "
             "Image.effect_noise((8192, 4096), 64).convert(\"RGB\").save(sys.argv[1], quality=90)",
             path});
        EXPECT_EQ(made.exitStatus, 0) << made.standardError;
        return path;
    }();
    const std::string out = scratchPath(std::string("limited_") + c.name + ".bmp");
    const RunResult run =
        runCommand({"/bin/sh", "-c",
                    "ulimit -v " + std::to_string(c.addressMiB * 1024) + " && exec \"$0\" \"$@\"",
                    MAKE_ATLAS_PATH, "--from", picture, "--size", c.size, out});
    ASSERT_TRUE(run.exitStatus == 0 || run.exitStatus == 1) << run.standardError;
    if (run.exitStatus == 1) {
        EXPECT_EQ(run.standardError.rfind("make_atlas: ", 0), 0u) << run.standardError;
        EXPECT_EQ(run.standardError.find('\n'), run.standardError.size() - 1) << run.standardError;
        EXPECT_FALSE(fileExists(out));
    } else {
        EXPECT_EQ(run.standardError, "");
        EXPECT_EQ(decodeWithStb(out).width, std::stoi(c.size));
    }
    std::remove(out.c_str());
}

INSTANTIATE_TEST_SUITE_P(Limits, UnderAddressLimit,
                         testing::Values(LimitCase{"pictureDoesNotFit", 60, "8192x4096"},
                                         LimitCase{"atlasDoesNotFit", 130, "8192x4096"},
                                         LimitCase{"fileDoesNotFit", 230, "8192x4096"},
                                         LimitCase{"fewThreads", 90, "512x256"},
                                         LimitCase{"oneThread", 40, "512x256"}),
                         [](const testing::TestParamInfo<LimitCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
