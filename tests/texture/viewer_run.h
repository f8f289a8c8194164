// One whole run of the viewer as a user starts it: in a folder that holds (or lacks) its atlas,
// optionally turned with a left drag, then ended with ESC.
#pragma once

#include <string>
#include <vector>

#include "screenshot_picture.h"

struct ViewerRun {
    bool started = false;
    polyorb::Picture picture;  // the window once the drag, if any, has shown
    std::string output;
    std::string errorOutput;
    bool exitedWithZero = false;
    std::string end;  // how the process ended, for messages
};

// Starts the viewer in folder on the test process's X server with the given command-line
// arguments, turns it with left drags that add up to (dragX, dragY) pixels when either is not 0,
// then presses keys in turn, each waited for until the picture changes. With an address limit
// (KiB, as ulimit -v takes it) the viewer runs under that limit. Failures to start or to drive
// it are recorded as test failures. program is the viewer to start: by default a copy of the
// built viewer alone in its folder, so that only folder can give it an atlas.
ViewerRun runViewer(const std::string& folder, int dragX = 0, int dragY = 0,
                    const std::vector<std::string>& keys = {}, long addressLimitKiB = 0,
                    const std::vector<std::string>& arguments = {},
                    const std::string& program = POLYORB_PATH);
