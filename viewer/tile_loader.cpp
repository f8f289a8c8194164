/*
 * Worker threads and the drawing thread meet in three containers under one mutex. A tile moves
 * from wanted_ to busy_ when a worker picks it, enters done_ once read, and leaves both when take
 * hands it over.
 */
#include "tile_loader.h"

namespace polyorb {

TileLoader::TileLoader(const std::function<TileReadFunction()>& makeReader, int workerCount,
                       std::size_t queueLimit)
    : queueLimit_(queueLimit) {
    for (int i = 0; i < workerCount; ++i) {
        workers_.emplace_back(&TileLoader::work, this, makeReader());
    }
}

TileLoader::~TileLoader() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock, so a worker between testing the condition and going to sleep cannot
        // miss the wake-up.
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) {
        // A worker in the middle of a read finishes it first; tiles still wanted are dropped.
        worker.join();
    }
}

void TileLoader::want(const std::vector<TileId>& wanted) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        wanted_.clear();
        for (const TileId& key : wanted) {
            if (busy_.count(key) == 0) {
                wanted_.push_back(key);
            }
        }
    }
    wake_.notify_all();
}

void TileLoader::take(std::size_t count, std::vector<DecodedTile>& out) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        while (count > 0 && !done_.empty()) {
            // Until this erase, want leaves the tile out of its list, so it is not read twice.
            busy_.erase(done_.front().key);
            out.push_back(std::move(done_.front()));
            done_.pop_front();
            --count;
        }
    }
    // Room in the queue again.
    wake_.notify_all();
}

void TileLoader::work(TileReadFunction read) {
    for (;;) {
        DecodedTile tile;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // A tile in hand counts against the queue, so decoded pixels never pile up.
            wake_.wait(lock, [&] {
                return stopping_ || (!wanted_.empty() && busy_.size() < queueLimit_);
            });
            if (stopping_) {
                return;
            }
            tile.key = wanted_.front();
            wanted_.pop_front();
            busy_.insert(tile.key);
        }
        // Read without the lock, so want and take are not held up by decoding.
        read(tile);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_.push_back(std::move(tile));
        }
    }
}

}  // namespace polyorb
