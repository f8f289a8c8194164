/*
 * Drives the viewer from outside: a child process supplies the console output, xdotool the input,
 * and window captures the pixels. start has to succeed first, because it finds the window id that
 * drag, resize and capture use and gives the window the focus that key presses depend on. Input
 * calls return once xdotool has finished, not once the viewer has redrawn, so callers follow them
 * with one of the wait methods, which poll fresh captures or output until a condition holds.
 */
#include "viewer_session.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "wait_until.h"

namespace {

// xdotool matches titles as extended regular expressions.
std::string exactTitlePattern(const std::string& title) {
    // The anchors reject longer titles and the backslashes make punctuation literal: "./polyorb"
    // becomes "^\./polyorb$".
    std::string pattern = "^";
    for (const char c : title) {
        if (std::string(".^$*+?()[]{}|\\").find(c) != std::string::npos) {
            pattern += '\\';
        }
        pattern += c;
    }
    return pattern + "$";
}

bool hasLitCentre(const Picture& picture) {
    // An empty picture has no centre pixel to read.
    if (picture.width == 0 || picture.height == 0) {
        return false;
    }
    const Rgb& centre = picture.at(picture.width / 2, picture.height / 2);
    return centre.r > 0 || centre.g > 0 || centre.b > 0;
}

}  // namespace

bool ViewerSession::start(const std::vector<std::string>& command,
                          const std::string& workingDirectory, const std::string& title,
                          std::chrono::milliseconds windowBound) {
    if (!process_.start(command, workingDirectory, true)) {
        ADD_FAILURE() << "cannot start " << command.front();
        return false;
    }
    if (!findWindow(title, windowBound)) {
        // Collects what the program wrote since the last poll, so the failure message includes its
        // final words.
        process_.readAvailable();
        ADD_FAILURE() << "no window titled " << title << " appeared; the program "
                      << process_.describeEnd() << ", stdout: " << process_.output()
                      << ", stderr: " << process_.errorOutput();
        return false;
    }
    if (!xdotool({"windowfocus", "--sync", std::to_string(window_)})) {
        return false;
    }
    Picture first;
    // A window can be visible before its first frame is drawn, so finding it is not enough.
    if (!waitForPicture(first, hasLitCentre)) {
        ADD_FAILURE() << "the window shows no sphere";
        return false;
    }
    return true;
}

bool ViewerSession::findWindow(const std::string& title, std::chrono::milliseconds bound) {
    const std::string pattern = exactTitlePattern(title);
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // A program that ends early stops the search at once instead of using up the whole bound.
    while (process_.running() && std::chrono::steady_clock::now() < deadline) {
        // Keeps its output flowing while a build runs first.
        process_.readAvailable();
        const gui::ToolResult found =
            gui::runTool({"xdotool", "search", "--onlyvisible", "--name", pattern});
        std::istringstream ids(found.output);
        // Empty search output yields no number and the loop goes on; with several matches the
        // first id is taken.
        if (ids >> window_) {
            return true;
        }
        // A build may take minutes: poll gently.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

bool ViewerSession::xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const gui::ToolResult result = gui::runTool(argv);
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

bool ViewerSession::pressKey(const std::string& keyName) {
    // No window is named here, so the key goes to whichever window has the focus.
    return xdotool({"key", keyName});
}

bool ViewerSession::drag(int button, int fromX, int fromY, int toX, int toY) {
    const std::string id = std::to_string(window_);
    const std::string b = std::to_string(button);
    // One xdotool command carries the whole gesture, so the steps run in order and the button is
    // released at the end. Both points are relative to the window, not the screen.
    return xdotool({"mousemove", "--window", id, std::to_string(fromX), std::to_string(fromY),
                    "mousedown", b, "mousemove", "--window", id, std::to_string(toX),
                    std::to_string(toY), "mouseup", b});
}

bool ViewerSession::resize(int width, int height) {
    return xdotool(
        {"windowsize", std::to_string(window_), std::to_string(width), std::to_string(height)});
}

bool ViewerSession::capture(Picture& picture) {
    if (!captureWindow(server_.display(), window_, picture)) {
        return false;
    }
    // Updated only after a successful capture, so lastPicture still has the latest good picture
    // when a later capture fails.
    lastPicture_ = picture;
    return true;
}

bool ViewerSession::waitForPicture(Picture& picture,
                                   const std::function<bool(const Picture&)>& condition) {
    return gui::waitUntil([&] { return capture(picture) && condition(picture); });
}

bool ViewerSession::waitForChange(const Picture& before, Picture& after) {
    // before is held by reference while each capture overwrites after, so the two must be
    // different objects; otherwise the picture is compared with itself and no change is ever seen.
    return waitForPicture(after, [&before](const Picture& p) { return p != before; });
}

std::vector<std::string> ViewerSession::outputLines() {
    process_.readAvailable();
    std::vector<std::string> lines;
    std::istringstream text(process_.output());
    std::string line;
    while (std::getline(text, line)) {
        // getline reaches the end of the text only on a piece without a newline, so "a\nb" yields
        // just "a" until the rest of the second line arrives.
        if (!text.eof()) {
            lines.push_back(line);
        }
    }
    return lines;
}

bool ViewerSession::waitForOutputLines(std::size_t count) {
    // The wait also ends when the process exits, so the count is checked again; this second read
    // picks up lines written just before the exit.
    return gui::waitUntil([&] { return outputLines().size() >= count || !process_.running(); }) &&
           outputLines().size() >= count;
}
