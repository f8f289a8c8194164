// The pyramid's SQLite file: its tables written by a builder, and read back with every value of a
// file from outside checked before it is used.
#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "load_picture.h"
#include "option_table.h"
#include "tile_pyramid.h"

namespace polyorb {

namespace {

// Metadata beyond these is no pyramid's: a file that holds more is refused.
constexpr int maxMetadataRows = 256;
constexpr int maxMetadataValue = 4096;
// 16,777,216 pixels, the most that open accepts for the recorded width or height.
constexpr int64_t maxSourceSide = int64_t{1} << 24;

// Takes plain decimal digits only: a sign, a space or an empty text is refused, while leading
// zeros pass. Eighteen digits stay below 10^18, so the sum cannot overflow int64_t before the
// range is checked. On false, value may hold a part of the number, so callers must not use it.
bool wholeNumber(const std::string& text, int64_t low, int64_t high, int64_t& value) {
    if (text.empty() || text.size() > 18) {
        return false;
    }
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    return value >= low && value <= high;
}

// SQLite's own text for the connection's last failure, or for a failed open.
std::string sqliteReason(sqlite3* db, int code) {
    // SQLite leaves no handle when it cannot allocate one; only the code can then be put into
    // words.
    return db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
}

}  // namespace

// Also closes what a failed open left behind, since open returns on an error without closing db_.
TilePyramidFile::~TilePyramidFile() {
    if (db_ != nullptr) {
        sqlite3_close(db_);
    }
}

// Checks from the outside in: the header, the connection, the metadata, then the tiles table.
// info_ is filled only after the tiling, the numbers and the format have passed, and readBlob
// relies on its maxZoom. Call it once on a fresh object, as db_ is taken to be null.
bool TilePyramidFile::open(const std::string& path, std::string& error) {
    path_ = path;
    const std::string refusal = "cannot read " + printableText(path) + ": ";
    // The file's first bytes before SQLite is given it: a picture or a pipe is told apart at once.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = refusal + std::strerror(errno);
        return false;
    }
    char magic[16] = {};
    const size_t got = std::fread(magic, 1, sizeof magic, file);
    std::fclose(file);
    // The sixteenth byte compared is the literal's closing zero, which is part of SQLite's header
    // too. A file shorter than 16 bytes fails on the count.
    if (got != sizeof magic || std::memcmp(magic, "SQLite format 3", 16) != 0) {
        error = refusal + "not a tile pyramid (no SQLite database)";
        return false;
    }
    // The full mutex lets several threads call readBlob on this one connection.
    const int code =
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (code != SQLITE_OK) {
        error = refusal + sqliteReason(db_, code);
        return false;
    }
    // A file from outside: its schema may hold no code to run, and it is never written.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // Caps each string, blob and row at 4 MiB, so an oversized value ends in an SQLite error
    // instead of a large allocation. These settings belong to the connection and have to stand
    // before the first query.
    sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, static_cast<int>(maxTileBytes));
    sqlite3_stmt* query = nullptr;
    // SQLite reads the schema only now, so a missing table or a damaged file behind a good header
    // shows up here and not at the open.
    if (sqlite3_prepare_v2(db_, "SELECT name, value FROM metadata", -1, &query, nullptr) !=
        SQLITE_OK) {
        error = refusal + "not a tile pyramid (" + sqlite3_errmsg(db_) + ")";
        return false;
    }
    std::map<std::string, std::string> values;
    int rows = 0;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(query)) == SQLITE_ROW) {
        const unsigned char* name = sqlite3_column_text(query, 0);
        const unsigned char* value = sqlite3_column_text(query, 1);
        // The text is fetched before its size is asked, so the size is that of the UTF-8 text. The
        // 257th row is refused, and so is a NULL in either column.
        if (++rows > maxMetadataRows || name == nullptr || value == nullptr ||
            sqlite3_column_bytes(query, 1) > maxMetadataValue) {
            sqlite3_finalize(query);
            error = refusal + "its metadata is not a tile pyramid's (too many or too long rows)";
            return false;
        }
        // Copied at once, because the next step or the finalize makes both pointers invalid. When
        // a name comes twice the later row wins.
        values[reinterpret_cast<const char*>(name)] = reinterpret_cast<const char*>(value);
    }
    sqlite3_finalize(query);
    // The loop also ends on an error; without this check, metadata cut short would pass for
    // complete.
    if (step != SQLITE_DONE) {
        error = refusal + sqlite3_errmsg(db_);
        return false;
    }
    // A missing entry reads as empty, which the tiling, the numbers and the format all refuse. The
    // name, source and generator may be missing and stay empty.
    const auto text = [&](const char* name) {
        const auto found = values.find(name);
        return found == values.end() ? std::string() : found->second;
    };
    if (text("tiling") != tilingName) {
        error = refusal + "not a tile pyramid of the icosahedron (its metadata's tiling is \"" +
                printableText(text("tiling")) + "\", not \"" + tilingName + "\")";
        return false;
    }
    struct Bound {
        const char* name;
        int64_t low;
        int64_t high;
    };
    // Where low equals high the file must hold exactly that value: tile_step passes only as 240,
    // while maxzoom may be 0 to 16.
    const Bound bounds[] = {{"tile_size", tileSize, tileSize},   {"tile_step", tileStep, tileStep},
                            {"border", tileBorder, tileBorder},  {"minzoom", 0, 0},
                            {"maxzoom", 0, deepestLevelAllowed}, {"width", 1, maxSourceSide},
                            {"height", 1, maxSourceSide}};
    std::map<std::string, int64_t> numbers;
    for (const Bound& bound : bounds) {
        int64_t value = 0;
        if (!wholeNumber(text(bound.name), bound.low, bound.high, value)) {
            error = refusal + "its metadata's " + bound.name + " is \"" +
                    printableText(text(bound.name)) + "\", not a whole number from " +
                    std::to_string(bound.low) + " to " + std::to_string(bound.high);
            return false;
        }
        numbers[bound.name] = value;
    }
    info_.format = text("format");
    if (info_.format != "jpg" && info_.format != "png") {
        error = refusal + "its metadata's format is \"" + printableText(info_.format) +
                "\", not jpg or png";
        return false;
    }
    info_.name = text("name");
    info_.source = text("source");
    info_.generator = text("generator");
    info_.maxZoom = static_cast<int>(numbers["maxzoom"]);
    info_.sourceWidth = numbers["width"];
    info_.sourceHeight = numbers["height"];
    // Preparing is enough to prove that the table and its column exist; the statement is never
    // stepped, so no tile is read.
    if (sqlite3_prepare_v2(db_, "SELECT tile_data FROM tiles LIMIT 0", -1, &query, nullptr) !=
        SQLITE_OK) {
        error = refusal + "not a tile pyramid (" + sqlite3_errmsg(db_) + ")";
        return false;
    }
    sqlite3_finalize(query);
    return true;
}

