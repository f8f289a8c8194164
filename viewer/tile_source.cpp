// TEMPORARY until the tiles library lands: geometry and reading written here only to develop
// against; replaced by the library's calls.
#include "tile_source.h"

#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "load_picture.h"
#include "picture_limits.h"
#include "polyorb/icosahedron_net.h"

namespace polyorb {

namespace {

int readDelayMilliseconds() {
    // A static local is initialised on the first call only, and C++ makes other threads wait for
    // that, so loading threads can share it. Later changes to the environment have no effect. Text
    // that is no number gives 0, and the reader sleeps only for values above 0.
    static const int delay = [] {
        const char* text = std::getenv("POLYORB_TILE_READ_DELAY_MS");
        return text == nullptr ? 0 : std::atoi(text);
    }();
    return delay;
}

}  // namespace

// Places (u, v) in the flat atlas net in pixels, finds the net triangle it falls in, and carries
// its barycentric weights over to that triangle's corners in space. For diamond 7 at (0.5, 0.5), c
// is 2 and the top corner is (1116, 322), which gives the pixel (1116, 644) on face 10.
Vec3 tileSurfacePoint(int diamond, double u, double v) {
    const int c = diamond % 5;
    const bool south = diamond >= 5;
    const double h = 186, r1 = 322, r2 = 644, r3 = 966;
    double top[2], right[2], left[2];
    if (!south) {
        top[0] = (2 * c + 1) * h, top[1] = 0;
        left[0] = 2 * c * h, left[1] = r1;
        right[0] = (2 * c + 2) * h, right[1] = r1;
    } else {
        top[0] = (2 * c + 2) * h, top[1] = r1;
        left[0] = (2 * c + 1) * h, left[1] = r2;
        right[0] = (2 * c + 3) * h, right[1] = r2;
    }
    (void)r3;
    const double ax = top[0] + u * (right[0] - top[0]) + v * (left[0] - top[0]);
    const double ay = top[1] + u * (right[1] - top[1]) + v * (left[1] - top[1]);
    // Each column c owns four consecutive faces, two for its northern diamond and then two for its
    // southern. The diagonal u + v = 1 itself counts to the upper face.
    const int face = 4 * c + (south ? 2 : 0) + (u + v > 1 ? 1 : 0);
    const NetFace& f = atlasNet()[face];
    double p[3][2];
    for (int i = 0; i < 3; ++i) {
        p[i][0] = f.texCoords[i][0] * 2048.0;
        p[i][1] = f.texCoords[i][1] * 1024.0;
    }
    // Cramer's rule for the weights of corners 1 and 2; corner 0 takes the rest, so that the three
    // sum to 1.
    const double det =
        (p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[2][0] - p[0][0]) * (p[1][1] - p[0][1]);
    const double b1 =
        ((ax - p[0][0]) * (p[2][1] - p[0][1]) - (p[2][0] - p[0][0]) * (ay - p[0][1])) / det;
    const double b2 =
        ((p[1][0] - p[0][0]) * (ay - p[0][1]) - (ax - p[0][0]) * (p[1][1] - p[0][1])) / det;
    const double b0 = 1 - b1 - b2;
    Vec3 d{};
    for (int k = 0; k < 3; ++k) {
        d[k] = b0 * f.corners[0][k] + b1 * f.corners[1][k] + b2 * f.corners[2][k];
    }
    // The weighted sum lies on the flat face, inside the sphere; dividing by its length pushes it
    // out to radius 1.
    const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    return {d[0] / l, d[1] / l, d[2] / l};
}

bool openTileSource(const std::string& path, TileSourceInfo& info, std::string& failure) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        failure = "cannot open " + path;
        // SQLite can hand back a handle even when opening fails, so it is closed here too.
        sqlite3_close(db);
        return false;
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM metadata WHERE name='maxzoom'", -1, &st, nullptr);
    if (st == nullptr || sqlite3_step(st) != SQLITE_ROW) {
        failure = path + " has no maxzoom";
        sqlite3_finalize(st);
        sqlite3_close(db);
        return false;
    }
    // The text belongs to the statement, so it must be converted before the finalize.
    info.deepestLevel = std::atoi(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return true;
}

TileReadFunction makeTileReader(const std::string& path) {
    std::shared_ptr<sqlite3> db;
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    // Copies of the returned function share this one connection, closed with the last of them. It
    // was opened without SQLite's mutex, so copies must not run on two threads at once.
    db.reset(raw, sqlite3_close);
    return [db, path](DecodedTile& tile) {
        if (readDelayMilliseconds() > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(readDelayMilliseconds()));
        }
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(
            db.get(),
            "SELECT tile_data FROM tiles WHERE zoom_level=? AND tile_column=? AND tile_row=?", -1,
            &st, nullptr);
        sqlite3_bind_int(st, 1, tile.key.level);
        // Diamonds lie side by side in the tile columns, each 2^level wide: diamond 3 at level 2
        // with x = 1 is column 13.
        sqlite3_bind_int(st, 2, tile.key.diamond * (1 << tile.key.level) + tile.key.x);
        sqlite3_bind_int(st, 3, tile.key.y);
        if (sqlite3_step(st) != SQLITE_ROW) {
            tile.failure = path + ": tile missing";
            sqlite3_finalize(st);
            return;
        }
        const void* blob = sqlite3_column_blob(st, 0);
        const int bytes = sqlite3_column_bytes(st, 0);
        // The stream reads straight from SQLite's memory, which lasts only until the statement is
        // finalized, so decoding and fclose come first.
        std::FILE* file = fmemopen(const_cast<void*>(blob), static_cast<size_t>(bytes), "rb");
        LoadedPicture picture;
        const auto* b = static_cast<const uint8_t*>(blob);
        const bool ok = pictureFormatOf(b, static_cast<size_t>(bytes)) == PictureFormat::png
                            ? decodePng(file, bytes, picture, tile.failure)
                            : decodeJpeg(file, bytes, 256, 256, picture, tile.failure);
        std::fclose(file);
        sqlite3_finalize(st);
        if (ok && picture.width == 256 && picture.height == 256) {
            tile.rgb = std::move(picture.rgb);
        }
    };
}

}  // namespace polyorb
