/*
 * Chooses how much of a tile pyramid a page can carry. A running size starts at the page without
 * tiles plus a fixed allowance; each level is read into a list of its own, priced with pageCostOf,
 * and joins the result whole or not at all.
 */
#include "page_tiles.h"

#include "option_table.h"
#include "tile_pyramid.h"

namespace polyorb {

// Base64 turns each started group of three bytes into four characters, so 4 bytes cost 8. Each
// sizeof counts a terminating zero, hence the 3 taken off; the 10 leaves room for the index.
std::uint64_t pageCostOf(std::size_t tileBytes) {
    return (tileBytes + 2) / 3 * 4 + sizeof pageTileOpen + 10 + sizeof pageTileMiddle +
           sizeof pageTileClose - 3;
}

bool readPageTiles(const std::string& path, std::uint64_t budget, std::uint64_t pageBytes,
                   PageTiles& tiles, std::string& error) {
    TilePyramidFile file;
    if (!file.open(path, error)) {
        return false;
    }
    tiles = PageTiles{file.info().format, 0, {}, {}};
    for (int d = 0; d < diamondCount; ++d) {
        for (const auto& [u, v] : {std::array<int, 2>{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
            tiles.corners.push_back(directionOf(d, u, v));
        }
    }
    std::uint64_t size = pageBytes + pageTilesFixedCost;
    std::vector<std::uint8_t> pixels;
    for (int level = 0; level <= file.info().maxZoom; ++level) {
        std::vector<std::vector<std::uint8_t>> levelTiles;
        std::uint64_t levelSize = 0;
        const int side = 1 << level;
        // A level that cannot fit is not read past the budget.
        for (int n = 0; n < diamondCount * side * side && size + levelSize <= budget; ++n) {
            std::vector<std::uint8_t> bytes;
            // With side 2, n = 6 is diamond 1, column 0, row 1: the order PageTiles promises.
            if (!file.readTile({level, n / (side * side), n % side, n / side % side}, pixels, error,
                               &bytes)) {
                return false;
            }
            levelSize += pageCostOf(bytes.size());
            levelTiles.push_back(std::move(bytes));
        }
        if (size + levelSize > budget) {
            if (level == 0) {
                // Reading stops at the tile that passes the budget, so the sum is a lower bound.
                error = "--max-bytes " + std::to_string(budget) +
                        " is smaller than the page with level 0 of " + printableText(path) +
                        " (at least " + std::to_string(size + levelSize) + " bytes)";
                return false;
            }
            break;
        }
        size += levelSize;
        tiles.levels = level + 1;
        for (auto& bytes : levelTiles) {
            tiles.tiles.push_back(std::move(bytes));
        }
    }
    return true;
}

}  // namespace polyorb
