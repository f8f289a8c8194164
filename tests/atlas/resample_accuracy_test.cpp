// The fast resampler held to the plain reference (reference_resampler.h) on a table of pictures and
// atlas sizes: per band of 15 degrees of latitude, the mean and the 95th percentile of the
// difference, in levels, between the atlas's bytes and the reference's texel means. One-pixel
// stripes and noise are the pictures on which a filter that skips pixels or weighs them wrongly
// shows it at once. Each case prints its figures per band.
//
// The largest cases run in optimised builds only (the sanitizer build is a debug build); every
// case compares a sample of texels in each band, which the reference computes one by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>
#include "atlas_test_support.h"
#include "equirect_picture.h"
#include "load_picture.h"
#include "picture_atlas.h"
#include "reference_resampler.h"
#include "resample_atlas.h"

using namespace resampletest;

namespace {

enum class Kind {
    noise,
    columns,  // one-pixel black and white columns: stripes in longitude
    rows,     // one-pixel black and white rows: stripes in latitude
    earth,    // the xplanet Earth, upscaled bilinearly
};

enum class Route {
    memory,  // the decoded pixels straight into the resampler
    png,     // through a file and atlasFromPictureFile, as make_atlas --from
    jpeg,    // the same, decoded at the reduction make_atlas picks for the atlas
    bmp,
};

struct AccuracyCase {
    const char* name;
    Kind kind;
    Route route;
    int pictureWidth;
    int pictureHeight;
    int channels;
    int atlasWidth;
    int atlasHeight;
    // In every band: the mean and the 95th percentile of the differences, in levels.
    double meanBound;
    double p95Bound;
    bool heavy;
    // FNV-1a of the atlas's bytes, as the vector and the portable code both make them.
    uint64_t digest;
};

void PrintTo(const AccuracyCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<uint8_t> earthPixels(int width, int height) {
    polyorb::LoadedPicture earth;
    std::string error;
    if (!polyorb::loadPicture("/usr/share/xplanet/images/earth.jpg", earth, error)) {
        return {};
    }
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        const double sy =
            std::clamp((y + 0.5) * earth.height / height - 0.5, 0.0, earth.height - 1.0);
        const int y0 = static_cast<int>(sy);
        const int y1 = std::min(y0 + 1, earth.height - 1);
        for (int x = 0; x < width; ++x) {
            const double sx =
                std::clamp((x + 0.5) * earth.width / width - 0.5, 0.0, earth.width - 1.0);
            const int x0 = static_cast<int>(sx);
            const int x1 = std::min(x0 + 1, earth.width - 1);
            for (int c = 0; c < 3; ++c) {
                auto at = [&](int px, int py) {
                    return earth.rgb[(static_cast<size_t>(py) * earth.width + px) * 3 + c];
                };
                const double top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * (sx - x0);
                const double bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * (sx - x0);
                rgb[(static_cast<size_t>(y) * width + x) * 3 + c] =
                    static_cast<uint8_t>(std::lround(top + (bottom - top) * (sy - y0)));
            }
        }
    }
    return rgb;
}

std::vector<uint8_t> makePicture(const AccuracyCase& c) {
    if (c.kind == Kind::earth) {
        return earthPixels(c.pictureWidth, c.pictureHeight);
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(c.pictureWidth) * c.pictureHeight * c.channels);
    std::mt19937 random(17);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const size_t pixel = i / static_cast<size_t>(c.channels);
        const size_t column = pixel % static_cast<size_t>(c.pictureWidth);
        const size_t row = pixel / static_cast<size_t>(c.pictureWidth);
        switch (c.kind) {
            case Kind::noise:
                pixels[i] = static_cast<uint8_t>(random() & 0xff);
                break;
            case Kind::columns:
                pixels[i] = column % 2 == 0 ? 0 : 255;
                break;
            default:
                pixels[i] = row % 2 == 0 ? 0 : 255;
                break;
        }
    }
    return pixels;
}