// Prepares its own statement on each call, so concurrent reads share no bindings. bytes is changed
// only on success. The refusal names the tile by its key: level 2, diamond 3, x 1, y 2 is tile
// 2/13/2, as 3 * 4 + 1 = 13.
bool TilePyramidFile::readBlob(const TileId& tile, std::vector<uint8_t>& bytes,
                               std::string& error) const {
    const TileKey key = keyOf(tile);
    const std::string refusal =
        "cannot read " + printableText(path_) + ": tile " + std::to_string(key.zoomLevel) + "/" +
        std::to_string(key.tileColumn) + "/" + std::to_string(key.tileRow) + ": ";
    TileId checked{};
    // The key is turned back into a tile only for the range check; checked itself is not used
    // further.
    if (db_ == nullptr || !tileOf(key, info_.maxZoom, checked)) {
        error =
            refusal + "no such tile in a pyramid down to level " + std::to_string(info_.maxZoom);
        return false;
    }
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(db_,
                           "SELECT tile_data FROM tiles WHERE zoom_level = ? AND tile_column = ? "
                           "AND tile_row = ?",
                           -1, &query, nullptr) != SQLITE_OK) {
        error = refusal + sqlite3_errmsg(db_);
        return false;
    }
    sqlite3_bind_int(query, 1, key.zoomLevel);
    sqlite3_bind_int64(query, 2, key.tileColumn);
    sqlite3_bind_int64(query, 3, key.tileRow);
    const int step = sqlite3_step(query);
    bool found = false;
    if (step == SQLITE_ROW) {
        const int size = sqlite3_column_bytes(query, 0);
        const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(query, 0));
        // SQLite returns a null pointer for a blob of no length as well as for NULL.
        if (size <= 0 || data == nullptr) {
            error = refusal + "it is empty";
        } else if (static_cast<size_t>(size) > maxTileBytes) {
            error = refusal + "it is larger than a tile can be";
        } else {
            // The data belongs to the statement, so it is copied before the finalize below.
            bytes.assign(data, data + size);
            found = true;
        }
    } else {
        // No row at all means the tile is missing; anything else is an SQLite error, whose text is
        // taken before the finalize.
        error = refusal + (step == SQLITE_DONE ? "missing" : sqlite3_errmsg(db_));
    }
    sqlite3_finalize(query);
    return found;
}

