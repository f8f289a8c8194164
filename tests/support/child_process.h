// A child process of a test: the X server, the window manager, the viewer or a tool.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "wait_until.h"

namespace gui {

class ChildProcess {
  public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Kills the child if it still runs, so no test leaves one behind.
    ~ChildProcess();

    // Starts argv[0] (a path, or a name looked up in PATH) in workingDirectory ("" keeps the
    // current one). With captureOutput its standard output and error are piped to this process,
    // otherwise they go to /dev/null. passFd, when not -1, becomes the child's descriptor 3.
    // The child is sent SIGKILL if this process dies first.
    bool start(const std::vector<std::string>& argv, const std::string& workingDirectory,
               bool captureOutput, int passFd = -1);

    pid_t pid() const { return pid_; }
    bool running();

    // Moves whatever the child has written so far into output() and errorOutput().
    void readAvailable();
    const std::string& output() const { return output_; }
    const std::string& errorOutput() const { return errorOutput_; }

    // Waits for the end of the child within the bound, then reads the rest of its output.
    bool waitForExit(std::chrono::milliseconds bound = waitBound);
    bool exitedNormally() const;
    int exitCode() const;  // meaningful when exitedNormally()
    std::string describeEnd() const;

    // SIGTERM, a short wait, then SIGKILL.
    void stop();

  private:
    void reap(bool block);

    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
    int outFd_ = -1;
    int errFd_ = -1;
    std::string output_;
    std::string errorOutput_;
};

struct ToolResult {
    bool finished = false;  // ended within the bound
    int exitCode = -1;
    std::string output;
};

// Runs a command-line tool to its end (xdotool, wmctrl) and collects its standard output.
ToolResult runTool(const std::vector<std::string>& argv,
                   std::chrono::milliseconds bound = waitBound);

}  // namespace gui
