// A hidden GLUT window of the test process on its private X server, for tests that call OpenGL
// directly. GLUT can be initialised only once, so a process opens one, from a global test
// environment.
#pragma once

namespace gui {

// Starts the shared X server (without a window manager), initialises GLUT with displayMode and
// makes the window of width by height current; false when there is no X server.
bool openHiddenGlutWindow(const char* title, unsigned int displayMode, int width, int height);

}  // namespace gui
