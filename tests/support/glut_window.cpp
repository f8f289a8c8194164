#include "glut_window.h"

#include <GL/freeglut.h>

#include <string>

#include "x_server.h"

namespace gui {

bool openHiddenGlutWindow(const char* title, unsigned int displayMode, int width, int height) {
    if (sharedXServer(false) == nullptr) {
        return false;
    }
    std::string name = title;
    int argc = 1;
    char* argv[] = {name.data(), nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(displayMode);
    glutInitWindowSize(width, height);
    glutCreateWindow(title);
    // Events are never dispatched to the tests; GLUT only insists on a display callback.
    glutDisplayFunc([] {});
    glutHideWindow();
    glutMainLoopEvent();
    return true;
}

}  // namespace gui
