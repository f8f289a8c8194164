// A program run as a child process, for the tests that signal it, limit it or hand it odd
// targets: its standard output and error go to files, its end is told apart from a signal.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace polyorbtest {

struct ProcessEnd {
    bool signalled = false;  // ended by signal rather than by exit
    int signal = 0;
    int exitStatus = -1;
    std::string standardOutput;
    std::string standardError;
};

class SpawnedProcess {
  public:
    SpawnedProcess() = default;
    SpawnedProcess(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(const SpawnedProcess&) = delete;
    // Kills a child that still runs.
    ~SpawnedProcess();

    // Starts argv[0] (a path) with its arguments in folder ("" keeps the current one).
    bool start(const std::vector<std::string>& argv, const std::string& folder = "");
    pid_t pid() const { return pid_; }
    void sendSignal(int number) const;
    // Waits for the end and collects both outputs.
    ProcessEnd wait();

  private:
    pid_t pid_ = -1;
    std::string outputPath_;
    std::string errorPath_;
};

// Runs a shell command line in folder to its end.
ProcessEnd runShell(const std::string& command, const std::string& folder = "");

}  // namespace polyorbtest
