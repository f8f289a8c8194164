// Draws the atlas picture: the unfolded icosahedron, each face in its own colour with a dark
// outline a few pixels inside its edges and its number at its centre. Outside the net each border
// face's colour runs on past its edge, so that mipmap levels averaged across a cut of the net show
// no dark seam.
#pragma once

#include <cstdint>
#include <vector>

namespace polyorb {

// Red-first pixels, rows packed and top row first. The template scales with the picture: lines,
// bleed and digits keep their size relative to the default 2048 x 1024 picture.
std::vector<uint8_t> drawAtlas(int width, int height);

}  // namespace polyorb
