// The outer size of the viewer's window, frame and title bar included, as the window system
// draws it.
#pragma once

namespace polyorb {

// Sets width and height when the window system can tell; otherwise leaves them as they are.
// Needs the window's OpenGL context to be current.
void queryOuterWindowSize(int& width, int& height);

}  // namespace polyorb
