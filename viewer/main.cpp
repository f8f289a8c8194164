#include <GL/freeglut.h>

#include "app_state.h"
#include "callbacks.h"
#include "fixed_gl_state.h"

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
    glutMainLoop();
    return 0;
}
