/*
 * Brings up Xvfb, connects to it with Xlib and, on request, adds openbox. start() learns the
 * display number through a pipe, exports it as DISPLAY and opens the connection before the window
 * manager starts, because the check that openbox is ready reads the root window over that
 * connection. sharedXServer wraps this in a single instance for the whole process.
 */
#include "x_server.h"

// gtest before Xlib: Xlib defines macros (None, Bool) that gtest uses as names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "wait_until.h"

namespace gui {

namespace {

// Asking for a missing property still succeeds but reports type None, so the status alone proves
// nothing. Reading one unit of data is enough to see that the property has content.
bool rootHasProperty(Display* display, const char* name) {
    const Atom atom = XInternAtom(display, name, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status =
        XGetWindowProperty(display, DefaultRootWindow(display), atom, 0, 1, False, AnyPropertyType,
                           &type, &format, &count, &remaining, &data);
    if (data != nullptr) {
        XFree(data);
    }
    return status == Success && type != None && count > 0;
}

}  // namespace

XServer::~XServer() {
    // The connection is closed while the server is still up, since Xlib's default reaction to a
    // lost connection is to exit the process.
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
    windowManager_.stop();
    xvfb_.stop();
}

bool XServer::start(bool withWindowManager) {
    // Xvfb chooses a free display number itself and writes it to the descriptor it is given.
    int numberPipe[2];
    if (pipe2(numberPipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe failed";
        return false;
    }
    const bool started = xvfb_.start(
        {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"},
        "", true, numberPipe[1]);
    close(numberPipe[1]);
    if (!started) {
        close(numberPipe[0]);
        ADD_FAILURE() << "cannot start Xvfb";
        return false;
    }
    // Otherwise read would block on an empty pipe and keep waitUntil from checking its deadline or
    // whether Xvfb has ended.
    fcntl(numberPipe[0], F_SETFL, O_NONBLOCK);
    std::string number;
    waitUntil([&] {
        char c;
        while (read(numberPipe[0], &c, 1) == 1) {
            if (c == '\n') {
                return true;
            }
            number += c;
        }
        return !xvfb_.running();
    });
    close(numberPipe[0]);
    if (number.empty()) {
        xvfb_.readAvailable();
        ADD_FAILURE() << "Xvfb reported no display: " << xvfb_.errorOutput();
        return false;
    }
    // A reported number of 99 gives the display name :99.
    displayName_ = ":" + number;
    setenv("DISPLAY", displayName_.c_str(), 1);
    display_ = XOpenDisplay(displayName_.c_str());
    if (display_ == nullptr) {
        ADD_FAILURE() << "cannot connect to Xvfb on " << displayName_;
        return false;
    }
    return !withWindowManager || startWindowManager();
}

bool XServer::startWindowManager() {
    if (!windowManager_.start({"openbox"}, "", false)) {
        ADD_FAILURE() << "cannot start openbox";
        return false;
    }
    // An EWMH window manager announces itself on the root window once it manages the screen.
    if (!waitUntil([this] {
            return rootHasProperty(display_, "_NET_SUPPORTING_WM_CHECK") ||
                   !windowManager_.running();
        }) ||
        !windowManager_.running()) {
        ADD_FAILURE() << "openbox did not start: " << windowManager_.describeEnd();
        return false;
    }
    return true;
}

XServer* sharedXServer(bool withWindowManager) {
    static std::unique_ptr<XServer> server;
    static bool started = false;
    // A failed start is remembered and not retried: server stays set and started stays false, so
    // later calls return nullptr at once.
    if (server == nullptr) {
        server = std::make_unique<XServer>();
        started = server->start(withWindowManager);
    }
    if (!started || server->hasWindowManager() != withWindowManager) {
        return nullptr;
    }
    return server.get();
}

}  // namespace gui
