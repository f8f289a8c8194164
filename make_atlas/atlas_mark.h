// How make_atlas knows its own output again: a file at OUTPUT is replaced without --force only
// when its bytes show that make_atlas wrote it, since "make_atlas photo.jpg" is --from forgotten,
// not a wish to lose the photo. A copy of an atlas carries the mark too, and is an atlas.
//
// - PNG: a tEXt chunk "Software" before the pixels whose text starts "Polyorb make_atlas ".
// - JPEG: a COM marker before the frame whose text starts the same way.
// - BMP has no place for a text. Its mark is the resolution, 2834 x 2836 pixels per metre (72 dpi
//   give or take a rounding, a pair no other writer gives), in exactly the header make_atlas
//   writes: 54 bytes, 24 bits, uncompressed, bottom-up rows, no palette, the sizes it states the
//   file's own.
// - A tile pyramid (.orbtiles): a database the tiles reader takes whose metadata's generator
//   starts with the same text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "file_kind.h"

namespace polyorb {

// The mark's text, with the version: "Polyorb make_atlas 0.2.0".
std::string atlasMark();

// Marks a BMP file that encodeBmp24 made.
void markAtlasBmp(std::vector<std::uint8_t>& file);

// True when the file at path, of the kind its first bytes tell, carries the mark. Only the file's
// first 64 KiB are read.
bool carriesAtlasMark(const std::string& path, FileKind kind);

}  // namespace polyorb
