// The viewer's shared state: plain globals, read and written only on the GLUT thread.
#pragma once

#include "polyorb/polyorb.h"

namespace polyorb {
class TiledGlobe;
}

extern int windowWidth;  // drawing area, pixels
extern int windowHeight;
extern bool leftButtonDown;
extern bool rightButtonDown;
extern float lastMouseX;  // pointer at the last mouse event, window pixels, y down
extern float lastMouseY;
extern float orbitPitch;          // degrees about the view's horizontal axis
extern float orbitYaw;            // degrees about the sphere's pole
extern float viewDistance;        // eye to sphere centre, model units
extern int renderMode;            // 0 filled with wireframe, 1 outlines, 2 points
extern unsigned int textureId;    // the atlas texture; 0 when it could not be made
extern int requestedSubdivision;  // 1 to 20, driven by SPACE
extern bool requestedSmooth;      // driven by S
extern Polyorb sphere;
extern polyorb::TiledGlobe* tiledGlobe;  // --tiles: the globe drawn instead of the mesh

// Sets the window size, mouse state, orbit, view distance and render mode to their start values
// and prints the statistics block of sphere.
void initAppState();