// The atlas the case's route gives, and the picture as the reference reads it (the file's own
// pixels, decoded whole).
bool resampleCase(const AccuracyCase& c, std::vector<uint8_t>& picture, int& channels,
                  std::vector<uint8_t>& atlas, std::string& error) {
    picture = makePicture(c);
    channels = c.channels;
    if (picture.empty()) {
        error = "no picture";
        return false;
    }
    if (c.route == Route::memory) {
        return polyorb::resampleAtlasInto(
            {c.pictureWidth, c.pictureHeight, c.channels, picture.data()}, c.atlasWidth,
            c.atlasHeight, 0, atlas, error);
    }
    const char* suffix = c.route == Route::png ? ".png" : c.route == Route::jpeg ? ".jpg" : ".bmp";
    const std::string path = atlastest::scratchPath(std::string(c.name) + suffix);
    int written = 0;
    if (c.route == Route::png) {
        written = stbi_write_png(path.c_str(), c.pictureWidth, c.pictureHeight, c.channels,
                                 picture.data(), c.pictureWidth * c.channels);
    } else if (c.route == Route::jpeg) {
        written = stbi_write_jpg(path.c_str(), c.pictureWidth, c.pictureHeight, c.channels,
                                 picture.data(), 95);
    } else {
        written = stbi_write_bmp(path.c_str(), c.pictureWidth, c.pictureHeight, c.channels,
                                 picture.data());
    }
    if (written == 0) {
        error = "cannot write " + path;
        return false;
    }
    std::string warning;
    const bool made =
        polyorb::atlasFromPictureFile(path, c.atlasWidth, c.atlasHeight, atlas, error, warning);
    // The reference reads what the file holds, decoded whole: JPEG's losses are the file's.
    polyorb::LoadedPicture whole;
    const bool decoded = made && polyorb::loadPicture(path, whole, error);
    std::remove(path.c_str());
    if (!decoded) {
        return false;
    }
    picture = std::move(whole.rgb);
    channels = 3;
    return true;
}

constexpr int bandDegrees = 15;
constexpr int bandCount = 180 / bandDegrees;

// Up to this many texels a band are compared, drawn at random among those inside the faces; fewer
// in the unoptimised builds, where the reference takes ten times as long, but for pictures of at
// most about 4 pixels a texel, whose reference texels are cheap: there 30 texels would make the
// 95th percentile the second largest difference.
constexpr int texelsPerBand = 120;
#ifdef NDEBUG
constexpr int fewTexelsPerBand = texelsPerBand;
#else
constexpr int fewTexelsPerBand = 30;
#endif

int texelsPerBandOf(const AccuracyCase& c) {
    return c.pictureWidth <= 4 * c.atlasWidth ? texelsPerBand : fewTexelsPerBand;
}

struct BandFigures {
    int texels = 0;
    std::vector<double> differences;
    double mean() const {
        double sum = 0;
        for (double d : differences) {
            sum += d;
        }
        return sum / static_cast<double>(differences.size());
    }
    double percentile95() {
        std::sort(differences.begin(), differences.end());
        return differences[(differences.size() * 95) / 100];
    }
};

// The differences between the reference and texelValue(x, y, c), band by band, for up to perBand
// texels a band.
template <typename TexelValue>
std::vector<BandFigures> differencesByBand(const ReferenceResampler& reference, int width,
                                           int height, int channels, int perBand,
                                           TexelValue texelValue) {
    std::vector<BandFigures> bands(bandCount);
    const size_t texels = static_cast<size_t>(width) * static_cast<size_t>(height);
    const bool all = texels <= static_cast<size_t>(perBand * bandCount);
    std::mt19937 random(5);
    const size_t draws = all ? texels : static_cast<size_t>(40 * perBand * bandCount);
    std::vector<double> value;
    for (size_t draw = 0; draw < draws; ++draw) {
        const size_t t = all ? draw : random() % texels;
        const int x = static_cast<int>(t % static_cast<size_t>(width));
        const int y = static_cast<int>(t / static_cast<size_t>(width));
        double latitude = 0;
        if (!reference.latitudeOf(x, y, latitude)) {
            continue;
        }
        BandFigures& band = bands[static_cast<size_t>(
            std::min(bandCount - 1, static_cast<int>((90.0 - latitude) / bandDegrees)))];
        if (band.texels == perBand) {
            continue;
        }
        ++band.texels;
        reference.texel(x, y, value);
        for (int c = 0; c < channels; ++c) {
            band.differences.push_back(
                std::fabs(texelValue(x, y, c) - value[static_cast<size_t>(c)]));
        }
    }
    return bands;
}

