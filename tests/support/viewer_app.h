// The viewer as a user meets it: a process with a window on the test's X server, driven with
// real input through xdotool and watched through its standard output and its pixels.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"
#include "screenshot_picture.h"
#include "wait_until.h"
#include "x_server.h"

namespace gui {

class ViewerApp {
  public:
    explicit ViewerApp(XServer& server) : server_(server) {}

    // Runs command in workingDirectory, waits up to windowBound for a visible window titled
    // exactly title, gives it the keyboard focus and waits until it shows a frame. Failures are
    // recorded as test failures.
    bool start(const std::vector<std::string>& command, const std::string& workingDirectory,
               const std::string& title, std::chrono::milliseconds windowBound = waitBound);
    // Starts program, whose path is also its window title.
    bool start(const std::string& program, const std::string& workingDirectory) {
        return start({program}, workingDirectory, program);
    }

    unsigned long window() const { return window_; }
    ChildProcess& process() { return process_; }

    // Real input, through the X server's test extension.
    bool pressKey(const std::string& keyName);  // an xdotool key name: space, s, d, Escape
    // Presses button (1 left, 2 middle, 3 right) at one window point, moves to another, releases.
    bool drag(int button, int fromX, int fromY, int toX, int toY) {
        return drag(button, {{fromX, fromY}, {toX, toY}});
    }
    // The same through every point of path in turn, window coordinates that may lie outside it.
    bool drag(int button, const std::vector<std::pair<int, int>>& path);
    // Turns the wheel notches times at window point (x, y), towards the screen (in) or back:
    // X buttons 4 and 5, which GLUT hands on as buttons 3 and 4.
    bool wheel(int x, int y, bool in, int notches);
    bool resize(int width, int height);
    // Asks the window manager to close the window, as its close button does.
    bool closeThroughWindowManager();

    bool capture(polyorb::Picture& picture);
    // Captures until condition(picture) holds; picture keeps the last capture either way.
    bool waitForPicture(polyorb::Picture& picture,
                        const std::function<bool(const polyorb::Picture&)>& condition);
    // Waits for the first picture that differs from before: the frame after an input.
    bool waitForChange(const polyorb::Picture& before, polyorb::Picture& after);
    // The last picture captured, for a failure report.
    const polyorb::Picture& lastPicture() const { return lastPicture_; }

    // Complete lines of standard output so far.
    std::vector<std::string> outputLines();
    bool waitForOutputLines(std::size_t count);

  private:
    bool findWindow(const std::string& title, std::chrono::milliseconds bound);
    bool xdotool(const std::vector<std::string>& arguments);

    XServer& server_;
    ChildProcess process_;
    unsigned long window_ = 0;
    polyorb::Picture lastPicture_;
};

}  // namespace gui
