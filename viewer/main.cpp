#include <GL/freeglut.h>
#include <polyorb/version.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

#include "app_state.h"
#include "atlas_source.h"
#include "callbacks.h"
#include "executable_path.h"
#include "fixed_gl_state.h"
#include "gdal_picture.h"
#include "globe_layers.h"
#include "option_table.h"
#include "program_answers.h"
#include "pyramid_cache.h"
#include "tile_pyramid.h"
#include "tiled_globe.h"
#include "viewer_options.h"

using polyorb::setFixedGlState;

namespace {

// Answers --help, --version and wrong calls before GLUT is started; -1 means run the viewer.
int answerWithoutWindow(bool parsed, const polyorb::ViewerOptions& options,
                        const std::string& error) {
    if (!parsed) {
        return polyorb::refuseCall("polyorb", error, polyorb::viewerUsage);
    }
    if (options.help) {
        return polyorb::printAnswer("polyorb", polyorb::viewerUsage);
    }
    if (options.version) {
        return polyorb::printAnswer("polyorb", std::string("polyorb ") + polyorb::version + "\n");
    }
    return -1;
}

// The tiles mode: the pyramid instead of the atlas; a pyramid whose level 0 cannot be read ends
// the run.
int runTiles(const polyorb::ViewerOptions& options) {
    static polyorb::TiledGlobe globe;
    std::string failure;
    if (!globe.open(options.tiles, options.textureMegabytes, failure)) {
        std::cerr << "polyorb: " << failure << std::endl;
        return 1;
    }
    tiledGlobe = &globe;
    glutMainLoop();
    return 0;
}

int runViewer(int argc, char** argv) {
    polyorb::ViewerOptions options;
    std::string error;
    const bool parsed = polyorb::parseViewerOptions(argc, argv, options, error);
    const int answered = answerWithoutWindow(parsed, options, error);
    if (answered >= 0) {
        return answered;
    }
    // Data the user asked to see: a bad file ends the start before any window, in one line.
    if (!options.geojson.empty() && !loadGlobeLayers(options.geojson, error)) {
        std::cerr << "polyorb: " << error << std::endl;
        return 1;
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
    // A picture too large for one atlas, or a GeoTIFF or .vrt mosaic whatever its size, is shown
    // through its pyramid, made once in the cache, as --tiles shows a pyramid.
    int64_t width = 0;
    int64_t height = 0;
    const bool gdal = !options.from.empty() && polyorb::isGdalPicture(options.from);
    if (gdal && !polyorb::gdalPictureSize(options.from, width, height, error)) {
        std::cerr << "polyorb: " << error << std::endl;
        return 1;
    }
    if (gdal ||
        (!options.from.empty() && polyorb::tooLargeForOneAtlas(options.from, width, height))) {
        options.tiles = polyorb::cachedPyramidOf(options.from, width, height, error);
        if (options.tiles.empty()) {
            std::cerr << "polyorb: " << error << std::endl;
            return 1;
        }
        options.from.clear();
    }
    // A pyramid that cannot be shown is refused before any window opens.
    if (!options.tiles.empty()) {
        polyorb::TilePyramidFile file;
        std::string failure;
        if (!file.open(options.tiles, failure)) {
            std::cerr << "polyorb: " << failure << std::endl;
            return 1;
        }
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
    if (!options.tiles.empty()) {
        return runTiles(options);
    }
    const polyorb::AtlasSource source =
        polyorb::chooseAtlasSource(options, polyorb::executablePath());
    std::string failure;
    std::string warning;
    textureId = polyorb::loadAtlasTexture(source, failure, warning);
    // The sphere is still drawn, untextured; say why once, away from the statistics on stdout.
    if (textureId == 0) {
        std::cerr << "polyorb: " << polyorb::noTextureReason(source, failure) << std::endl;
    } else if (!warning.empty()) {
        std::cerr << "polyorb: warning: " << polyorb::printableText(source.path) << " is "
                  << warning << std::endl;
    }
    glutMainLoop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return polyorb::runGuarded("polyorb", [&] { return runViewer(argc, argv); });
}