class ResampleAccuracy : public testing::TestWithParam<AccuracyCase> {
  protected:
    void SetUp() override {
#ifndef NDEBUG
        if (GetParam().heavy) {
            GTEST_SKIP() << "large case: optimised builds only";
        }
#endif
    }
};

TEST_P(ResampleAccuracy, StaysWithinItsBoundOfTheReferenceInEveryBand) {
    const AccuracyCase& c = GetParam();
    std::vector<uint8_t> picture;
    std::vector<uint8_t> atlas;
    std::string error;
    int channels = 0;
    ASSERT_TRUE(resampleCase(c, picture, channels, atlas, error)) << error;
    ASSERT_EQ(atlas.size(), static_cast<size_t>(c.atlasWidth) * c.atlasHeight * channels);
    const ReferenceResampler reference({c.pictureWidth, c.pictureHeight, channels, picture.data()},
                                       c.atlasWidth, c.atlasHeight);
    std::vector<BandFigures> bands = differencesByBand(
        reference, c.atlasWidth, c.atlasHeight, channels, texelsPerBandOf(c),
        [&](int x, int y, int channel) {
            return static_cast<double>(
                atlas[(static_cast<size_t>(y) * c.atlasWidth + x) * channels + channel]);
        });
    std::cout << c.name << " (" << c.pictureWidth << "x" << c.pictureHeight << " into "
              << c.atlasWidth << "x" << c.atlasHeight << "; bound " << c.meanBound << " and "
              << c.p95Bound << "): band, texels, mean, p95, max\n";
    for (int band = 0; band < bandCount; ++band) {
        BandFigures& figures = bands[static_cast<size_t>(band)];
        if (figures.texels == 0) {
            continue;
        }
        const double mean = figures.mean();
        const double p95 = figures.percentile95();
        char line[160];
        std::snprintf(line, sizeof(line), "  %+3d..%+3d  %4d  %6.2f  %6.2f  %6.2f\n",
                      90 - band * bandDegrees, 90 - (band + 1) * bandDegrees, figures.texels, mean,
                      p95, figures.differences.back());
        std::cout << line;
        EXPECT_LE(mean, c.meanBound) << "band " << band;
        EXPECT_LE(p95, c.p95Bound) << "band " << band;
    }
}

uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
    uint64_t hash = 14695981039346656037ull;
    for (uint8_t byte : bytes) {
        hash = (hash ^ byte) * 1099511628211ull;
    }
    return hash;
}

// The same bytes from the SSE2 and AVX2 code and from the portable code (POLYORB_PORTABLE), and
// from one build to the next: a change of these digests is a change of the atlas. After a change
// meant to move bytes, the message gives the new digest.
TEST_P(ResampleAccuracy, GivesTheRecordedBytesOnEveryCodePath) {
    const AccuracyCase& c = GetParam();
    std::vector<uint8_t> picture;
    std::vector<uint8_t> atlas;
    std::string error;
    int channels = 0;
    ASSERT_TRUE(resampleCase(c, picture, channels, atlas, error)) << error;
    const uint64_t got = fnv1a(atlas);
    char digest[32];
    std::snprintf(digest, sizeof(digest), "0x%016llx", static_cast<unsigned long long>(got));
    EXPECT_EQ(got, c.digest) << c.name << "'s atlas now has digest " << digest;
}