// Works on local buffers and moves them out at the end, so on false neither rgb nor blob has
// changed.
bool TilePyramidFile::readTile(const TileId& tile, std::vector<uint8_t>& rgb, std::string& error,
                               std::vector<uint8_t>* blob) const {
    std::vector<uint8_t> bytes;
    if (!readBlob(tile, bytes, error)) {
        return false;
    }
    LoadedPicture picture;
    std::string reason;
    const TileKey key = keyOf(tile);
    const std::string refusal =
        "cannot read " + printableText(path_) + ": tile " + std::to_string(key.zoomLevel) + "/" +
        std::to_string(key.tileColumn) + "/" + std::to_string(key.tileRow) + ": ";
    if (!decodePictureBytes(bytes, path_, picture, reason)) {
        error = refusal + reason;
        return false;
    }
    // Readers such as atlasFromPyramid index the pixels as 256 x 256 x 3 with no check of their
    // own, so a tile of another size has to stop here.
    if (picture.width != tileSize || picture.height != tileSize) {
        error = refusal + "a " + std::to_string(picture.width) + "x" +
                std::to_string(picture.height) + " picture, not 256x256";
        return false;
    }
    rgb = std::move(picture.rgb);
    if (blob != nullptr) {
        *blob = std::move(bytes);
    }
    return true;
}

// The statement goes first, because sqlite3_close refuses a connection that still has one. After a
// finish that succeeded both pointers are null and nothing is left to do.
TilePyramidWriter::~TilePyramidWriter() {
    if (insert_ != nullptr) {
        sqlite3_finalize(insert_);
    }
    if (db_ != nullptr) {
        sqlite3_close(db_);
    }
}

