/*
 * Draws a text with GLUT into a window of this process, reads it back as a list of lit pixels, and
 * checks a captured picture against that list. Offsets in a TextMask are relative to the raster
 * position, with y up, so one mask can be compared at any place. compareText does the flip to the
 * top-first rows of a Picture.
 */
#include "text_reference.h"

#include <GL/freeglut.h>

#include <algorithm>

#include "picture_measure.h"

using polyorb::Picture;

namespace gui {

namespace {

// Wide enough for the longest overlay line, with room on every side of the text.
constexpr int canvasWidth = 512;
constexpr int canvasHeight = 48;
// The margin keeps glyph pixels that lie left of or below the raster position on the canvas, such
// as the tails of letters.
constexpr int originX = 16;
constexpr int originY = 16;

void ensureCanvas() {
    // glutInit may run only once in a process, so later calls return early and reuse the window.
    static bool ready = false;
    if (ready) {
        return;
    }
    int argc = 1;
    char name[] = "text-reference";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
    glutInitWindowSize(canvasWidth, canvasHeight);
    // Below every viewer window, so the viewer's pixels are never covered.
    glutInitWindowPosition(0, 950);
    glutCreateWindow("text reference");
    ready = true;
}

}  // namespace

TextMask referenceText(const std::string& text) {
    ensureCanvas();
    glViewport(0, 0, canvasWidth, canvasHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit equals one pixel, so the raster position falls exactly on the origin constants.
    glOrtho(0, canvasWidth, 0, canvasHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // The colour must be set before glRasterPos2i, which latches the current colour for the
    // bitmaps that follow.
    glColor3f(1, 1, 1);
    glRasterPos2i(originX, originY);
    for (const char c : text) {
        glutBitmapCharacter(GLUT_BITMAP_8_BY_13, static_cast<unsigned char>(c));
    }
    glFinish();
    std::vector<unsigned char> rgb(canvasWidth * canvasHeight * 3);
    // The buffers are not swapped, so the text is still in the back buffer.
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, canvasWidth, canvasHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());

    TextMask mask;
    // The bounds start inverted so that the first lit pixel sets them. A text without lit pixels
    // keeps left at 512 and right at -1, which compareText sees as a negative width.
    mask.left = canvasWidth;
    mask.bottom = canvasHeight;
    for (int y = 0; y < canvasHeight; ++y) {
        for (int x = 0; x < canvasWidth; ++x) {
            const unsigned char* p = &rgb[(y * canvasWidth + x) * 3];
            if (p[0] != 0 || p[1] != 0 || p[2] != 0) {
                // glReadPixels returns the bottom row first, so y already counts up: a pixel at
                // (16, 14) becomes dx 0, dy -2.
                const TextPixel pixel{x - originX, y - originY};
                mask.lit.push_back(pixel);
                mask.left = std::min(mask.left, pixel.dx);
                mask.right = std::max(mask.right, pixel.dx);
                mask.bottom = std::min(mask.bottom, pixel.dy);
                mask.top = std::max(mask.top, pixel.dy);
            }
        }
    }
    return mask;
}

TextComparison compareText(const Picture& picture, const TextMask& mask, int x, int y) {
    TextComparison result;
    const int width = mask.right - mask.left + 1;
    const int height = mask.top - mask.bottom + 1;
    if (width <= 0 || height <= 0) {
        return result;
    }
    // A grid over the text's box, bottom row first, so that each pixel can be looked up directly.
    std::vector<char> expected(static_cast<std::size_t>(width) * height, 0);
    for (const TextPixel& p : mask.lit) {
        expected[static_cast<std::size_t>(p.dy - mask.bottom) * width + (p.dx - mask.left)] = 1;
    }
    for (int row = 0; row < height; ++row) {
        const int windowY = y + mask.bottom + row;
        // In a picture 600 high, window row 12 is picture row 587.
        const int pictureY = picture.height - 1 - windowY;
        if (pictureY < 0 || pictureY >= picture.height) {
            continue;
        }
        for (int column = 0; column < width; ++column) {
            const int pictureX = x + mask.left + column;
            if (pictureX < 0 || pictureX >= picture.width) {
                continue;
            }
            const bool want = expected[static_cast<std::size_t>(row) * width + column] != 0;
            // Only exact white counts as text; another colour is missing where text is expected
            // and ignored elsewhere.
            const bool white = isWhite(picture.at(pictureX, pictureY));
            result.expectedLit += want ? 1 : 0;
            result.missing += want && !white ? 1 : 0;
            result.extra += !want && white ? 1 : 0;
            // Extra white pixels count here too, so text drawn too far left within the box shows
            // up.
            if (white && (result.firstLitColumn < 0 || pictureX < result.firstLitColumn)) {
                result.firstLitColumn = pictureX;
            }
        }
    }
    return result;
}

}  // namespace gui