// The digests above hold the code this names. POLYORB_NO_AVX2 must turn the AVX2 code off, so
// that CTest's AtlasDigestsOnSse2, which runs them with it, holds the SSE2 code of processors
// without AVX2 to them on this machine too; without it a processor with AVX2 takes that.
TEST(PictureCoordinatesPath, IsTheProcessorsUnlessTheSwitchTurnsAvx2Off) {
#if defined(POLYORB_SSE2)
    const char* off = std::getenv("POLYORB_NO_AVX2");
    const bool switchedOff = off != nullptr && *off != '\0' && std::string(off) != "0";
    const bool avx2 = !switchedOff && __builtin_cpu_supports("avx2");
    EXPECT_STREQ(polyorb::pictureCoordinatesPath(), avx2 ? "AVX2" : "SSE2");
#else
    EXPECT_STREQ(polyorb::pictureCoordinatesPath(), "portable");
#endif
}

// The bound has teeth: a resampler that reads one bilinear sample at each texel's centre, written
// here the plain way, breaks it on the one-pixel columns.
TEST(ResampleAccuracyBound, FailsOneSampleATexel) {
    const AccuracyCase c = {
        "columns", Kind::columns, Route::memory, 4096, 2048, 1, 512, 256, 4, 12, false, 0};
    const std::vector<uint8_t> picture = makePicture(c);
    const polyorb::EquirectPicture view = {c.pictureWidth, c.pictureHeight, 1, picture.data()};
    const ReferenceResampler reference(view, c.atlasWidth, c.atlasHeight);
    std::vector<BandFigures> bands =
        differencesByBand(reference, c.atlasWidth, c.atlasHeight, 1, texelsPerBandOf(c),
                          [&](int x, int y, int) { return reference.centreSample(x, y); });
    double worstMean = 0;
    double worstP95 = 0;
    for (BandFigures& figures : bands) {
        if (figures.texels > 0) {
            worstMean = std::max(worstMean, figures.mean());
            worstP95 = std::max(worstP95, figures.percentile95());
        }
    }
    std::cout << "one sample a texel: worst band's mean " << worstMean << ", p95 " << worstP95
              << "\n";
    EXPECT_GT(worstMean, c.meanBound);
    EXPECT_GT(worstP95, c.p95Bound);
}

