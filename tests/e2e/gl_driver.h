// Mesa's software OpenGL driver under LeakSanitizer. The driver keeps memory until the process
// ends, and GLUT's exit handler closes the display, which unloads the driver before the leak
// check runs: its blocks are then reported as leaks from an unknown module, which no
// suppression can name. Keeping the driver loaded lets the suppressions file name it.
#pragma once

#include <string>

// Whether this test was built with AddressSanitizer, and so the viewer beside it.
bool builtWithAddressSanitizer();

// Marks the OpenGL driver libraries this process has loaded (it must have made a context
// first) never to be unloaded, and returns their paths separated by spaces.
std::string keepGlDriverLoaded();

// The dynamic AddressSanitizer runtime this process uses, or "" when it is linked in: a
// preloaded library must come after it.
std::string addressSanitizerRuntime();
