// The viewer as a user starts it, by a command that may first build it (the run script): a
// process whose window is found by its title, driven with real input through xdotool and
// watched through its console output and its pixels.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "child_process.h"
#include "screenshot_picture.h"
#include "x_server.h"

class ViewerSession {
  public:
    explicit ViewerSession(gui::XServer& server) : server_(server) {}

    // Runs command in workingDirectory, waits up to windowBound for a visible window titled
    // exactly title that shows a lit centre, and gives it the keyboard focus. Failures are
    // recorded as test failures.
    bool start(const std::vector<std::string>& command, const std::string& workingDirectory,
               const std::string& title, std::chrono::milliseconds windowBound);

    gui::ChildProcess& process() { return process_; }

    bool pressKey(const std::string& keyName);  // an xdotool key name
    // Presses button (1 left, 3 right) at one window point, moves to another, releases.
    bool drag(int button, int fromX, int fromY, int toX, int toY);
    bool resize(int width, int height);

    bool capture(Picture& picture);
    // Captures until condition holds; picture keeps the last capture either way.
    bool waitForPicture(Picture& picture, const std::function<bool(const Picture&)>& condition);
    bool waitForChange(const Picture& before, Picture& after);
    const Picture& lastPicture() const { return lastPicture_; }

    // Complete lines of standard output so far.
    std::vector<std::string> outputLines();
    bool waitForOutputLines(std::size_t count);

  private:
    bool findWindow(const std::string& title, std::chrono::milliseconds bound);
    bool xdotool(const std::vector<std::string>& arguments);

    gui::XServer& server_;
    gui::ChildProcess process_;
    unsigned long window_ = 0;
    Picture lastPicture_;
};
