// The outer size of the viewer's window, frame and title bar included, as the window system
// draws it.
#pragma once

// Sets width and height and returns true when the window system can tell; otherwise leaves
// them as they are and returns false. Needs the window's OpenGL context to be current.
bool queryOuterWindowSize(int& width, int& height);
