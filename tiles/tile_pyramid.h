// The tile pyramid over the icosahedron: every level of square tiles over the net's ten diamonds
// in one SQLite file (".orbtiles", the MBTiles layout), for readers that show a globe down to the
// source picture's own pixels. docs/tiles.md tells the tiling and the file.
//
// Diamonds: the net's faces 4c and 4c + 1 (a north cap and the ring face below it) are diamond
// d = c, faces 4c + 2 and 4c + 3 (a ring face and the south cap below it) diamond d = 5 + c.
// Diamond point (u, v) in [0, 1]^2 is the atlas point top + u (R - top) + v (L - top), top the
// diamond's upper corner (a pole or a ring corner), R and L its right and left corners; u + v < 1
// is the upper face, u + v > 1 the lower. Its sphere direction is the resampler's for that atlas
// point (resample_atlas.h).
//
// Level L has 2^L x 2^L tiles a diamond and M = 240 * 2^L lattice steps a side: sample (i, j) at
// (u, v) = (i / M, j / M), i, j = 0..M, each the mean of the picture over its lattice cell. A tile
// of 256 x 256 texels holds samples 240 x - 8 .. 240 x + 247 across and the same down: a border of
// 8 samples before and 7 after the 241 it shares, each border sample off the diamond the
// neighbouring diamond's sample at that lattice point, unfolded across the edge. Every level is
// resampled from the picture, each texel the mean over its own lattice cell.
//
// The jobs, one a file: diamond_geometry.cpp (diamonds, lattice, tile keys, the neighbours'
// samples), tile_file.cpp (the SQLite file, read and written), build_pyramid.cpp (the pyramid from
// a picture; disk_picture.h, one larger than memory), pyramid_file.cpp (a picture file's pyramid
// file), pyramid_atlas.cpp (an atlas read back from a pyramid).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace polyorb {

constexpr int diamondCount = 10;
constexpr int tileSize = 256;
constexpr int tileStep = 240;
constexpr int tileBorder = 8;
// Deeper levels than this are refused in a file: 10 * 4^16 tiles would never be made.
constexpr int deepestLevelAllowed = 16;
constexpr const char* tilingName = "polyorb-icosahedron-diamonds-1";

// Lattice steps a diamond's side at level.
constexpr int64_t latticeSteps(int level) {
    return static_cast<int64_t>(tileStep) << level;
}

// The atlas point of diamond point (u, v), in atlas units (2048 x 1024, polyorb/atlas_layout.h).
struct AtlasPoint {
    double x;
    double y;
};
AtlasPoint atlasPointOf(int diamond, double u, double v);

// The unit sphere direction of diamond point (u, v): of the face that holds it, or outside the
// diamond of its nearer face's plane extended (u + v < 1 the upper).
std::array<double, 3> directionOf(int diamond, double u, double v);

// The corners of the net's face, in atlas units, in the mesh's corner order (icosahedron_net.h).
std::array<AtlasPoint, 3> faceCornersOf(int face);

// Which of the net's faces is diamond's upper (u + v < 1) or lower face.
int faceOfDiamond(int diamond, bool lower);

// A lattice point of a level: diamond, i across (along u), j down (along v).
struct LatticePoint {
    int diamond;
    int64_t i;
    int64_t j;
};

// The one copy of a lattice point that holds its sample: a point on an edge or a corner belongs to
// two diamonds or more (five at a pole), and all take the copy of the lowest diamond (then the
// lowest j, then i), so that they hold one sample. An inner point is its own.
LatticePoint canonicalOf(int level, const LatticePoint& point);

// The sample a tile holds at lattice point (i, j) of diamond at level, which may lie off the
// diamond in a border: canonicalOf the point when 0 <= i, j <= M; else the neighbouring diamond's
// lattice point at the same place, unfolded across the edge (about the pole across a cap's cut,
// by the net's own plane elsewhere), canonicalOf that; off means none lies there (the wedge past a
// corner where the net leaves a gap), and the sample is then taken on the diamond's own plane
// extended.
struct SampleSource {
    LatticePoint point;
    bool off;
};
SampleSource sampleSourceOf(int level, const LatticePoint& point);

// A tile: level, diamond, column x and row y within the diamond (0 .. 2^level - 1).
struct TileId {
    int level;
    int diamond;
    int x;
    int y;
};
// Its place in the file: zoom_level = level, tile_column = diamond * 2^level + x, tile_row = y.
struct TileKey {
    int zoomLevel;
    int64_t tileColumn;
    int64_t tileRow;
};
TileKey keyOf(const TileId& tile);
// False when the key names no tile of a pyramid down to level deepest.
bool tileOf(const TileKey& key, int deepest, TileId& tile);

// The lattice point tile texel (k, l) holds: (240 x - 8 + k, 240 y - 8 + l).
LatticePoint texelPoint(const TileId& tile, int k, int l);

// Texture coordinates in a tile of diamond point (u, v): texel k's centre at (k + 0.5) / 256.
struct TexCoord {
    double s;
    double t;
};
TexCoord texCoordOf(const TileId& tile, double u, double v);

// The largest lattice step along the equator at level, in radians.
double largestEquatorStep(int level);

// The deepest level for a picture width pixels across: the first whose largest lattice step along
// the equator is no longer than the picture's pixel, 360 / width degrees.
int deepestLevelFor(int64_t pictureWidth);

