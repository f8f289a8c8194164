/*
 * Starts a program with fork and execvp, gathers what it writes through two pipes and records how
 * it ended. start sets pid_ and the pipe ends; running, waitForExit, stop and the destructor then
 * learn of the end through reap, which alone sets ended_ and status_. Output reaches the strings
 * only when readAvailable runs, which waitForExit does while it waits. runTool wraps the sequence
 * for a short-lived command.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace gui {

namespace {

// Relies on a non-blocking fd: an empty pipe then gives a negative count and ends the loop, where
// a blocking one would hang the caller.
void readInto(int fd, std::string& text) {
    if (fd < 0) {
        return;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count > 0) {
            text.append(buffer, static_cast<std::size_t>(count));
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else {
            return;  // no more for now, or the end
        }
    }
}

void closeFd(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

}  // namespace

ChildProcess::~ChildProcess() {
    // Once the child is reaped its pid may belong to another process, so ended_ guards the kill.
    if (pid_ > 0 && !ended_) {
        kill(pid_, SIGKILL);
        reap(true);
    }
    closeFd(outFd_);
    closeFd(errFd_);
}

// True means only that fork worked. A failed chdir or execvp shows up later as exit code 127.
bool ChildProcess::start(const std::vector<std::string>& argv, const std::string& workingDirectory,
                         bool captureOutput, int passFd) {
    // Everything the child needs is prepared before fork: after it only async-signal-safe
    // calls are allowed, and the test process may have threads (Mesa's).
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    if (captureOutput && (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)) {
        return false;
    }
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        return false;
    }
    if (pid == 0) {
        // The death signal covers only a parent that dies after this call; one that died before it
        // has already changed getppid, which the next check catches.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(127);
        }
        dup2(devNull, 0);
        dup2(captureOutput ? outPipe[1] : devNull, 1);
        dup2(captureOutput ? errPipe[1] : devNull, 2);
        // dup2(3, 3) would do nothing and leave close-on-exec set, so a descriptor already at 3
        // has its flag cleared instead.
        if (passFd == 3) {
            fcntl(3, F_SETFD, 0);
        } else if (passFd >= 0) {
            dup2(passFd, 3);  // the copy does not inherit close-on-exec
        }
        if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0) {
            _exit(127);
        }
        execvp(args[0], args.data());
        _exit(127);
    }
    close(devNull);
    pid_ = pid;
    if (captureOutput) {
        close(outPipe[1]);
        close(errPipe[1]);
        outFd_ = outPipe[0];
        errFd_ = errPipe[0];
        // Without O_NONBLOCK a quiet child would block readInto, and waitForExit could not keep to
        // its bound.
        fcntl(outFd_, F_SETFL, O_NONBLOCK);
        fcntl(errFd_, F_SETFL, O_NONBLOCK);
    }
    return true;
}

void ChildProcess::reap(bool block) {
    if (pid_ <= 0 || ended_) {
        return;
    }
    int status = 0;
    pid_t result;
    do {
        // With WNOHANG a child that still runs gives 0, which differs from pid_, so the state
        // stays unchanged.
        result = waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result == pid_) {
        ended_ = true;
        status_ = status;
    }
}

bool ChildProcess::running() {
    reap(false);
    return pid_ > 0 && !ended_;
}

void ChildProcess::readAvailable() {
    readInto(outFd_, output_);
    readInto(errFd_, errorOutput_);
}

bool ChildProcess::waitForExit(std::chrono::milliseconds bound) {
    const bool ended = waitUntil(
        [this] {
            // Draining on every check keeps a child with much output from blocking on a full pipe
            // and never exiting.
            readAvailable();
            return !running();
        },
        bound);
    if (ended) {
        // The pipes now hold all the child wrote; a grandchild could keep them open, so read
        // once instead of waiting for their end.
        readAvailable();
    }
    return ended;
}

bool ChildProcess::exitedNormally() const {
    return ended_ && WIFEXITED(status_);
}

int ChildProcess::exitCode() const {
    // Holds only the low 8 bits, so a child that calls exit(256) reports 0.
    return WEXITSTATUS(status_);
}

std::string ChildProcess::describeEnd() const {
    if (!ended_) {
        return "still running";
    }
    if (WIFEXITED(status_)) {
        return "exited with status " + std::to_string(WEXITSTATUS(status_));
    }
    if (WIFSIGNALED(status_)) {
        return "killed by signal " + std::to_string(WTERMSIG(status_));
    }
    return "ended with wait status " + std::to_string(status_);
}

void ChildProcess::stop() {
    if (!running()) {
        return;
    }
    kill(pid_, SIGTERM);
    // Output is still drained during these two seconds, so a child that writes while shutting down
    // can finish.
    if (!waitForExit(std::chrono::milliseconds(2000))) {
        kill(pid_, SIGKILL);
        reap(true);
    }
}

ToolResult runTool(const std::vector<std::string>& argv, std::chrono::milliseconds bound) {
    ToolResult result;
    ChildProcess tool;
    if (!tool.start(argv, "", true)) {
        return result;
    }
    // A tool that overruns the bound is killed by the destructor of tool. finished with exitCode
    // -1 means that a signal ended it.
    result.finished = tool.waitForExit(bound);
    result.output = tool.output();
    if (result.finished && tool.exitedNormally()) {
        result.exitCode = tool.exitCode();
    }
    return result;
}

}  // namespace gui
