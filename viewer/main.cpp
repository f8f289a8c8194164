#include <GL/freeglut.h>
#include <polyorb/version.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "app_state.h"
#include "callbacks.h"
#include "fixed_gl_state.h"
#include "load_texture.h"
#include "viewer_options.h"

using polyorb::setFixedGlState;

namespace {

// Answers --help, --version and wrong calls before GLUT is started; -1 means run the viewer.
int answerWithoutWindow(const polyorb::ViewerOptions& options) {
    switch (options.command) {
        case polyorb::ViewerCommand::printHelp:
            return std::fputs(polyorb::viewerUsage, stdout) < 0 || std::fflush(stdout) != 0;
        case polyorb::ViewerCommand::printVersion:
            return std::printf("polyorb %s\n", polyorb::version) < 0 || std::fflush(stdout) != 0;
        case polyorb::ViewerCommand::usageError:
            std::fputs(polyorb::viewerUsage, stderr);
            return 2;
        case polyorb::ViewerCommand::run:
            break;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    const polyorb::ViewerOptions options = polyorb::parseViewerOptions(argc, argv);
    const int answered = answerWithoutWindow(options);
    if (answered >= 0) {
        return answered;
    }
    // The mesh was built before main at the start values; the options choose another one before
    // its statistics are printed.
    if (options.smooth) {
        requestedSmooth = true;
        sphere.setSmooth(true);
    }
    if (options.level != 0) {
        requestedSubdivision = options.level;
        sphere.setSubdivision(options.level);
    }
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
    textureId = loadTexture(&failure, options.atlas);
    // The sphere is still drawn, untextured; say why once, away from the statistics on stdout.
    if (textureId == 0) {
        std::cerr << "polyorb: no texture from " << options.atlas << ": " << failure << std::endl;
    }
    glutMainLoop();
    return 0;
}
