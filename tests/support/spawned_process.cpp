/*
 * Runs a program with its output and error sent to two files in the process's scratch folder, so
 * the child never blocks on a full pipe. start() forks, wait() reaps the child, reads both files
 * and deletes them, and the destructor does the clean-up when wait() did not. A positive pid_
 * means a child that is still to be reaped.
 */
#include "spawned_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>

#include "scratch_folder.h"

namespace polyorbtest {

namespace {

std::string takeText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(file), {}};
    unlink(path.c_str());
    return text;
}

}  // namespace

SpawnedProcess::~SpawnedProcess() {
    if (pid_ > 0) {
        // SIGKILL cannot be caught or ignored, so the blocking waitpid() below comes to an end.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        unlink(outputPath_.c_str());
        unlink(errorPath_.c_str());
    }
}

bool SpawnedProcess::start(const std::vector<std::string>& argv, const std::string& folder) {
    static std::atomic<int> count{0};
    const std::string serial = std::to_string(count++);
    outputPath_ = processScratch().file("spawned" + serial + ".out");
    errorPath_ = processScratch().file("spawned" + serial + ".err");
    // These pointers borrow argv's strings; the array is filled before fork() so that the child
    // need not allocate.
    std::vector<char*> words;
    for (const std::string& word : argv) {
        words.push_back(const_cast<char*>(word.c_str()));
    }
    words.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        const int out = open(outputPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errorPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            (!folder.empty() && chdir(folder.c_str()) != 0)) {
            // _exit() skips the exit handlers and stdio buffers copied from the parent.
            _exit(127);
        }
        // The child starts with the usual dispositions, whatever the test runner set.
        for (int number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) {
            signal(number, SIG_DFL);
        }
        // A blocked signal stays blocked across execv(), so the mask is cleared too.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execv(words[0], words.data());
        _exit(127);
    }
    return pid_ > 0;
}

void SpawnedProcess::sendSignal(int number) const {
    if (pid_ > 0) {
        kill(pid_, number);
    }
}

ProcessEnd SpawnedProcess::wait() {
    ProcessEnd end;
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) {
        return end;
    }
    // Once reaped, the pid may be given to another process; forgetting it keeps sendSignal() and
    // the destructor away from that one.
    pid_ = -1;
    end.signalled = WIFSIGNALED(status);
    end.signal = end.signalled ? WTERMSIG(status) : 0;
    end.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    end.standardOutput = takeText(outputPath_);
    end.standardError = takeText(errorPath_);
    return end;
}

ProcessEnd runShell(const std::string& command, const std::string& folder) {
    SpawnedProcess process;
    if (!process.start({"/bin/sh", "-c", command}, folder)) {
        return {};
    }
    return process.wait();
}

}  // namespace polyorbtest
