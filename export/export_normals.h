// Normals every reader takes at any radius above 0. The mesh computes its normals in single
// precision with a fixed threshold, so at a small radius a flat triangle gets (0, 0, 0) and a
// smooth vertex near the centre an infinite one; the files need unit vectors.
#pragma once

#include <string>
#include <vector>

#include "polyorb/polyorb.h"

namespace polyorb {

// The mesh's normals where they are unit vectors, bit for bit. Elsewhere, computed in double from
// the same positions and rounded once: in the flat style the face normal of the vertex's
// triangle (its vertices counter-clockwise from outside), in the smooth style the direction from
// the centre. False, with what failed in error, when a position or texture coordinate is not
// finite or a triangle has no area even so (its corners rounded onto one line).
bool unitNormalsOf(const Polyorb& mesh, std::vector<float>& normals, std::string& error);

}  // namespace polyorb
