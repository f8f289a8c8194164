/*
 * Drives one viewer process from the outside and watches its window. start() has to succeed first:
 * it launches the program, polls xdotool for the window's id, gives the window the focus and waits
 * for a lit frame. After that the input methods each run one tool to its end, and the capture
 * methods read the pixels through the server's display connection, all of them using the stored
 * window_. An input method returns without waiting for the viewer's reaction, so a caller follows
 * it with one of the polling waits.
 */
#include "viewer_app.h"

#include <gtest/gtest.h>

#include <sstream>

#include "wait_until.h"

using polyorb::captureWindow;
using polyorb::Picture;
using polyorb::Rgb;

namespace gui {

namespace {

// xdotool matches titles as extended regular expressions.
std::string exactTitlePattern(const std::string& title) {
    // Anchored and escaped, so that only the whole title matches: "./viewer" becomes
    // "^\./viewer$".
    std::string pattern = "^";
    for (const char c : title) {
        if (std::string(".^$*+?()[]{}|\\").find(c) != std::string::npos) {
            pattern += '\\';
        }
        pattern += c;
    }
    return pattern + "$";
}

// The middle pixel stands for the whole sphere: (320, 240) in a 640 x 480 picture. An empty
// picture has no such pixel to read.
bool hasLitCentre(const Picture& picture) {
    if (picture.width == 0 || picture.height == 0) {
        return false;
    }
    const Rgb& centre = picture.at(picture.width / 2, picture.height / 2);
    return centre.r > 0 || centre.g > 0 || centre.b > 0;
}

}  // namespace

bool ViewerApp::start(const std::vector<std::string>& command, const std::string& workingDirectory,
                      const std::string& title, std::chrono::milliseconds windowBound) {
    if (!process_.start(command, workingDirectory, true)) {
        ADD_FAILURE() << "cannot start " << command.front();
        return false;
    }
    if (!findWindow(title, windowBound)) {
        // Collects what the program wrote last, so that the report below can show it.
        process_.readAvailable();
        ADD_FAILURE() << "no window titled " << title << " appeared; the program "
                      << process_.describeEnd() << ", stdout: " << process_.output()
                      << ", stderr: " << process_.errorOutput();
        return false;
    }
    // With a window manager the focus goes through it; without one it is set directly.
    const bool focused = server_.hasWindowManager()
                             ? xdotool({"windowactivate", "--sync", std::to_string(window_)})
                             : xdotool({"windowfocus", "--sync", std::to_string(window_)});
    if (!focused) {
        return false;
    }
    // A window can be visible before its first frame is drawn.
    Picture first;
    if (!waitForPicture(first, hasLitCentre)) {
        ADD_FAILURE() << "the viewer's window shows no sphere";
        return false;
    }
    return true;
}

bool ViewerApp::findWindow(const std::string& title, std::chrono::milliseconds bound) {
    const std::string pattern = exactTitlePattern(title);
    // A longer bound means a build runs first, which may take minutes: poll gently.
    const std::chrono::milliseconds pause{bound > waitBound ? 200 : 10};
    return waitUntil(
               [&] {
                   // True only ends the polling early here: a program that has ended will open no
                   // window, and the window_ test after waitUntil() decides the result.
                   if (!process_.running()) {
                       return true;
                   }
                   // Keeps the program's output flowing.
                   process_.readAvailable();
                   const ToolResult found =
                       runTool({"xdotool", "search", "--onlyvisible", "--name", pattern});
                   // xdotool prints one id per line and the first is taken. Without a match there
                   // is no number to read, and window_ keeps its value.
                   std::istringstream ids(found.output);
                   unsigned long id = 0;
                   if (ids >> id) {
                       window_ = id;
                   }
                   return window_ != 0;
               },
               bound, pause) &&
           window_ != 0;
}

// Records the test failure itself, with the full command line, so callers just pass the result on.
bool ViewerApp::xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const ToolResult result = runTool(argv);
    if (!result.finished || result.exitCode != 0) {
        std::string command;
        for (const std::string& arg : argv) {
            command += arg + " ";
        }
        ADD_FAILURE() << command << (result.finished ? "failed" : "did not finish");
        return false;
    }
    return true;
}

