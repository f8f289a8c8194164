/*
 * Defines the viewer's shared globals and builds the sphere before main runs. initAppState gives
 * the rest their start values, and has to run before the window is created, because the window's
 * size is read from here.
 */
#include "app_state.h"

int windowWidth;
int windowHeight;
bool leftButtonDown;
bool rightButtonDown;
float lastMouseX;
float lastMouseY;
float orbitPitch;
float orbitYaw;
float viewDistance;
int renderMode;
unsigned int textureId = 0;
// Constant-initialised, so they hold their values when sphere is built during static start-up.
int requestedSubdivision = 3;
bool requestedSmooth = false;
Polyorb sphere(1.0f, requestedSubdivision, requestedSmooth);
polyorb::TiledGlobe* tiledGlobe = nullptr;

void initAppState() {
    windowWidth = 500;
    windowHeight = 500;
    leftButtonDown = false;
    rightButtonDown = false;
    lastMouseX = 0.0f;
    lastMouseY = 0.0f;
    orbitYaw = 0.0f;
    orbitPitch = 0.0f;
    viewDistance = 3.0f;
    renderMode = 0;
    sphere.printStats();
}
