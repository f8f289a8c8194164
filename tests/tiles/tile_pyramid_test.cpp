// The pyramid built and read back: every tile there, borders equal to the neighbours' texels,
// each tile the filter of its children, texels within the reference resampler's bound band by
// band; the reader's refusals; make_atlas writing a pyramid.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "disk_picture.h"
#include "gdal_picture.h"
#include "jpeg_encoder.h"
#include "load_picture.h"
#include "png_encoder.h"
#include "reference_resampler.h"
#include "resample_atlas.h"
#include "resample_test_support.h"
#include "scratch_folder.h"
#include "spawned_process.h"
#include "tile_pyramid.h"

namespace {

using polyorb::LatticePoint;
using polyorb::TileId;

enum class Kind { noise, columns, waves };

std::vector<uint8_t> makePicture(Kind kind, int width, int height) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    std::mt19937 random(12345);
    for (size_t p = 0; p < rgb.size() / 3; ++p) {
        const int column = static_cast<int>(p % static_cast<size_t>(width));
        for (size_t c = 0; c < 3; ++c) {
            const double x = static_cast<double>(column) / width;
            const double y = static_cast<double>(p / static_cast<size_t>(width)) / height;
            // Waves of 40 to 100 pixels that fade towards the poles, where the picture's columns
            // crowd together: smooth on the sphere, so that the tent of a filter leaves them
            // nearly whole.
            const double pi = std::acos(-1.0);
            const double wave = 128.0 + 60.0 * std::sin(pi * y) *
                                            std::sin(2.0 * pi * static_cast<double>(10 + c) * x) *
                                            std::cos(2.0 * pi * static_cast<double>(5 + c) * y);
            rgb[p * 3 + c] = kind == Kind::noise     ? static_cast<uint8_t>(random() & 0xff)
                             : kind == Kind::columns ? static_cast<uint8_t>(column % 2 ? 255 : 0)
                                                     : static_cast<uint8_t>(std::lround(wave));
        }
    }
    return rgb;
}

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// An uncompressed BMP of 24 or 32 bits, its rows bottom-up as most files store them or top
// first (a negative height).
std::vector<uint8_t> bmpBytes(int width, int height, int bits, bool topFirst,
                              const std::vector<uint8_t>& rgb) {
    const size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
    std::vector<uint8_t> bytes(54 + stride * static_cast<size_t>(height), 0);
    const auto put = [&](size_t at, int64_t value, int count) {
        for (int i = 0; i < count; ++i) {
            bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
        }
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, static_cast<int64_t>(bytes.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, width, 4);
    put(22, topFirst ? -height : height, 4);
    put(26, 1, 2);
    put(28, bits, 2);
    for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
        const size_t stored = topFirst ? y : static_cast<size_t>(height) - 1 - y;
        for (size_t x = 0; x < static_cast<size_t>(width); ++x) {
            for (size_t c = 0; c < 3; ++c) {
                bytes[54 + stored * stride + x * static_cast<size_t>(bits / 8) + 2 - c] =
                    rgb[(y * static_cast<size_t>(width) + x) * 3 + c];
            }
        }
    }
    return bytes;
}

// A built pyramid, every tile decoded, by tile.
struct BuiltPyramid {
    int deepest = 0;
    std::vector<std::vector<std::vector<uint8_t>>>
        tiles;  // [level][diamond * side^2 + y * side + x]

    const std::vector<uint8_t>& tile(const TileId& t) const {
        const int side = 1 << t.level;
        return tiles[static_cast<size_t>(t.level)]
                    [static_cast<size_t>((t.diamond * side + t.y) * side + t.x)];
    }
    // A lattice point on the diamond, from a tile that holds it: the first along each axis.
    const uint8_t* sample(int level, const LatticePoint& p) const {
        const int side = 1 << level;
        const int x = static_cast<int>(std::clamp<int64_t>(p.i / polyorb::tileStep, 0, side - 1));
        const int y = static_cast<int>(std::clamp<int64_t>(p.j / polyorb::tileStep, 0, side - 1));
        const int k = static_cast<int>(p.i - int64_t{polyorb::tileStep} * x + polyorb::tileBorder);
        const int l = static_cast<int>(p.j - int64_t{polyorb::tileStep} * y + polyorb::tileBorder);
        return &tile(
            {level, p.diamond, x, y})[(static_cast<size_t>(l) * polyorb::tileSize + k) * 3];
    }
};

// The pyramid of picture down to level deepest, written by the library and read back through
// the reader.
BuiltPyramid buildAndRead(const std::vector<uint8_t>& rgb, int width, int height, int deepest,
                          const std::string& path) {
    BuiltPyramid built;
    built.deepest = deepest;
    {
        polyorb::TilePyramidWriter writer;
        polyorb::PyramidInfo info;
        info.name = "test";
        info.format = "png";
        info.maxZoom = deepest;
        info.sourceWidth = width;
        info.sourceHeight = height;
        std::string error;
        EXPECT_TRUE(writer.create(path, info, error)) << error;
        polyorb::PyramidOptions options;
        options.png = true;
        options.deepest = deepest;
        EXPECT_TRUE(polyorb::buildPyramid({width, height, rgb.data()}, options, writer, error))
            << error;
        EXPECT_TRUE(writer.finish(error)) << error;
    }
    polyorb::TilePyramidFile file;
    std::string error;
    EXPECT_TRUE(file.open(path, error)) << error;
    EXPECT_EQ(file.info().maxZoom, deepest);
    built.tiles.resize(static_cast<size_t>(deepest) + 1);
    for (int level = 0; level <= deepest; ++level) {
        const int side = 1 << level;
        for (int d = 0; d < polyorb::diamondCount; ++d) {
            for (int y = 0; y < side; ++y) {
                for (int x = 0; x < side; ++x) {
                    std::vector<uint8_t> pixels;
                    EXPECT_TRUE(file.readTile({level, d, x, y}, pixels, error)) << error;
                    pixels.resize(size_t{polyorb::tileSize} * polyorb::tileSize * 3);
                    built.tiles[static_cast<size_t>(level)].push_back(std::move(pixels));
                }
            }
        }
    }
    return built;
}

class TilePyramidBuilt : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        picture_ = new std::vector<uint8_t>(makePicture(Kind::waves, 1000, 500));
        pyramid_ = new BuiltPyramid(buildAndRead(
            *picture_, 1000, 500, 2, polyorbtest::processScratch().file("waves.orbtiles")));
    }
    static void TearDownTestSuite() {
        delete pyramid_;
        delete picture_;
    }
    static std::vector<uint8_t>* picture_;
    static BuiltPyramid* pyramid_;
};
std::vector<uint8_t>* TilePyramidBuilt::picture_ = nullptr;
BuiltPyramid* TilePyramidBuilt::pyramid_ = nullptr;

