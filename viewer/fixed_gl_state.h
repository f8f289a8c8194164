#pragma once

namespace polyorb {

// The OpenGL state that holds for the whole run: depth, lighting, texturing, culling, blending
// and light 0, a directional light from the viewer's side.
void setFixedGlState();

}  // namespace polyorb