// Picture pixels a texel at the equator: about 1.1 x the picture's width over the atlas's.
INSTANTIATE_TEST_SUITE_P(
    Pictures, ResampleAccuracy,
    testing::Values(
        // One-pixel columns and rows and noise from 2.2 to 15.5 pixels a texel, and below, the
        // stated bound: 4 levels on average and 12 at the 95th percentile in every band.
        AccuracyCase{"columns4096into512", Kind::columns, Route::memory, 4096, 2048, 1, 512, 256, 4,
                     12, false, 0x84e9164f552a0367},
        AccuracyCase{"noise4096into512", Kind::noise, Route::memory, 4096, 2048, 3, 512, 256, 4, 12,
                     false, 0x3972e4ab2d8bba7c},
        AccuracyCase{"columns3600into256", Kind::columns, Route::memory, 3600, 1800, 1, 256, 128, 4,
                     12, false, 0x40958a6455c5ffbf},
        AccuracyCase{"noise3600into256", Kind::noise, Route::memory, 3600, 1800, 1, 256, 128, 4, 12,
                     false, 0xa8b0a069228a901f},
        AccuracyCase{"columns2048into512", Kind::columns, Route::memory, 2048, 1024, 1, 512, 256, 4,
                     12, false, 0x3b23e320e9239bbe},
        AccuracyCase{"noise2048into512", Kind::noise, Route::memory, 2048, 1024, 3, 512, 256, 4, 12,
                     false, 0xdb255e85efee8b99},
        AccuracyCase{"noise3072into1024", Kind::noise, Route::memory, 3072, 1536, 3, 1024, 512, 4,
                     12, false, 0x524d3b08cdb1a45a},
        AccuracyCase{"noise1000into512", Kind::noise, Route::memory, 1000, 500, 1, 512, 256, 4, 12,
                     false, 0x3996d79f350bed0f},
        AccuracyCase{"columns21600into2048", Kind::columns, Route::memory, 21600, 10800, 1, 2048,
                     1024, 4, 12, true, 0xd590e0eb7983a56a},
        AccuracyCase{"noise16384into8192", Kind::noise, Route::memory, 16384, 8192, 1, 8192, 4096,
                     4, 12, true, 0x29db91c8887c8778},
        AccuracyCase{"columns3072into1024", Kind::columns, Route::memory, 3072, 1536, 1, 1024, 512,
                     4, 12, false, 0x95a74551a434e87d},
        AccuracyCase{"columns1024into512", Kind::columns, Route::memory, 1024, 512, 1, 512, 256, 4,
                     12, false, 0x0600f92189cddc28},
        AccuracyCase{"rows1024into512", Kind::rows, Route::memory, 1024, 512, 1, 512, 256, 4, 12,
                     false, 0xd33193a357f0a563},
        AccuracyCase{"rows4096into512", Kind::rows, Route::memory, 4096, 2048, 1, 512, 256, 4, 12,
                     false, 0xd6623a6446ba083c},
        // Under 2 pixels a texel, where most texels of a picture about as fine as the atlas are.
        AccuracyCase{"noise512into512", Kind::noise, Route::memory, 512, 256, 3, 512, 256, 4, 12,
                     false, 0x31214fb0c4b9daa3},
        AccuracyCase{"columns512into512", Kind::columns, Route::memory, 512, 256, 1, 512, 256, 4,
                     12, false, 0xd48291ce1959dc92},
        AccuracyCase{"rows768into512", Kind::rows, Route::memory, 768, 384, 1, 512, 256, 4, 12,
                     false, 0x5184a643d6a8290a},
        // Sizes odd, not 2:1, tiny and huge.
        AccuracyCase{"noise1into1", Kind::noise, Route::memory, 1, 1, 3, 1, 1, 0.5, 0.5, false,
                     0x1853141920574676},
        AccuracyCase{"noise3x1into7x3", Kind::noise, Route::memory, 3, 1, 3, 7, 3, 4, 12, false,
                     0xb6494e438f1f0fe6},
        AccuracyCase{"noise999x333into300x150", Kind::noise, Route::memory, 999, 333, 1, 300, 150,
                     4, 12, false, 0x202054d99b5b5314},
        AccuracyCase{"noise64into8192", Kind::noise, Route::memory, 64, 32, 3, 8192, 4096, 4, 12,
                     false, 0x2398b2cc45b1f9b1},
        // Files as make_atlas --from reads them: PNG, BMP, and JPEG at each reduction, against the
        // file decoded whole (a reduced decoding moves texels by its own few levels).
        AccuracyCase{"earthPng4096into512", Kind::earth, Route::png, 4096, 2048, 3, 512, 256, 4, 12,
                     false, 0xd876a94b5deabbf6},
        AccuracyCase{"noiseBmp1001into512", Kind::noise, Route::bmp, 1001, 500, 3, 512, 256, 4, 12,
                     false, 0xf3cf1f08a4239106},
        AccuracyCase{"earthJpegWhole", Kind::earth, Route::jpeg, 4096, 2048, 3, 4096, 2048, 4, 12,
                     true, 0x644d7c43d7416616},
        AccuracyCase{"earthJpegHalf", Kind::earth, Route::jpeg, 4096, 2048, 3, 2048, 1024, 4, 24,
                     false, 0xe2166bb052bf045f},
        AccuracyCase{"earthJpegQuarter", Kind::earth, Route::jpeg, 4096, 2048, 3, 1024, 512, 4, 24,
                     false, 0x8e87ec089b63bb76},
        AccuracyCase{"earthJpegEighth", Kind::earth, Route::jpeg, 4096, 2048, 3, 512, 256, 4, 24,
                     false, 0x10036adf96bbd330}),
    [](const testing::TestParamInfo<AccuracyCase>& param) { return param.param.name; });

}  // namespace