// The metadata of a pyramid file.
struct PyramidInfo {
    std::string name;
    std::string format;  // "jpg" or "png"
    int maxZoom = 0;
    int64_t sourceWidth = 0;
    int64_t sourceHeight = 0;
    std::string source;
    std::string generator;
};

// A pyramid file open read-only. Any thread may read tiles at once (SQLite serialises them).
class TilePyramidFile {
  public:
    TilePyramidFile() = default;
    TilePyramidFile(const TilePyramidFile&) = delete;
    TilePyramidFile& operator=(const TilePyramidFile&) = delete;
    ~TilePyramidFile();

    // False with a one-line reason naming the file when it is not a pyramid of this tiling, or
    // its metadata is missing, malformed or out of bounds.
    bool open(const std::string& path, std::string& error);
    const PyramidInfo& info() const { return info_; }

    // The tile's file bytes; false with the reason when it is missing or larger than a tile can
    // be (maxTileBytes).
    bool readBlob(const TileId& tile, std::vector<uint8_t>& bytes, std::string& error) const;
    // The tile decoded to 256 x 256 red-first pixels through picture/'s decoders and their
    // limits; false with the reason when it cannot be read or is not a 256 x 256 picture. With
    // blob, the file bytes so checked go there too (a page embeds them as they are).
    bool readTile(const TileId& tile, std::vector<uint8_t>& rgb, std::string& error,
                  std::vector<uint8_t>* blob = nullptr) const;

  private:
    std::string path_;
    sqlite3* db_ = nullptr;
    PyramidInfo info_;
};

// A tile's blob: no larger than this, far above any 256 x 256 tile's JPEG or PNG.
constexpr size_t maxTileBytes = size_t{4} << 20;

// What a builder writes: the file being made at path (a temporary), the tiles as they come.
class TilePyramidWriter {
  public:
    TilePyramidWriter() = default;
    TilePyramidWriter(const TilePyramidWriter&) = delete;
    TilePyramidWriter& operator=(const TilePyramidWriter&) = delete;
    ~TilePyramidWriter();

    // Creates the tables in the file at path, empty or new (a temporary). False with the reason.
    bool create(const std::string& path, const PyramidInfo& info, std::string& error);
    // Any thread may add tiles (SQLite serialises them).
    bool addTile(const TileId& tile, const std::vector<uint8_t>& bytes, std::string& error);
    // Commits and closes; false with the reason.
    bool finish(std::string& error);

  private:
    bool run(const char* sql, std::string& error);
    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    std::unique_ptr<std::mutex> inserting_ = std::make_unique<std::mutex>();
};

// The options of a pyramid's making.
struct PyramidOptions {
    bool png = false;      // tiles as PNG, else JPEG
    int jpegQuality = 85;  // 1 to 100
    unsigned threads = 0;  // 0: every usable core
    int deepest = -1;      // -1: deepestLevelFor the picture's width
    std::string source;    // the picture's file name, for the metadata
    std::string generator;
};

// A picture: width x height red-first pixels, rows packed, top row first, in memory or mapped
// from a file.
struct PyramidPicture {
    PyramidPicture() = default;
    PyramidPicture(int w, int h, const uint8_t* pixels) : width(w), height(h), rgb(pixels) {}

    int width = 0;
    int height = 0;
    const uint8_t* rgb = nullptr;
    // The same reduced reduction times each way (box means), read instead for the levels whose
    // steps at the equator span a reduced pixel or more (elsewhere, where steps are longer, a
    // full picture's block means would be made); none when reduction is 1.
    int reduction = 1;
    const uint8_t* reduced = nullptr;
    // Called after each part of the work: a mapped picture gives back the pages it read.
    std::function<void()> release;
};

// Share of the work done, 0 to 1.
using PyramidProgress = std::function<void(double done)>;

// Every tile of every level, from the picture, into writer. False with a one-line reason.
bool buildPyramid(const PyramidPicture& picture, const PyramidOptions& options,
                  TilePyramidWriter& writer, std::string& error,
                  const PyramidProgress& progress = {});

// The step under way ("reading map.png") and its share done, 0 to 1, or negative where it cannot
// tell: what a program's progress line shows (cli/progress.h).
using PyramidSteps = std::function<void(const std::string& step, double done)>;

// The whole pyramid of the picture file at picturePath (a GeoTIFF or a .vrt through GDAL, else
// PNG, JPEG or BMP through picture/) into the file at path, new or empty: a temporary that the
// caller puts in place (cli/output_files.h). Its metadata names it name, the picture by
// options.source (its file name when empty) and options.generator. False with a one-line reason:
// "cannot read PICTURE: ..." for the picture, the writer's or the builder's otherwise.
bool makePyramidFile(const std::string& picturePath, const std::string& path,
                     const std::string& name, const PyramidOptions& options, std::string& error,
                     const PyramidSteps& steps = {});

// The level an atlas width texels across reads: the first whose lattice step is no longer than
// the atlas's texel, at most deepest.
int pyramidLevelFor(int atlasWidth, int deepest);

// A width x height atlas (red-first pixels, rows packed) from the pyramid: each texel the mean of
// four bilinear reads across it of pyramidLevelFor's level, at the sphere points the resampler
// gives the atlas's texels (texels outside the faces carry the nearest face on). False with a
// one-line reason when a tile cannot be read or memory runs out.
bool atlasFromPyramid(const TilePyramidFile& file, int width, int height, unsigned threads,
                      std::vector<uint8_t>& rgb, std::string& error);

}  // namespace polyorb
