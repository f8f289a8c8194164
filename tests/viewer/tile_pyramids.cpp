#include "tile_pyramids.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "png_encoder.h"
#include "tile_source.h"

namespace tiletest {

bool writePyramid(const std::string& path, int deepestLevel, const TexelColour& colour) {
    std::remove(path.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    const std::string schema =
        "CREATE TABLE metadata(name TEXT, value TEXT);"
        "CREATE TABLE tiles(zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, "
        "tile_data BLOB);"
        "INSERT INTO metadata VALUES('maxzoom', '" +
        std::to_string(deepestLevel) + "'); BEGIN;";
    bool ok = sqlite3_exec(db, schema.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO tiles VALUES(?, ?, ?, ?)", -1, &insert,
                                  nullptr) == SQLITE_OK;
    std::vector<uint8_t> rgb(256 * 256 * 3);
    for (int level = 0; ok && level <= deepestLevel; ++level) {
        const int n = 1 << level;
        const double steps = 240.0 * n;
        for (int d = 0; d < 10; ++d) {
            for (int y = 0; y < n; ++y) {
                for (int x = 0; x < n; ++x) {
                    for (int l = 0; l < 256; ++l) {
                        for (int k = 0; k < 256; ++k) {
                            const int i = 240 * x - 8 + k;
                            const int j = 240 * y - 8 + l;
                            const polyorb::Rgb c = colour(
                                level, d, i, j, polyorb::tileSurfacePoint(d, i / steps, j / steps));
                            uint8_t* texel = &rgb[(static_cast<std::size_t>(l) * 256 + k) * 3];
                            texel[0] = c.r;
                            texel[1] = c.g;
                            texel[2] = c.b;
                        }
                    }
                    const std::vector<uint8_t> png = polyorb::encodePng(256, 256, 3, rgb);
                    sqlite3_bind_int(insert, 1, level);
                    sqlite3_bind_int(insert, 2, d * n + x);
                    sqlite3_bind_int(insert, 3, y);
                    sqlite3_bind_blob(insert, 4, png.data(), static_cast<int>(png.size()),
                                      SQLITE_TRANSIENT);
                    ok = ok && sqlite3_step(insert) == SQLITE_DONE;
                    sqlite3_reset(insert);
                }
            }
        }
    }
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

polyorb::Rgb smoothColour(const std::array<double, 3>& d) {
    const auto band = [](double t) { return static_cast<uint8_t>(std::lround(140 + 90 * t)); };
    return {band(std::sin(25 * d[0] + 2 * d[2])), band(std::sin(21 * d[1] - 3 * d[0])),
            band(std::cos(23 * d[2] + d[1]))};
}

}  // namespace tiletest
