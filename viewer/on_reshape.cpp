#include <GL/glu.h>

#include <algorithm>
#include <iostream>

#include "app_state.h"
#include "callbacks.h"
#include "outer_window_size.h"

using polyorb::queryOuterWindowSize;

void onReshape(int width, int height) {
    windowWidth = width;
    windowHeight = height;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A window shrunk to no height must not divide by zero.
    const float aspect =
        static_cast<float>(windowWidth) / static_cast<float>(std::max(windowHeight, 1));
    gluPerspective(45.0, static_cast<double>(aspect), 1.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    std::cout << "window resized: " << width << " x " << height << std::endl;
    // Where the window system cannot tell, the drawing area stands in.
    int outerWidth = width;
    int outerHeight = height;
    queryOuterWindowSize(outerWidth, outerHeight);
    std::cout << "window size: " << outerWidth << "x" << outerHeight << std::endl;
}
