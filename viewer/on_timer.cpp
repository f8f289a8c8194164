#include <GL/freeglut.h>

#include "callbacks.h"

// GLUT timers fire once, so each tick arms the next with the same interval.
void onTimer(int value) {
    glutTimerFunc(static_cast<unsigned int>(value), onTimer, value);
    glutPostRedisplay();
}
