// Tiles read and decoded off the drawing thread: a few workers take the most wanted tile of the
// latest request list, and leave its pixels in a short queue the drawing thread empties a few a
// frame. Each frame's list replaces the last one, so tiles no longer in view are never read.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tile_pyramid.h"

namespace polyorb {

// Tiles in a set or map: by level, diamond, column, row.
struct TileOrder {
    bool operator()(const TileId& a, const TileId& b) const {
        return a.level != b.level       ? a.level < b.level
               : a.diamond != b.diamond ? a.diamond < b.diamond
               : a.x != b.x             ? a.x < b.x
                                        : a.y < b.y;
    }
};

inline bool sameTile(const TileId& a, const TileId& b) {
    return a.level == b.level && a.diamond == b.diamond && a.x == b.x && a.y == b.y;
}

struct DecodedTile {
    TileId key;
    std::vector<uint8_t> rgb;  // 256 x 256 x 3, top row first; empty when it could not be read
    std::string failure;
};

// Reads and decodes one tile; each worker owns one (a database connection is one thread's).
using TileReadFunction = std::function<void(DecodedTile& tile)>;

class TileLoader {
  public:
    // Starts workerCount workers, each with a reader from makeReader. At most queueLimit decoded
    // tiles wait for the drawing thread, which bounds the memory whatever the user does.
    TileLoader(const std::function<TileReadFunction()>& makeReader, int workerCount,
               std::size_t queueLimit);
    ~TileLoader();
    TileLoader(const TileLoader&) = delete;
    TileLoader& operator=(const TileLoader&) = delete;

    // The tiles wanted now, most wanted first; replaces the previous list. Tiles being read or
    // waiting in the queue are left out.
    void want(const std::vector<TileId>& wanted);
    // Moves up to count decoded tiles into out; never waits.
    void take(std::size_t count, std::vector<DecodedTile>& out);

  private:
    void work(TileReadFunction read);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<TileId> wanted_;
    std::set<TileId, TileOrder> busy_;  // being read or decoded, or waiting in done_
    std::deque<DecodedTile> done_;
    std::size_t queueLimit_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace polyorb