// Every texel of every tile equals the texel of the tile that holds its lattice point inside its
// own diamond: tiles of one diamond agree where they overlap, and border texels off the diamond
// equal the neighbouring diamond's, across every edge and around the poles.
TEST_F(TilePyramidBuilt, BorderTexelsEqualTheNeighboursTexelsWhereTheyMeet) {
    const BuiltPyramid& built = *pyramid_;
    for (int level = 0; level <= built.deepest; ++level) {
        const int side = 1 << level;
        int acrossDiamonds = 0;
        for (int d = 0; d < polyorb::diamondCount; ++d) {
            for (int y = 0; y < side; ++y) {
                for (int x = 0; x < side; ++x) {
                    const TileId tile{level, d, x, y};
                    const std::vector<uint8_t>& pixels = built.tile(tile);
                    for (int l = 0; l < polyorb::tileSize; ++l) {
                        for (int k = 0; k < polyorb::tileSize; ++k) {
                            const polyorb::SampleSource source =
                                polyorb::sampleSourceOf(level, polyorb::texelPoint(tile, k, l));
                            if (source.off) {
                                continue;
                            }
                            acrossDiamonds += source.point.diamond != d;
                            const uint8_t* home = built.sample(level, source.point);
                            const uint8_t* here =
                                &pixels[(static_cast<size_t>(l) * polyorb::tileSize + k) * 3];
                            ASSERT_TRUE(std::equal(here, here + 3, home))
                                << "level " << level << " tile " << d << "/" << x << "/" << y
                                << " texel " << k << "," << l;
                        }
                    }
                }
            }
        }
        EXPECT_GT(acrossDiamonds, 0);
    }
    // The pole texel of the five caps, at every level.
    for (int level = 0; level <= built.deepest; ++level) {
        const int64_t m = polyorb::latticeSteps(level);
        for (int c = 1; c < 5; ++c) {
            EXPECT_TRUE(std::equal(built.sample(level, {c, 0, 0}),
                                   built.sample(level, {c, 0, 0}) + 3,
                                   built.sample(level, {0, 0, 0})));
            EXPECT_TRUE(std::equal(built.sample(level, {5 + c, m, m}),
                                   built.sample(level, {5 + c, m, m}) + 3,
                                   built.sample(level, {5, m, m})));
        }
    }
}

// Every texel of the pyramid, as recorded: its samples, most read over small boxes
// (resample_atlas.h), change with neither the code path (CTest's PyramidDigestOnSse2 runs this
// with the AVX2 code off) nor the threads' order.
TEST_F(TilePyramidBuilt, GivesTheRecordedTexels) {
    uint64_t digest = 0xcbf29ce484222325ull;
    for (const auto& level : pyramid_->tiles) {
        for (const std::vector<uint8_t>& tile : level) {
            for (const uint8_t byte : tile) {
                digest = (digest ^ byte) * 0x100000001b3ull;
            }
        }
    }
    char shown[32];
    std::snprintf(shown, sizeof(shown), "0x%016llx", static_cast<unsigned long long>(digest));
    EXPECT_EQ(digest, 0x1181d0240a09829cull) << "the pyramid's texels now have digest " << shown;
}

// Each tile's samples agree with the [1 2 1] x [1 2 1] / 16 filter of its children's at the even
// lattice points, read from the children's tiles, borders included: on waves the filter's wider
// footprint moves a texel by a level or so, where a tile shifted by a sample, or turned, would
// move it by many.
TEST_F(TilePyramidBuilt, EachTileAgreesWithItsChildrenDownsampled) {
    const BuiltPyramid& built = *pyramid_;
    constexpr int weights[3] = {1, 2, 1};
    for (int level = 0; level < built.deepest; ++level) {
        const int64_t m = polyorb::latticeSteps(level);
        double total = 0.0;
        double largest = 0.0;
        double count = 0.0;
        for (int d = 0; d < polyorb::diamondCount; ++d) {
            for (int64_t j = 0; j <= m; ++j) {
                for (int64_t i = 0; i <= m; ++i) {
                    int sums[3] = {0, 0, 0};
                    for (int b = -1; b <= 1; ++b) {
                        for (int a = -1; a <= 1; ++a) {
                            // A child's border texel where the point lies off the diamond.
                            const int64_t ci = 2 * i + a;
                            const int64_t cj = 2 * j + b;
                            const int side = 2 << level;
                            const int x = static_cast<int>(
                                std::clamp<int64_t>(ci / polyorb::tileStep, 0, side - 1));
                            const int y = static_cast<int>(
                                std::clamp<int64_t>(cj / polyorb::tileStep, 0, side - 1));
                            const auto& child = built.tile({level + 1, d, x, y});
                            const size_t at =
                                (static_cast<size_t>(cj - int64_t{polyorb::tileStep} * y + 8) *
                                     polyorb::tileSize +
                                 static_cast<size_t>(ci - int64_t{polyorb::tileStep} * x + 8)) *
                                3;
                            for (size_t c = 0; c < 3; ++c) {
                                sums[c] += weights[a + 1] * weights[b + 1] * child[at + c];
                            }
                        }
                    }
                    const uint8_t* parent = built.sample(level, {d, i, j});
                    for (size_t c = 0; c < 3; ++c) {
                        const double difference = std::fabs(parent[c] - sums[c] / 16.0);
                        total += difference;
                        largest = std::max(largest, difference);
                        ++count;
                    }
                }
            }
        }
        EXPECT_LE(total / count, 0.75) << "level " << level;
        EXPECT_LE(largest, 4.0) << "level " << level;
    }
}

// The reference's faces in one diamond's lattice units at a level: lattice point (i, j) is the
// centre of the cell from (i, j) to (i + 1, j + 1), as the reference's texels are.
std::vector<resampletest::MeshFace> latticeFaces(int diamond, int level) {
    const double m = static_cast<double>(polyorb::latticeSteps(level));
    const std::vector<resampletest::MeshFace> faces = resampletest::meshFaces(2048, 1024);
    const polyorb::AtlasPoint top = polyorb::atlasPointOf(diamond, 0.0, 0.0);
    std::vector<resampletest::MeshFace> found;
    for (const double centre : {1.0 / 3.0, 2.0 / 3.0}) {
        const polyorb::AtlasPoint p = polyorb::atlasPointOf(diamond, centre, centre);
        for (const resampletest::MeshFace& face : faces) {
            if (resampletest::distanceToFace(face, p.x, p.y) == 0.0) {
                resampletest::MeshFace mapped = face;
                for (auto& corner : mapped.atlas) {
                    const double across = (corner[0] - top.x) / 186.0;
                    const double down = (corner[1] - top.y) / 322.0;
                    corner = {(across + down) / 2.0 * m + 0.5, (down - across) / 2.0 * m + 0.5};
                }
                found.push_back(mapped);
            }
        }
    }
    return found;
}

struct AccuracyCase {
    const char* name;
    Kind kind;
    int width;
    int height;
    int deepest;
};

void PrintTo(const AccuracyCase& c, std::ostream* out) {
    *out << c.name;
}

class TileAccuracy : public testing::TestWithParam<AccuracyCase> {};

