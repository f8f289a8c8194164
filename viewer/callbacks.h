// GLUT callbacks: each turns one event into state. Only onDisplay draws.
#pragma once

void onDisplay();
void onTimer(int value);
void onReshape(int width, int height);
void onKeyboard(unsigned char key, int x, int y);
void onMouseButton(int button, int state, int x, int y);
void onMouseMotion(int x, int y);