// Runs the statements of sql in turn and stops at the first that fails. SQLite allocates the
// message, so it is copied into error before it is freed.
bool TilePyramidWriter::run(const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        error = "cannot write " + printableText(path_) + ": " +
                (message != nullptr ? message : sqlite3_errmsg(db_));
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool TilePyramidWriter::create(const std::string& path, const PyramidInfo& info,
                               std::string& error) {
    path_ = path;
    const int code = sqlite3_open_v2(
        path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
        nullptr);
    if (code != SQLITE_OK) {
        error = "cannot write " + printableText(path) + ": " + sqliteReason(db_, code);
        return false;
    }
    // The file is a temporary until it is placed whole: no journal beside it, no waits to sync.
    if (!run("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA locking_mode = "
             "EXCLUSIVE; BEGIN; "
             "CREATE TABLE metadata (name TEXT, value TEXT); "
             "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, "
             "tile_data BLOB);",
             error)) {
        return false;
    }
    // These are the entries open checks, written from the same constants, so a change to one of
    // them makes open refuse the files written before it.
    const std::pair<const char*, std::string> rows[] = {
        {"name", info.name},
        {"format", info.format},
        {"tiling", tilingName},
        {"tile_size", std::to_string(tileSize)},
        {"tile_step", std::to_string(tileStep)},
        {"border", std::to_string(tileBorder)},
        {"minzoom", "0"},
        {"maxzoom", std::to_string(info.maxZoom)},
        {"source", info.source},
        {"width", std::to_string(info.sourceWidth)},
        {"height", std::to_string(info.sourceHeight)},
        {"generator", info.generator}};
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db_, "INSERT INTO metadata VALUES (?, ?)", -1, &insert, nullptr) !=
        SQLITE_OK) {
        error = "cannot write " + printableText(path) + ": " + sqlite3_errmsg(db_);
        return false;
    }
    for (const auto& row : rows) {
        // The names are literals that outlive the statement, so SQLite need not copy them; the
        // values are copied.
        sqlite3_bind_text(insert, 1, row.first, -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, row.second.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE) {
            error = "cannot write " + printableText(path) + ": " + sqlite3_errmsg(db_);
            sqlite3_finalize(insert);
            return false;
        }
        // A statement has to be reset before it can be bound again for the next row.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    if (sqlite3_prepare_v2(db_, "INSERT INTO tiles VALUES (?, ?, ?, ?)", -1, &insert_, nullptr) !=
        SQLITE_OK) {
        error = "cannot write " + printableText(path) + ": " + sqlite3_errmsg(db_);
        return false;
    }
    return true;
}

// Needs a create that succeeded and no finish yet, as both rest on insert_. All threads share that
// one statement, so the lock is held from the first binding until the bindings are cleared;
// otherwise two tiles could mix in one row.
bool TilePyramidWriter::addTile(const TileId& tile, const std::vector<uint8_t>& bytes,
                                std::string& error) {
    const TileKey key = keyOf(tile);
    const std::lock_guard<std::mutex> lock(*inserting_);
    sqlite3_bind_int(insert_, 1, key.zoomLevel);
    sqlite3_bind_int64(insert_, 2, key.tileColumn);
    sqlite3_bind_int64(insert_, 3, key.tileRow);
    // Not copied: the caller's bytes stay alive through the step, and the bindings are cleared
    // before returning.
    sqlite3_bind_blob(insert_, 4, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
    const bool done = sqlite3_step(insert_) == SQLITE_DONE;
    // Read before the reset and under the lock, since the message is the connection's last and
    // another thread's insert could replace it.
    if (!done) {
        error = "cannot write " + printableText(path_) + ": " + sqlite3_errmsg(db_);
    }
    sqlite3_reset(insert_);
    sqlite3_clear_bindings(insert_);
    return done;
}

// Takes no lock, so every thread must be done with addTile first. The insert statement is
// finalized at the start because an open one would keep the connection from closing. The unique
// index is also what finds a tile added twice: its creation fails, and COMMIT is then not reached.
bool TilePyramidWriter::finish(std::string& error) {
    sqlite3_finalize(insert_);
    insert_ = nullptr;
    // The index once every tile is in: one sort instead of a tree grown tile by tile.
    if (!run("CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row); "
             "COMMIT;",
             error)) {
        return false;
    }
    // db_ is cleared whatever the result, so the destructor does not close it again; the reason
    // therefore comes from the code and not from the connection.
    const int code = sqlite3_close(db_);
    db_ = nullptr;
    if (code != SQLITE_OK) {
        error = "cannot write " + printableText(path_) + ": " + sqlite3_errstr(code);
        return false;
    }
    return true;
}

}  // namespace polyorb
