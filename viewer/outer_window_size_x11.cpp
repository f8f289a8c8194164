#include <GL/glx.h>
#include <X11/Xlib.h>

#include "outer_window_size.h"

namespace polyorb {

// A reparenting window manager puts the window inside a frame of its own; the frame is the
// ancestor just below the root. Without a window manager that ancestor is the window itself.
void queryOuterWindowSize(int& width, int& height) {
    Display* display = glXGetCurrentDisplay();
    Window window = glXGetCurrentDrawable();
    if (display == nullptr || window == 0) {
        return;
    }
    for (;;) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int childCount = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &childCount) == 0) {
            return;
        }
        if (children != nullptr) {
            XFree(children);
        }
        if (parent == root || parent == 0) {
            break;
        }
        window = parent;
    }
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        return;
    }
    width = attributes.width + 2 * attributes.border_width;
    height = attributes.height + 2 * attributes.border_width;
}

}  // namespace polyorb
