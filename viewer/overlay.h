// The text drawn over the sphere: the mesh's parameters and counts, and two lines naming the keys
// and the mouse drags.
#pragma once

// Draws the eight lines in window pixels, and in the tiles mode two more under the top block:
// the deepest tile level drawn and the textures resident. Leaves both matrix stacks, the current
// colour and the lighting, texturing and depth-test enables as it found them; expects GL_MODELVIEW
// current.
void drawInfoOverlay();

// Draws text with its first raster position at window pixel (x, y), lighting, texturing and
// depth testing off for the time being.
void drawTextLine(const char* text, int x, int y, const float colour[4], void* font);