// Every level's texels against the reference's mean over their lattice cells: in every band of
// 15 degrees, the mean difference at most 4 levels and the 95th percentile at most 12, the
// atlas's own bound.
TEST_P(TileAccuracy, EveryLevelStaysWithinTheAtlasBoundInEveryBand) {
    const AccuracyCase& c = GetParam();
    const std::vector<uint8_t> rgb = makePicture(c.kind, c.width, c.height);
    const polyorbtest::ScratchFolder folder("polyorb_tiles");
    const BuiltPyramid built =
        buildAndRead(rgb, c.width, c.height, c.deepest, folder.file("case.orbtiles"));
    const resampletest::ReferenceResampler reference({c.width, c.height, 3, rgb.data()}, 1, 1);
    std::mt19937 random(7);
    for (int level = 0; level <= c.deepest; ++level) {
        const int64_t m = polyorb::latticeSteps(level);
        std::vector<std::vector<double>> bands(12);
        std::vector<double> value;
        for (int d = 0; d < polyorb::diamondCount; ++d) {
            const std::vector<resampletest::MeshFace> faces = latticeFaces(d, level);
            ASSERT_EQ(faces.size(), 2u);
            for (int draw = 0; draw < 600; ++draw) {
                const int64_t i = static_cast<int64_t>(random() % static_cast<uint64_t>(m + 1));
                const int64_t j = static_cast<int64_t>(random() % static_cast<uint64_t>(m + 1));
                const resampletest::MeshFace& face = faces[i + j > m ? 1 : 0];
                reference.cellMean(face, static_cast<double>(i), static_cast<double>(j), value);
                const std::array<double, 3> direction =
                    polyorb::directionOf(d, static_cast<double>(i) / static_cast<double>(m),
                                         static_cast<double>(j) / static_cast<double>(m));
                const double latitude = std::asin(direction[2]) * 180.0 / std::acos(-1.0);
                const uint8_t* texel = built.sample(level, {d, i, j});
                auto& band = bands[static_cast<size_t>(
                    std::clamp(static_cast<int>((90.0 - latitude) / 15.0), 0, 11))];
                for (size_t ch = 0; ch < 3; ++ch) {
                    band.push_back(std::fabs(texel[ch] - value[ch]));
                }
            }
        }
        for (size_t b = 0; b < bands.size(); ++b) {
            std::vector<double>& differences = bands[b];
            if (differences.empty()) {
                continue;
            }
            std::sort(differences.begin(), differences.end());
            double mean = 0.0;
            for (const double difference : differences) {
                mean += difference;
            }
            mean /= static_cast<double>(differences.size());
            const double p95 = differences[differences.size() * 95 / 100];
            EXPECT_LE(mean, 4.0) << "level " << level << " band " << b;
            EXPECT_LE(p95, 12.0) << "level " << level << " band " << b;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, TileAccuracy,
                         testing::Values(AccuracyCase{"noise4096", Kind::noise, 4096, 2048, 1},
                                         AccuracyCase{"columns3600", Kind::columns, 3600, 1800, 1},
                                         AccuracyCase{"noise1000", Kind::noise, 1000, 500, 2},
                                         AccuracyCase{"columns2048", Kind::columns, 2048, 1024, 2},
                                         AccuracyCase{"noise1000d0", Kind::noise, 1000, 500, 0}),
                         [](const testing::TestParamInfo<AccuracyCase>& param) {
                             return param.param.name;
                         });

// A database made by hand for the reader's refusals.
void makeDatabase(const std::string& path, const std::vector<std::string>& statements) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    for (const std::string& sql : statements) {
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
    sqlite3_close(db);
}

std::string metadataWith(const std::string& name, const std::string& value) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"name", "t"},        {"format", "png"},    {"tiling", polyorb::tilingName},
        {"tile_size", "256"}, {"tile_step", "240"}, {"border", "8"},
        {"minzoom", "0"},     {"maxzoom", "0"},     {"width", "100"},
        {"height", "50"}};
    std::string sql = "CREATE TABLE metadata (name TEXT, value TEXT); INSERT INTO metadata VALUES ";
    bool first = true;
    for (const auto& row : rows) {
        sql += std::string(first ? "" : ", ") + "('" + row.first + "', '" +
               (row.first == name ? value : row.second) + "')";
        first = false;
    }
    return sql +
           "; CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row "
           "INTEGER, tile_data BLOB);";
}

std::string hex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text = "x'";
    for (const uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text + "'";
}

struct Refusal {
    const char* name;
    std::vector<std::string> statements;  // empty: the file written as plain bytes below
    std::string bytes;
    bool atOpen;  // refused at open, else at reading tile 0/0/0
    const char* reason;
};

TEST(TilePyramidReader, RefusesWhatIsNoPyramidOrNoTileInOneLineNamingTheFile) {
    const polyorbtest::ScratchFolder folder("polyorb_tiles");
    const std::vector<uint8_t> small = polyorb::encodePng(16, 16, 3, std::vector<uint8_t>(768, 9));
    const std::vector<Refusal> cases = {
        {"missing.orbtiles", {}, "", true, "No such file"},
        {"picture.orbtiles", {}, "\x89PNG\r\n\x1a\n....", true, "no SQLite database"},
        {"bare.orbtiles", {"CREATE TABLE other (a);"}, "", true, "no such table: metadata"},
        {"tiling.orbtiles", {metadataWith("tiling", "web-mercator")}, "", true, "web-mercator"},
        {"zoom.orbtiles", {metadataWith("maxzoom", "99")}, "", true, "maxzoom is \"99\""},
        {"size.orbtiles", {metadataWith("tile_size", "512")}, "", true, "tile_size"},
        {"format.orbtiles", {metadataWith("format", "gif")}, "", true, "format is \"gif\""},
        {"empty.orbtiles", {metadataWith("", "")}, "", false, "missing"},
        {"garbage.orbtiles",
         {metadataWith("", ""), "INSERT INTO tiles VALUES (0, 0, 0, x'0102030405');"},
         "",
         false,
         "not a PNG, JPEG or BMP"},
        {"small.orbtiles",
         {metadataWith("", ""), "INSERT INTO tiles VALUES (0, 0, 0, " + hex(small) + ");"},
         "",
         false,
         "16x16 picture, not 256x256"},
    };
    for (const Refusal& c : cases) {
        const std::string path = folder.file(c.name);
        if (!c.statements.empty()) {
            makeDatabase(path, c.statements);
        } else if (!c.bytes.empty()) {
            writeFile(path, std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()));
        }
        polyorb::TilePyramidFile file;
        std::string error;
        const bool opened = file.open(path, error);
        EXPECT_EQ(opened, !c.atOpen) << c.name << ": " << error;
        std::vector<uint8_t> rgb;
        if (opened) {
            EXPECT_FALSE(file.readTile({0, 0, 0, 0}, rgb, error)) << c.name;
        }
        EXPECT_NE(error.find(path), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
    }
}

