// A private X server for one test process, so GUI tests run side by side without a shared
// display; optionally with a window manager on it.
#pragma once

#include <string>

#include "child_process.h"
#include "screenshot_picture.h"

namespace gui {

class XServer {
  public:
    XServer() = default;
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    ~XServer();

    // Starts Xvfb on a free display (1280x1024, 24 bits), sets DISPLAY for this process and its
    // children and connects to it; with withWindowManager also starts openbox and waits until
    // it manages the screen. Records a test failure and returns false when that does not work.
    bool start(bool withWindowManager);

    bool hasWindowManager() const { return windowManager_.pid() > 0; }
    const std::string& displayName() const { return displayName_; }
    _XDisplay* display() const { return display_; }

  private:
    bool startWindowManager();

    ChildProcess xvfb_;
    ChildProcess windowManager_;
    std::string displayName_;
    _XDisplay* display_ = nullptr;
};

// The one server of this test process, started by the first call and kept to the process's
// end; nullptr when it could not start or when a call asks for another window manager setting.
XServer* sharedXServer(bool withWindowManager);

}  // namespace gui
