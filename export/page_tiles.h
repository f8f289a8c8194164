// The tile pyramid's levels a web page embeds: whole levels from level 0 down while the page stays
// within its byte budget, each tile's JPEG or PNG bytes as the file holds them, checked by the
// pyramid's reader (each decoded once) so that a page never carries a tile it could not show.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace polyorb {

struct PageTiles {
    std::string format;  // "jpg" or "png"
    int levels = 0;      // levels 0 .. levels - 1
    // Level by level, diamond by diamond, each diamond's rows top first, left to right.
    std::vector<std::vector<std::uint8_t>> tiles;
    // The unit sphere directions of diamond d's corners (u, v) = (0, 0), (1, 0), (0, 1), (1, 1)
    // at 4 d .. 4 d + 3: the page maps its points to the sphere from them as the tiling does.
    std::vector<std::array<double, 3>> corners;
};

// Each tile is an element of its own, so that the browser's parser, reading the page, stops
// between tiles for the frames that are due, and the page reads only the tile it decodes:
// pageTileOpen, the tile's index, pageTileMiddle, its base64, pageTileClose, with nothing between
// two tiles (a line break would be a text node each), all in <template id="globe-tiles">.
constexpr char pageTileOpen[] = "<script type=\"application/octet-stream\" id=\"globe-tile-";
constexpr char pageTileMiddle[] = "\">";
constexpr char pageTileClose[] = "</script>";
// What a tile adds to the page: its element, the index up to ten digits.
std::uint64_t pageCostOf(std::size_t tileBytes);
// What the tiles' facts add besides their tiles, at most.
constexpr std::uint64_t pageTilesFixedCost = 4096;

// The levels of the pyramid at path that fit a page of at most budget bytes, the page without
// them being pageBytes. False with a one-line reason naming the file when it cannot be read, a
// tile cannot be shown, or not even level 0 fits.
bool readPageTiles(const std::string& path, std::uint64_t budget, std::uint64_t pageBytes,
                   PageTiles& tiles, std::string& error);

}  // namespace polyorb