polyorbtest::ProcessEnd runMakeAtlas(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {MAKE_ATLAS_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    polyorbtest::SpawnedProcess process;
    EXPECT_TRUE(process.start(argv));
    return process.wait();
}

// make_atlas writes every tile of every level down to the picture's own, in JPEG tiles by
// default and PNG ones with --png, and leaves nothing else in the folder.
TEST(MakeAtlasTiles, WritesEveryLevelOfThePyramid) {
    const polyorbtest::ScratchFolder folder("polyorb_tiles");
    const std::string picture = folder.file("map.png");
    writeFile(picture, polyorb::encodePng(2000, 1000, 3, makePicture(Kind::noise, 2000, 1000)));
    for (const bool png : {false, true}) {
        const std::string output = folder.file(png ? "map-png.orbtiles" : "map.orbtiles");
        std::vector<std::string> arguments = {"--from", picture, output};
        if (png) {
            arguments.insert(arguments.begin(), "--png");
        }
        const polyorbtest::ProcessEnd end = runMakeAtlas(arguments);
        ASSERT_EQ(end.exitStatus, 0) << end.standardError;
        polyorb::TilePyramidFile file;
        std::string error;
        ASSERT_TRUE(file.open(output, error)) << error;
        EXPECT_EQ(file.info().format, png ? "png" : "jpg");
        EXPECT_EQ(file.info().maxZoom, polyorb::deepestLevelFor(2000));
        EXPECT_EQ(file.info().sourceWidth, 2000);
        EXPECT_EQ(file.info().source, "map.png");
        for (int level = 0; level <= file.info().maxZoom; ++level) {
            const int side = 1 << level;
            for (int n = 0; n < polyorb::diamondCount * side * side; ++n) {
                std::vector<uint8_t> rgb;
                ASSERT_TRUE(file.readTile({level, n / (side * side), n % side, (n / side) % side},
                                          rgb, error))
                    << error;
            }
        }
    }
    EXPECT_EQ(polyorbtest::namesIn(folder.path()),
              (std::vector<std::string>{"map-png.orbtiles", "map.orbtiles", "map.png"}));
}

// A pyramid at OUTPUT is replaced without --force only when it is one make_atlas wrote (its
// generator the mark): a second run over its own pyramid succeeds; anything else is kept whole.
TEST(MakeAtlasTiles, ReplacesOnlyItsOwnPyramid) {
    const polyorbtest::ScratchFolder folder("polyorb_tiles");
    const std::string picture = folder.file("map.png");
    writeFile(picture, polyorb::encodePng(20, 10, 3, makePicture(Kind::noise, 20, 10)));
    const std::string own = folder.file("own.orbtiles");
    ASSERT_EQ(runMakeAtlas({"--from", picture, own}).exitStatus, 0);
    const std::vector<uint8_t> pyramid = readBytes(own);
    const polyorbtest::ProcessEnd again = runMakeAtlas({"--from", picture, own});
    EXPECT_EQ(again.exitStatus, 0) << again.standardError;

    struct Foreign {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* sql;  // run on a copy of make_atlas's own pyramid; null: the bytes as they are
    };
    const Foreign foreign[] = {
        {"photo.orbtiles", polyorb::encodePng(20, 10, 3, makePicture(Kind::noise, 20, 10)),
         nullptr},
        {"other.orbtiles", pyramid,
         "UPDATE metadata SET value = 'gdal2tiles' WHERE name = 'generator'"},
        {"notapyramid.orbtiles", pyramid,
         "UPDATE metadata SET value = 'web' WHERE name = 'tiling'"},
    };
    for (const Foreign& f : foreign) {
        const std::string path = folder.file(f.name);
        writeFile(path, f.bytes);
        if (f.sql != nullptr) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(db, f.sql, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        const std::vector<uint8_t> before = readBytes(path);
        const polyorbtest::ProcessEnd end = runMakeAtlas({"--from", picture, path});
        EXPECT_EQ(end.exitStatus, 2) << f.name;
        EXPECT_NE(end.standardError.find("is there and is no atlas make_atlas wrote"),
                  std::string::npos)
            << f.name << ": " << end.standardError;
        EXPECT_EQ(readBytes(path), before) << f.name;
    }
}

TEST(MakeAtlasTiles, RefusesWhatAPyramidCannotTake) {
    const polyorbtest::ScratchFolder folder("polyorb_tiles");
    const std::string picture = folder.file("map.png");
    writeFile(picture, polyorb::encodePng(20, 10, 3, makePicture(Kind::noise, 20, 10)));
    const std::string output = folder.file("out.orbtiles");
    struct Call {
        std::vector<std::string> arguments;
        int status;
        const char* says;
    };
    const Call calls[] = {
        {{output}, 2, "give --from PICTURE"},
        {{"--from", picture, "--size", "64x32", output}, 2, "--size is for an atlas"},
        {{"--from", picture, "--png", folder.file("atlas.png")}, 2, "--png is for a tile pyramid"},
        {{"--from", folder.file("none.png"), output}, 1, "cannot read"},
        {{"--from", picture, folder.file("out.tiles")}, 2, "no extension of a picture format"},
    };
    for (const Call& call : calls) {
        const polyorbtest::ProcessEnd end = runMakeAtlas(call.arguments);
        EXPECT_EQ(end.exitStatus, call.status) << end.standardError;
        EXPECT_NE(end.standardError.find(call.says), std::string::npos) << end.standardError;
    }
    EXPECT_EQ(polyorbtest::namesIn(folder.path()), std::vector<std::string>{"map.png"});
}

}  // namespace

namespace {

// The atlas the export reads from a pyramid matches the atlas resampled from the picture itself,
// texel by texel inside the faces; a level too coarse or a wrong diamond point would blur or
// move it by many levels.
TEST(PyramidAtlas, MatchesTheAtlasResampledFromThePicture) {
    const int width = 2000;
    const int height = 1000;
    const std::vector<uint8_t> rgb = makePicture(Kind::waves, width, height);
    const polyorbtest::ScratchFolder folder("polyorb_tiles");
    const std::string path = folder.file("waves.orbtiles");
    buildAndRead(rgb, width, height, polyorb::deepestLevelFor(width), path);
    polyorb::TilePyramidFile file;
    std::string error;
    ASSERT_TRUE(file.open(path, error)) << error;
    // Level 0's step is 1.55 atlas units: as fine as a 1024-texel atlas's 2, not a 2048 one's 1.
    EXPECT_EQ(polyorb::pyramidLevelFor(1024, file.info().maxZoom), 0);
    EXPECT_EQ(polyorb::pyramidLevelFor(2048, file.info().maxZoom), 1);
    const int atlasWidth = 1024;
    const int atlasHeight = 512;
    std::vector<uint8_t> fromTiles;
    ASSERT_TRUE(polyorb::atlasFromPyramid(file, atlasWidth, atlasHeight, 0, fromTiles, error))
        << error;
    std::vector<uint8_t> direct;
    ASSERT_TRUE(polyorb::resampleAtlasInto({width, height, 3, rgb.data()}, atlasWidth, atlasHeight,
                                           0, direct, error))
        << error;
    const std::vector<resampletest::MeshFace> faces =
        resampletest::meshFaces(atlasWidth, atlasHeight);
    double total = 0.0;
    double count = 0.0;
    for (int y = 0; y < atlasHeight; ++y) {
        for (int x = 0; x < atlasWidth; ++x) {
            const bool inside =
                std::any_of(faces.begin(), faces.end(), [&](const resampletest::MeshFace& face) {
                    return resampletest::distanceToFace(face, x + 0.5, y + 0.5) == 0.0;
                });
            if (!inside) {
                continue;
            }
            for (size_t c = 0; c < 3; ++c) {
                const size_t at =
                    (static_cast<size_t>(y) * atlasWidth + static_cast<size_t>(x)) * 3 + c;
                total += std::abs(fromTiles[at] - direct[at]);
                count += 1.0;
            }
        }
    }
    EXPECT_LE(total / count, 1.5);
}

}  // namespace

namespace {

// Reads every tile of the pyramid at path.
std::vector<std::vector<uint8_t>> everyTile(const std::string& path) {
    polyorb::TilePyramidFile file;
    std::string error;
    EXPECT_TRUE(file.open(path, error)) << error;
    std::vector<std::vector<uint8_t>> tiles;
    for (int level = 0; level <= file.info().maxZoom; ++level) {
        const int side = 1 << level;
        for (int n = 0; n < polyorb::diamondCount * side * side; ++n) {
            std::vector<uint8_t> rgb;
            EXPECT_TRUE(
                file.readTile({level, n / (side * side), n % side, (n / side) % side}, rgb, error))
                << error;
            tiles.push_back(std::move(rgb));
        }
    }
    return tiles;
}

// Every tile of a pyramid built from picture, in memory or read row by row from its PNG file.
std::vector<std::vector<uint8_t>> builtTiles(const polyorb::PyramidPicture& picture,
                                             const std::string& path) {
    {
        polyorb::TilePyramidWriter writer;
        polyorb::PyramidInfo info;
        info.format = "png";
        info.maxZoom = polyorb::deepestLevelFor(picture.width);
        info.sourceWidth = picture.width;
        info.sourceHeight = picture.height;
        std::string error;
        EXPECT_TRUE(writer.create(path, info, error)) << error;
        polyorb::PyramidOptions options;
        options.png = true;
        EXPECT_TRUE(polyorb::buildPyramid(picture, options, writer, error)) << error;
        EXPECT_TRUE(writer.finish(error)) << error;
    }
    return everyTile(path);
}

// Under the address sanitizer a peak is the sanitizer's shadow and quarantine, not the program's.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool underAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool underAddressSanitizer = true;
#else
constexpr bool underAddressSanitizer = false;
#endif
#else
constexpr bool underAddressSanitizer = false;
#endif

// The peak resident memory of make_atlas run with arguments, beside its end.
struct MeasuredRun {
    int exitStatus = -1;
    std::string standardError;
    long peakKiB = 0;
};

MeasuredRun runMakeAtlasMeasured(const std::vector<std::string>& arguments,
                                 const std::string& errorPath) {
    std::vector<std::string> argv = {MAKE_ATLAS_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& a : argv) {
        pointers.push_back(a.data());
    }
    pointers.push_back(nullptr);
    MeasuredRun run;
    const pid_t pid = fork();
    if (pid == 0) {
        const int error = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(error, 2);
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    EXPECT_EQ(wait4(pid, &status, 0, &usage), pid);
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakKiB = usage.ru_maxrss;
    const std::vector<uint8_t> said = readBytes(errorPath);
    run.standardError.assign(said.begin(), said.end());
    return run;
}

#ifdef GDAL_MODULE_PATH
// A .vrt mosaic of columns x rows GeoTIFF tiles of width x height pixels beside it, row by row
// from the top left, the tiles named taken in turn (one name: a tile repeated).
std::string mosaicText(const std::vector<std::string>& tiles, int width, int height, int columns,
                       int rows) {
    std::string text = "<VRTDataset rasterXSize=\"" + std::to_string(width * columns) +
                       "\" rasterYSize=\"" + std::to_string(height * rows) + "\">\n";
    const std::string size =
        "\" xSize=\"" + std::to_string(width) + "\" ySize=\"" + std::to_string(height) + "\"/>";
    for (int band = 1; band <= 3; ++band) {
        text += "<VRTRasterBand dataType=\"Byte\" band=\"" + std::to_string(band) + "\">\n";
        for (int n = 0; n < rows * columns; ++n) {
            text += "<SimpleSource><SourceFilename relativeToVRT=\"1\">" +
                    tiles[static_cast<size_t>(n) % tiles.size()] + "</SourceFilename><SourceBand>" +
                    std::to_string(band) + "</SourceBand><SrcRect xOff=\"0\" yOff=\"0" + size +
                    "<DstRect xOff=\"" + std::to_string(n % columns * width) + "\" yOff=\"" +
                    std::to_string(n / columns * height) + size + "</SimpleSource>\n";
        }
        text += "</VRTRasterBand>\n";
    }
    return text + "</VRTDataset>\n";
}

void writeText(const std::string& path, const std::string& text) {
    writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// The GeoTIFF GDAL's own tool makes of the PNG at png, in folder.
void translate(const std::string& folder, const std::string& png, const std::string& tif,
               const std::string& options = "") {
    const std::string command = "gdal_translate -q -of GTiff " + options + " " + png + " " + tif;
    ASSERT_EQ(polyorbtest::runShell(command, folder).exitStatus, 0) << command;
}

// A GeoTIFF, and a .vrt mosaic of four GeoTIFF tiles, made by GDAL's own tools from a PNG, give
// the pyramid of that PNG, texel for texel.
TEST(MakeAtlasTiles, ReadsAGeoTiffAndAGdalMosaicAsThePictureTheyCover) {
    const polyorbtest::ScratchFolder folder("polyorb_tiles");
    writeFile(folder.file("map.png"),
              polyorb::encodePng(2000, 1000, 3, makePicture(Kind::waves, 2000, 1000)));
    std::string tiles;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            const std::string name = "q" + std::to_string(i) + std::to_string(j) + ".tif";
            translate(folder.path(), "map.png", name,
                      "-srcwin " + std::to_string(i * 1000) + " " + std::to_string(j * 500) +
                          " 1000 500 -a_srs EPSG:4326 -a_ullr " + std::to_string(-180 + 180 * i) +
                          " " + std::to_string(90 - 90 * j) + " " + std::to_string(180 * i) + " " +
                          std::to_string(-90 * j));
            tiles += " " + name;
        }
    }
    ASSERT_EQ(polyorbtest::runShell("gdalbuildvrt -q map.vrt" + tiles, folder.path()).exitStatus,
              0);
    translate(folder.path(), "map.png", "map.tif", "-co TILED=YES");
    for (const char* from : {"map.vrt", "map.tif", "map.png"}) {
        const polyorbtest::ProcessEnd end = runMakeAtlas(
            {"--png", "--from", folder.file(from), folder.file(std::string(from) + ".orbtiles")});
        ASSERT_EQ(end.exitStatus, 0) << end.standardError;
    }
    const std::vector<std::vector<uint8_t>> fromPng = everyTile(folder.file("map.png.orbtiles"));
    EXPECT_EQ(everyTile(folder.file("map.vrt.orbtiles")), fromPng);
    EXPECT_EQ(everyTile(folder.file("map.tif.orbtiles")), fromPng);
}

// What GDAL reads, hostile or of a kind the pyramid cannot take, is one line naming the file and
// the reason, and leaves no output.
TEST(MakeAtlasTiles, RefusesAGdalPictureItCannotTakeInOneLine) {
    const polyorbtest::ScratchFolder folder("polyorb_tiles");
    writeFile(folder.file("map.png"),
              polyorb::encodePng(64, 32, 3, makePicture(Kind::noise, 64, 32)));
    translate(folder.path(), "map.png", "float.tif", "-ot Float32");
    translate(folder.path(), "map.png", "two.tif", "-b 1 -b 2");
    ASSERT_EQ(polyorbtest::runShell(std::string(SYSTEM_PYTHON) + " " + PILLOW_WRITE_SCRIPT +
                                    " palette_png " + folder.file("palette.png"))
                  .exitStatus,
              0);
    translate(folder.path(), "palette.png", "indices.tif");
    const std::string band = "<VRTRasterBand dataType=\"Byte\" band=\"1\"/>";
    const struct {
        const char* name;
        std::string text;  // written as the file; empty: made above
        std::string reason;
    } cases[] = {
        {"broken.vrt", "<VRTDataset>", "not a picture GDAL can read"},
        {"wide.vrt",
         "<VRTDataset rasterXSize=\"2000000000\" rasterYSize=\"10\">" + band + "</VRTDataset>",
         "declares 2000000000x10 pixels, more than 1048576 a side"},
        {"vast.vrt",
         "<VRTDataset rasterXSize=\"1048576\" rasterYSize=\"1048576\">" + band + "</VRTDataset>",
         "declares 1048576x1048576 pixels, more than the 7464960000 a GeoTIFF or mosaic may "
         "have"},
        {"elsewhere.vrt", mosaicText({"nowhere.tif"}, 16, 16, 2, 1), "GDAL: "},
        {"float.tif", "", "samples of type Float32, not bytes"},
        {"two.tif", "", "2 bands, not 1 (grey), 3 (red, green, blue) or 4"},
        {"indices.tif", "", "a picture of colour-table indices"},
    };
    for (const auto& c : cases) {
        if (!c.text.empty()) {
            writeFile(folder.file(c.name), std::vector<uint8_t>(c.text.begin(), c.text.end()));
        }
        const polyorbtest::ProcessEnd end =
            runMakeAtlas({"--from", folder.file(c.name), folder.file("out.orbtiles")});
        EXPECT_EQ(end.exitStatus, 1) << c.name;
        EXPECT_EQ(
            end.standardError.rfind("make_atlas: cannot read " + folder.file(c.name) + ": ", 0), 0u)
            << end.standardError;
        EXPECT_NE(end.standardError.find(c.reason), std::string::npos) << end.standardError;
        EXPECT_EQ(std::count(end.standardError.begin(), end.standardError.end(), '\n'), 1)
            << end.standardError;
        EXPECT_FALSE(std::filesystem::exists(folder.file("out.orbtiles"))) << c.name;
    }
}

// The module read in the test's own process gives the mosaic's rows once each, in order, and
// the file they go to gives the pyramid the PNG's rows give; a module that is missing or is no
// reader of this Polyorb is a one-line refusal.
TEST(GdalReader, GivesTheMosaicsRowsInOrderAsThePngsRowsGive) {
    const polyorbtest::ScratchFolder folder("polyorb_tiles");
    writeFile(folder.file("map.png"),
              polyorb::encodePng(2000, 1000, 3, makePicture(Kind::waves, 2000, 1000)));
    translate(folder.path(), "map.png", "west.tif", "-srcwin 0 0 1000 1000");
    translate(folder.path(), "map.png", "east.tif", "-srcwin 1000 0 1000 1000");
    writeText(folder.file("map.vrt"), mosaicText({"west.tif", "east.tif"}, 1000, 1000, 2, 1));
    std::vector<int> order;
    const auto rows = [&](const std::string& module) {
        return [&, module](const polyorb::PictureRowStart& start,
                           const polyorb::PictureRowSink& sink, std::string& error) {
            return polyorb::readGdalRows(
                module, folder.file("map.vrt"), start,
                [&](int y, const uint8_t* rgb, std::string& reason) {
                    order.push_back(y);
                    return sink(y, rgb, reason);
                },
                error);
        };
    };
    polyorb::DiskPicture fromMosaic;
    std::string error;
    ASSERT_TRUE(fromMosaic.load(rows(GDAL_MODULE_PATH), folder.path(), 0, error)) << error;
    std::vector<int> expected(1000);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
    polyorb::DiskPicture fromPng;
    ASSERT_TRUE(fromPng.load(folder.file("map.png"), folder.path(), error)) << error;
    EXPECT_EQ(builtTiles(fromMosaic.view(), folder.file("mosaic.orbtiles")),
              builtTiles(fromPng.view(), folder.file("png.orbtiles")));

    const struct {
        std::string module;
        std::string reason;
    } modules[] = {
        {folder.file("none.so"), "whose reader cannot be loaded: " + folder.file("none.so")},
        {"libz.so.1", "libz.so.1 is no GDAL reader of Polyorb"},
    };
    for (const auto& m : modules) {
        polyorb::DiskPicture refused;
        EXPECT_FALSE(refused.load(rows(m.module), folder.path(), 0, error)) << m.module;
        EXPECT_NE(error.find(m.reason), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// A mosaic larger than the pictures held in memory (22528 x 11264, 761 MB of pixels: two GeoTIFF
// halves of one tile repeated) is read in windows into the mapped file: make_atlas builds its
// pyramid with a peak well under the picture's bytes, which the whole-picture path needs at the
// least and GDAL's block cache left to itself (a twentieth of memory) would come near.
TEST(MakeAtlasTiles, BuildsAMosaicLargerThanMemoryWithinABoundedPeak) {
    if (underAddressSanitizer) {
        GTEST_SKIP() << "a peak under the address sanitizer is not the program's";
    }
    const polyorbtest::ScratchFolder folder("polyorb_tiles");
    writeFile(folder.file("tile.png"),
              polyorb::encodePng(1024, 1024, 3, makePicture(Kind::waves, 1024, 1024)));
    translate(folder.path(), "tile.png", "tile.tif");
    writeText(folder.file("repeated.vrt"), mosaicText({"tile.tif"}, 1024, 1024, 22, 11));
    translate(folder.path(), "repeated.vrt", "west.tif", "-srcwin 0 0 11264 11264");
    translate(folder.path(), "repeated.vrt", "east.tif", "-srcwin 11264 0 11264 11264");
    writeText(folder.file("large.vrt"), mosaicText({"west.tif", "east.tif"}, 11264, 11264, 2, 1));
    const MeasuredRun run = runMakeAtlasMeasured(
        {"--from", folder.file("large.vrt"), folder.file("large.orbtiles")}, folder.file("said"));
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    const long pictureKiB = 22528L * 11264 * 3 / 1024;
    EXPECT_LT(run.peakKiB, pictureKiB * 6 / 10) << "of " << pictureKiB << " KiB of pixels";
    polyorb::TilePyramidFile file;
    std::string error;
    ASSERT_TRUE(file.open(folder.file("large.orbtiles"), error)) << error;
    EXPECT_EQ(file.info().sourceWidth, 22528);
    EXPECT_EQ(file.info().maxZoom, polyorb::deepestLevelFor(22528));
}
#else
// A build without GDAL tells a GeoTIFF by its first bytes and refuses it in one line.
TEST(MakeAtlasTiles, RefusesAGeoTiffInABuildWithoutGdal) {
    const polyorbtest::ScratchFolder folder("polyorb_tiles");
    writeFile(folder.file("map.tif"), {'I', 'I', '*', 0, 8, 0, 0, 0, 0, 0, 0, 0});
    const polyorbtest::ProcessEnd end =
        runMakeAtlas({"--from", folder.file("map.tif"), folder.file("map.orbtiles")});
    EXPECT_EQ(end.exitStatus, 1);
    EXPECT_EQ(end.standardError, "make_atlas: cannot read " + folder.file("map.tif") +
                                     ": a GeoTIFF or GDAL mosaic, which this build cannot read "
                                     "(built without GDAL: install libgdal-dev and configure "
                                     "again)\n");
}
#endif

}  // namespace

namespace {

// A PNG or a JPEG read row by row into a file and mapped gives the pyramid the picture in memory
// gives: texel for texel where every level reads the picture itself, and within a level where the
// coarse levels read its 4 x 4 reduction instead.
TEST(DiskPicture, GivesThePyramidOfThePictureInMemory) {
    const polyorbtest::ScratchFolder folder("polyorb_tiles");
    for (const char* name : {"map.png", "map.jpg"}) {
        for (const int width : {2000, 8000}) {
            const int height = width / 2;
            const bool jpeg = std::string(name) == "map.jpg";
            std::vector<uint8_t> rgb = makePicture(Kind::waves, width, height);
            const std::string path = folder.file(name);
            std::string error;
            writeFile(path, jpeg ? polyorb::encodeJpeg(width, height, 3, rgb, 90, error)
                                 : polyorb::encodePng(width, height, 3, rgb));
            if (jpeg) {
                // The JPEG's own pixels, as picture/ decodes it whole.
                polyorb::LoadedPicture decoded;
                ASSERT_TRUE(polyorb::loadPicture(path, decoded, error)) << error;
                rgb = std::move(decoded.rgb);
            }
            std::filesystem::remove(folder.file("disk.orbtiles"));
            std::filesystem::remove(folder.file("memory.orbtiles"));
            polyorb::DiskPicture disk;
            ASSERT_TRUE(disk.load(path, folder.path(), error)) << error;
            ASSERT_EQ(disk.width(), width);
            const std::vector<std::vector<uint8_t>> fromDisk =
                builtTiles(disk.view(), folder.file("disk.orbtiles"));
            const std::vector<std::vector<uint8_t>> inMemory = builtTiles(
                polyorb::PyramidPicture(width, height, rgb.data()), folder.file("memory.orbtiles"));
            ASSERT_EQ(fromDisk.size(), inMemory.size());
            double total = 0.0;
            double count = 0.0;
            size_t same = 0;
            for (size_t t = 0; t < fromDisk.size(); ++t) {
                same += fromDisk[t] == inMemory[t];
                for (size_t k = 0; k < fromDisk[t].size(); ++k) {
                    total += std::abs(fromDisk[t][k] - inMemory[t][k]);
                    count += 1.0;
                }
            }
            if (width == 2000) {
                EXPECT_EQ(same, fromDisk.size()) << name;
            } else {
                // Level 0's 10 tiles come from the reduction; the deeper ones are the same.
                EXPECT_GE(same, fromDisk.size() - 10) << name;
                EXPECT_LT(same, fromDisk.size()) << name;
                EXPECT_LE(total / count, 0.5) << name;
            }
            // Nothing of the unnamed file is left in the folder.
            EXPECT_EQ(polyorbtest::namesIn(folder.path()),
                      (std::vector<std::string>{"disk.orbtiles", name, "memory.orbtiles"}));
            std::filesystem::remove(path);
        }
    }
}

// What the rows of the picture at path give, beside what picture/ decodes of it whole.
void expectRowsAsWhole(const std::string& path, const std::string& folder) {
    polyorb::LoadedPicture whole;
    std::string error;
    ASSERT_TRUE(polyorb::loadPicture(path, whole, error)) << path << ": " << error;
    polyorb::DiskPicture rows;
    ASSERT_TRUE(rows.load(path, folder, error)) << path << ": " << error;
    const polyorb::PyramidPicture view = rows.view();
    ASSERT_EQ(view.width, whole.width) << path;
    ASSERT_EQ(view.height, whole.height) << path;
    EXPECT_TRUE(std::equal(whole.rgb.begin(), whole.rgb.end(), view.rgb)) << path;
}

// Read row by row, each form of PNG, JPEG and BMP that users' files come in gives the very
// pixels the whole-picture decoder gives: grey, palettes, alpha and 16 bits turned into RGB the
// same way, a progressive JPEG's scans and a 4:4:4 one's components alike, a BMP's rows in
// their place whichever way the file stores them.
TEST(DiskPicture, ReadsEveryFormOfPictureAsTheWholeDecoderDoes) {
    const polyorbtest::ScratchFolder folder("polyorb_tiles");
    for (const char* form : {"rgb_png", "palette_png", "grey_png", "grey_alpha_png", "rgba_png",
                             "rgb16_png", "rgb_jpeg", "grey_jpeg", "progressive_jpeg", "jpeg444"}) {
        const std::string path = folder.file(form);
        ASSERT_EQ(polyorbtest::runShell(std::string(SYSTEM_PYTHON) + " " + PILLOW_WRITE_SCRIPT +
                                        " " + form + " " + path)
                      .exitStatus,
                  0)
            << form;
        expectRowsAsWhole(path, folder.path());
    }
    // An odd width, so that a BMP's rows are padded.
    const std::vector<uint8_t> rgb = makePicture(Kind::noise, 67, 33);
    for (const int bits : {24, 32}) {
        for (const bool topFirst : {false, true}) {
            const std::string path =
                folder.file("map" + std::to_string(bits) + (topFirst ? "top" : "") + ".bmp");
            writeFile(path, bmpBytes(67, 33, bits, topFirst, rgb));
            expectRowsAsWhole(path, folder.path());
        }
    }
}

// The choice of the row-by-row path: a PNG, JPEG or BMP whose header declares more pixels than
// picture/ holds, and nothing smaller. Such a file that declares more than its bytes hold, or a
// BMP of a kind its rows cannot be read in, is refused in one line before a row is kept.
TEST(DiskPicture, TakesOnlyPicturesLargerThanMemory) {
    const polyorbtest::ScratchFolder folder("polyorb_tiles");
    std::string error;
    const std::vector<uint8_t> rgb = makePicture(Kind::noise, 64, 32);
    const std::vector<uint8_t> jpeg = polyorb::encodeJpeg(64, 32, 3, rgb, 90, error);
    const std::vector<uint8_t> png = polyorb::encodePng(64, 32, 3, rgb);
    const std::vector<uint8_t> bmp = bmpBytes(64, 32, 24, false, rgb);
    // The same files declaring 21920 x 10960 pixels, above the cap: the JPEG's baseline frame
    // header (height, then width), the PNG's IHDR (width, then height), the BMP's info header
    // (width, then height, little-endian).
    const uint8_t frameMarker[] = {0xff, 0xc0};
    const size_t frame = static_cast<size_t>(
        std::search(jpeg.begin(), jpeg.end(), std::begin(frameMarker), std::end(frameMarker)) -
        jpeg.begin());
    ASSERT_LT(frame, jpeg.size());
    const auto patched = [](std::vector<uint8_t> bytes, size_t at,
                            const std::vector<uint8_t>& with) {
        std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        return bytes;
    };
    const std::vector<uint8_t> bmpSize = {0xa0, 0x55, 0, 0, 0xd0, 0x2a, 0, 0};
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool large;
        const char* refusal;  // make_atlas's reason; null: not run (the PNG's CRC no longer holds)
    } cases[] = {
        {"small.jpg", jpeg, false, nullptr},
        {"small.png", png, false, nullptr},
        {"small.bmp", bmp, false, nullptr},
        {"large.jpg", patched(jpeg, frame + 5, {0x2a, 0xd0, 0x55, 0xa0}), true,
         "declares 21920x10960 pixels, more than its bytes can hold"},
        {"large.png", patched(png, 16, {0, 0, 0x55, 0xa0, 0, 0, 0x2a, 0xd0}), true, nullptr},
        {"large.bmp", patched(bmp, 18, bmpSize), true,
         "declares 21920x10960 pixels, more than its bytes can hold"},
        {"eight.bmp", patched(patched(bmp, 18, bmpSize), 28, {8, 0}), true,
         "a BMP of 8 bits or compressed, which cannot be read row by row (only 24 or 32 bits, "
         "uncompressed)"},
    };
    for (const auto& c : cases) {
        writeFile(folder.file(c.name), c.bytes);
        EXPECT_EQ(polyorb::DiskPicture::isLarge(folder.file(c.name)), c.large) << c.name;
        if (c.refusal == nullptr) {
            continue;
        }
        const polyorbtest::ProcessEnd end =
            runMakeAtlas({"--from", folder.file(c.name), folder.file("out.orbtiles")});
        EXPECT_EQ(end.exitStatus, 1) << c.name;
        EXPECT_EQ(end.standardError,
                  "make_atlas: cannot read " + folder.file(c.name) + ": " + c.refusal + "\n");
        EXPECT_FALSE(std::filesystem::exists(folder.file("out.orbtiles"))) << c.name;
    }
}

// Row y of the large pictures, height rows high: the waves of makePicture's 1024 x 1024
// repeated, blue rising from top to bottom (the waves alone read the same upside down).
void largeRow(const std::vector<uint8_t>& tile, size_t y, size_t height,
              std::vector<uint8_t>& row) {
    for (size_t x = 0; x < row.size() / 3; ++x) {
        std::copy_n(&tile[((y % 1024) * 1024 + x % 1024) * 3], 2, &row[x * 3]);
        row[x * 3 + 2] = static_cast<uint8_t>(y * 250 / height);
    }
}

// A baseline JPEG of width x height, written a row at a time.
bool writeLargeJpeg(const std::string& path, int width, int height) {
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
    jpeg_set_quality(&info, 80, TRUE);
    jpeg_start_compress(&info, TRUE);
    const std::vector<uint8_t> tile = makePicture(Kind::waves, 1024, 1024);
    std::vector<uint8_t> row(size_t{static_cast<size_t>(width)} * 3);
    while (info.next_scanline < info.image_height) {
        largeRow(tile, info.next_scanline, static_cast<size_t>(height), row);
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

// A 24-bit BMP of width x height (width a multiple of 4: no padding), bottom row first.
bool writeLargeBmp(const std::string& path, int width, int height) {
    std::vector<uint8_t> header = bmpBytes(1, 1, 24, false, {0, 0, 0});
    header.resize(54);
    const int64_t bytes = 54 + int64_t{width} * height * 3;
    for (int i = 0; i < 4; ++i) {
        header[2 + static_cast<size_t>(i)] = static_cast<uint8_t>(bytes >> (8 * i));
        header[18 + static_cast<size_t>(i)] = static_cast<uint8_t>(width >> (8 * i));
        header[22 + static_cast<size_t>(i)] = static_cast<uint8_t>(height >> (8 * i));
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header.data()), 54);
    const std::vector<uint8_t> tile = makePicture(Kind::waves, 1024, 1024);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    for (int y = height - 1; y >= 0; --y) {
        largeRow(tile, static_cast<size_t>(y), static_cast<size_t>(height), row);
        for (size_t x = 0; x < row.size(); x += 3) {
            std::swap(row[x], row[x + 2]);
        }
        out.write(reinterpret_cast<const char*>(row.data()),
                  static_cast<std::streamsize>(row.size()));
    }
    return static_cast<bool>(out.flush());
}

// A JPEG and a BMP larger than the pictures held in memory (22528 x 11264, 761 MB of pixels),
// written by the test a row at a time, are read in row order into the mapped file: make_atlas
// builds their pyramids with a peak well under the picture's bytes, where it refused them before;
// the two pyramids show the same picture (within the JPEG's loss), the BMP's rows in their place.
TEST(MakeAtlasTiles, BuildsAJpegAndABmpLargerThanMemoryWithinABoundedPeak) {
    if (underAddressSanitizer) {
        GTEST_SKIP() << "a peak under the address sanitizer is not the program's";
    }
    const polyorbtest::ScratchFolder folder("polyorb_tiles");
    const int width = 22528;
    const int height = 11264;
    for (const char* name : {"large.jpg", "large.bmp"}) {
        const std::string path = folder.file(name);
        const bool jpeg = std::string(name) == "large.jpg";
        ASSERT_TRUE(jpeg ? writeLargeJpeg(path, width, height)
                         : writeLargeBmp(path, width, height));
        ASSERT_TRUE(polyorb::DiskPicture::isLarge(path)) << name;
        const std::string output = folder.file(std::string(name) + ".orbtiles");
        if (jpeg) {
            // Under a file size limit the pixels' file cannot be had: one line with that reason,
            // and nothing left.
            polyorbtest::SpawnedProcess limited;
            ASSERT_TRUE(
                limited.start({"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 4096; exec \"$0\" \"$@\"",
                               MAKE_ATLAS_PATH, "--from", path, output}));
            const polyorbtest::ProcessEnd end = limited.wait();
            EXPECT_EQ(end.exitStatus, 1);
            EXPECT_EQ(end.standardError, "make_atlas: cannot read " + path +
                                             ": no room for its 726 MiB of pixels in " +
                                             folder.path() + ": File too large\n");
            EXPECT_EQ(polyorbtest::namesIn(folder.path()), std::vector<std::string>{name});
        }
        const MeasuredRun run = runMakeAtlasMeasured({"--from", path, output}, folder.file("said"));
        ASSERT_EQ(run.exitStatus, 0) << name << ": " << run.standardError;
        const long pictureKiB = long{width} * height * 3 / 1024;
        EXPECT_LT(run.peakKiB, pictureKiB * 6 / 10)
            << name << ": of " << pictureKiB << " KiB of pixels";
        polyorb::TilePyramidFile file;
        std::string error;
        ASSERT_TRUE(file.open(output, error)) << error;
        EXPECT_EQ(file.info().sourceWidth, width) << name;
        EXPECT_EQ(file.info().maxZoom, polyorb::deepestLevelFor(width)) << name;
        std::filesystem::remove(path);
    }
    double total = 0.0;
    double count = 0.0;
    for (const int level : {2, 5}) {
        polyorb::TilePyramidFile fromJpeg;
        polyorb::TilePyramidFile fromBmp;
        std::string error;
        ASSERT_TRUE(fromJpeg.open(folder.file("large.jpg.orbtiles"), error)) << error;
        ASSERT_TRUE(fromBmp.open(folder.file("large.bmp.orbtiles"), error)) << error;
        for (int d = 0; d < polyorb::diamondCount; ++d) {
            std::vector<uint8_t> a;
            std::vector<uint8_t> b;
            ASSERT_TRUE(fromJpeg.readTile({level, d, 1, 2}, a, error)) << error;
            ASSERT_TRUE(fromBmp.readTile({level, d, 1, 2}, b, error)) << error;
            for (size_t k = 0; k < a.size(); ++k) {
                total += std::abs(a[k] - b[k]);
                count += 1.0;
            }
        }
    }
    EXPECT_LT(total / count, 3.0);
}

}  // namespace
