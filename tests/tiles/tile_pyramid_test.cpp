// The pyramid built and read back: every tile there, borders equal to the neighbours' texels,
// each tile the filter of its children, texels within the reference resampler's bound band by
// band; the reader's refusals; make_atlas writing a pyramid.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "disk_picture.h"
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

#ifdef POLYORB_WITH_GDAL
// A .vrt mosaic of four GeoTIFF tiles, made by GDAL's own tools from a PNG, gives the pyramid of
// that PNG, texel for texel; a broken mosaic is one line naming the file and the reason.
TEST(MakeAtlasTiles, ReadsAGdalMosaicAsThePictureItCovers) {
    const polyorbtest::ScratchFolder folder("polyorb_tiles");
    const std::string picture = folder.file("map.png");
    writeFile(picture, polyorb::encodePng(2000, 1000, 3, makePicture(Kind::waves, 2000, 1000)));
    std::string tiles;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            const std::string name = "q" + std::to_string(i) + std::to_string(j) + ".tif";
            const std::string command =
                "gdal_translate -q -of GTiff -srcwin " + std::to_string(i * 1000) + " " +
                std::to_string(j * 500) + " 1000 500 -a_srs EPSG:4326 -a_ullr " +
                std::to_string(-180 + 180 * i) + " " + std::to_string(90 - 90 * j) + " " +
                std::to_string(180 * i) + " " + std::to_string(-90 * j) + " map.png " + name;
            ASSERT_EQ(polyorbtest::runShell(command, folder.path()).exitStatus, 0) << command;
            tiles += " " + name;
        }
    }
    ASSERT_EQ(polyorbtest::runShell("gdalbuildvrt -q map.vrt" + tiles, folder.path()).exitStatus,
              0);
    for (const char* from : {"map.vrt", "map.png"}) {
        const polyorbtest::ProcessEnd end = runMakeAtlas(
            {"--png", "--from", folder.file(from), folder.file(std::string(from) + ".orbtiles")});
        ASSERT_EQ(end.exitStatus, 0) << end.standardError;
    }
    EXPECT_EQ(everyTile(folder.file("map.vrt.orbtiles")),
              everyTile(folder.file("map.png.orbtiles")));
    writeFile(folder.file("broken.vrt"),
              {'<', 'V', 'R', 'T', 'D', 'a', 't', 'a', 's', 'e', 't', '>'});
    const polyorbtest::ProcessEnd end =
        runMakeAtlas({"--from", folder.file("broken.vrt"), folder.file("broken.orbtiles")});
    EXPECT_EQ(end.exitStatus, 1);
    EXPECT_EQ(
        end.standardError.rfind("make_atlas: cannot read " + folder.file("broken.vrt") + ": ", 0),
        0u)
        << end.standardError;
    EXPECT_EQ(std::count(end.standardError.begin(), end.standardError.end(), '\n'), 1);
    EXPECT_FALSE(std::filesystem::exists(folder.file("broken.orbtiles")));
}
#endif

}  // namespace

namespace {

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

// A PNG read row by row into a file and mapped gives the pyramid the picture in memory gives:
// texel for texel where every level reads the picture itself, and within a level where the
// coarse levels read its 4 x 4 reduction instead.
TEST(DiskPicture, GivesThePyramidOfThePictureInMemory) {
    const polyorbtest::ScratchFolder folder("polyorb_tiles");
    for (const int width : {2000, 8000}) {
        const int height = width / 2;
        const std::vector<uint8_t> rgb = makePicture(Kind::waves, width, height);
        const std::string png = folder.file("map.png");
        writeFile(png, polyorb::encodePng(width, height, 3, rgb));
        std::filesystem::remove(folder.file("disk.orbtiles"));
        std::filesystem::remove(folder.file("memory.orbtiles"));
        polyorb::DiskPicture disk;
        std::string error;
        ASSERT_TRUE(disk.load(png, folder.path(), error)) << error;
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
            EXPECT_EQ(same, fromDisk.size());
        } else {
            // Level 0's 10 tiles come from the reduction; the deeper ones are the same.
            EXPECT_GE(same, fromDisk.size() - 10);
            EXPECT_LT(same, fromDisk.size());
            EXPECT_LE(total / count, 0.5);
        }
        // Nothing of the unnamed file is left in the folder.
        EXPECT_EQ(polyorbtest::namesIn(folder.path()),
                  (std::vector<std::string>{"disk.orbtiles", "map.png", "memory.orbtiles"}));
    }
}

}  // namespace
