#include <GL/freeglut.h>

#include <iostream>
#include <string>

#include "app_state.h"
#include "callbacks.h"
#include "fixed_gl_state.h"
#include "load_texture.h"

using polyorb::setFixedGlState;

int main(int argc, char** argv) {
    initAppState();
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH | GLUT_STENCIL);
    glutInitWindowSize(windowWidth, windowHeight);
    glutInitWindowPosition(100, 100);
    glutCreateWindow(argv[0]);
    glutDisplayFunc(onDisplay);
    glutTimerFunc(33, onTimer, 33);
    glutReshapeFunc(onReshape);
    glutKeyboardFunc(onKeyboard);
    glutMouseFunc(onMouseButton);
    glutMotionFunc(onMouseMotion);
    setFixedGlState();
    std::string failure;
    textureId = loadTexture(&failure);
    // The sphere is still drawn, untextured; say why once, away from the statistics on stdout.
    if (textureId == 0) {
        std::cerr << "polyorb: no texture from icosahedron_template3b.bmp: " << failure
                  << std::endl;
    }
    glutMainLoop();
    return 0;
}