// No window is named, so the key goes to whichever window has the focus; start() gave it to the
// viewer.
bool ViewerApp::pressKey(const std::string& keyName) {
    return xdotool({"key", keyName});
}

// Puts the whole gesture into one xdotool call. Button 1 along {{10, 20}, {30, 40}} becomes: move
// to 10 20, mousedown 1, move to 30 40, mouseup 1. The path needs at least one point, since the
// button goes down at the first.
bool ViewerApp::drag(int button, const std::vector<std::pair<int, int>>& path) {
    const std::string id = std::to_string(window_);
    const std::string b = std::to_string(button);
    std::vector<std::string> arguments;
    for (std::size_t i = 0; i < path.size(); ++i) {
        arguments.insert(arguments.end(),
                         {"mousemove", "--window", id, std::to_string(path[i].first),
                          std::to_string(path[i].second)});
        if (i == 0) {
            arguments.insert(arguments.end(), {"mousedown", b});
        }
    }
    arguments.insert(arguments.end(), {"mouseup", b});
    return xdotool(arguments);
}

bool ViewerApp::wheel(int x, int y, bool in, int notches) {
    // The pointer moves first because the X server delivers a click to the window under it.
    return xdotool({"mousemove", "--window", std::to_string(window_), std::to_string(x),
                    std::to_string(y), "click", "--repeat", std::to_string(notches), "--delay", "1",
                    in ? "4" : "5"});
}

// Does not wait for the new size to take effect; the size of a later capture shows when it has.
bool ViewerApp::resize(int width, int height) {
    return xdotool(
        {"windowsize", std::to_string(window_), std::to_string(width), std::to_string(height)});
}

bool ViewerApp::closeThroughWindowManager() {
    // wmctrl sends _NET_CLOSE_WINDOW to the window manager, which sends the window
    // WM_DELETE_WINDOW: the path of the frame's close button.
    std::ostringstream id;
    // With -i, wmctrl takes the argument of -c as a window id instead of a title.
    id << "0x" << std::hex << window_;
    const ToolResult result = runTool({"wmctrl", "-i", "-c", id.str()});
    if (!result.finished || result.exitCode != 0) {
        ADD_FAILURE() << "wmctrl -i -c " << id.str() << " failed";
        return false;
    }
    return true;
}

bool ViewerApp::capture(Picture& picture) {
    if (!captureWindow(server_.display(), window_, picture)) {
        return false;
    }
    // Reached only after a successful capture, so a failure report still has the last good picture
    // once the window is gone.
    lastPicture_ = picture;
    return true;
}

bool ViewerApp::waitForPicture(Picture& picture,
                               const std::function<bool(const Picture&)>& condition) {
    // A failed capture counts as "not yet": condition is asked only about a picture that was just
    // read.
    return waitUntil([&] { return capture(picture) && condition(picture); });
}

bool ViewerApp::waitForChange(const Picture& before, Picture& after) {
    // A different size counts as a change too. before is held by reference while after is
    // overwritten, so the two must be separate objects.
    return waitForPicture(after, [&before](const Picture& p) { return p != before; });
}

std::vector<std::string> ViewerApp::outputLines() {
    process_.readAvailable();
    std::vector<std::string> lines;
    std::istringstream text(process_.output());
    std::string line;
    while (std::getline(text, line)) {
        // getline() hits the end of the text only on a line without its newline: "a\nb" yields
        // just "a", as the program may still be writing the rest.
        if (!text.eof()) {
            lines.push_back(line);
        }
    }
    return lines;
}

bool ViewerApp::waitForOutputLines(std::size_t count) {
    // The program's end also stops the wait. The lines are then counted afresh, so those written
    // just before it ended still count.
    return waitUntil([&] { return outputLines().size() >= count || !process_.running(); }) &&
           outputLines().size() >= count;
}

}  // namespace gui
