// Presses keys in a viewer window and writes the picture that follows as a PNG.
// Usage: screenshot_grab WINDOW_ID OUT.png [xdotool key names...]
// Each key must change the picture; the next key waits until it has.
#include <X11/Xlib.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "screenshot_picture.h"
#include "screenshot_png.h"

using polyorb::captureWindow;
using polyorb::Picture;
using polyorb::Rgb;
using polyorb::writePng;

extern char** environ;

namespace {

// A slow machine renders a frame in well under this; past it something is wrong.
constexpr std::chrono::seconds waitBound{20};

bool runXdotool(const char* command, const char* argument) {
    const char* argv[] = {"xdotool", command, argument, nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        return false;
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool isAllBlack(const Picture& picture) {
    for (const Rgb& pixel : picture.pixels) {
        if (pixel != Rgb{}) {
            return false;
        }
    }
    return true;
}

// Captures until done(picture) holds or the bound passes.
template <class Done>
bool captureUntil(Display* display, Window window, Picture& picture, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + waitBound;
    while (std::chrono::steady_clock::now() < deadline) {
        if (captureWindow(display, window, picture) && done(picture)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s WINDOW_ID OUT.png [key...]\n", argv[0]);
        return 2;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "screenshot_grab: cannot open the display\n");
        return 1;
    }
    Picture picture;
    if (!captureUntil(display, window, picture, [](const Picture& p) { return !isAllBlack(p); })) {
        std::fprintf(stderr, "screenshot_grab: the window shows no frame\n");
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        const Picture before = picture;
        if (!runXdotool("key", argv[i])) {
            std::fprintf(stderr, "screenshot_grab: xdotool key %s failed\n", argv[i]);
            return 1;
        }
        if (!captureUntil(display, window, picture,
                          [&before](const Picture& p) { return p != before; })) {
            std::fprintf(stderr, "screenshot_grab: key %s did not change the picture\n", argv[i]);
            return 1;
        }
    }
    std::string failure = std::string("cannot encode ") + argv[2];
    if (!writePng(argv[2], picture, &failure)) {
        std::fprintf(stderr, "screenshot_grab: %s\n", failure.c_str());
        return 1;
    }
    XCloseDisplay(display);
    return 0;
}
