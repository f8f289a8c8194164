/*
 * Keeps one status line on a terminal up to date from a helper thread. The working thread calls
 * show, which just stores the step and its share under the mutex; run wakes every 100 ms and has
 * draw print them once a second has passed since construction. When standard error is no terminal,
 * no thread starts and the calls return at once.
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>

#include "output_platform.h"

namespace polyorb {

namespace {

constexpr std::chrono::milliseconds quiet{1000};
constexpr std::chrono::milliseconds redraw{100};

}  // namespace

Progress::Progress(const char* program)
    : program_(program),
      shown_(isatty(STDERR_FILENO) == 1),
      start_(std::chrono::steady_clock::now()),
      stepStart_(start_) {
    if (shown_) {
        // Started in the constructor's body, when the mutex, the condition variable and the other
        // members that run uses exist.
        thread_ = std::thread([this] { run(); });
    }
}

Progress::~Progress() {
    finish();
}

void Progress::finish() {
    // Not joinable means never started or already finished, so the destructor may follow an
    // explicit finish.
    if (!thread_.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex, so that run cannot miss it between testing the flag and going to
        // sleep.
        stopping_ = true;
    }
    wake_.notify_one();
    // Joined with the mutex released, since run needs it to leave its wait. No redraw can follow,
    // so the line cleared next stays clear.
    thread_.join();
    clearLine();
}

void Progress::clearLine() {
    if (!shown_) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (drawn_) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        drawn_ = false;
    }
}

void Progress::show(const std::string& step, double done) {
    if (!shown_) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // A repeated step keeps its start time; otherwise the seconds shown would begin again at each
    // call.
    if (step != step_) {
        step_ = step;
        stepStart_ = std::chrono::steady_clock::now();
    }
    done_ = done;
}

void Progress::run() {
    // The signals that end the program are handled on the main thread, which knows its files.
    holdSignals();
    std::unique_lock<std::mutex> lock(mutex_);
    // The wait gives up the mutex while it sleeps. A timeout returns false and leads to a redraw;
    // stopping_ returns true and ends the loop.
    while (!wake_.wait_for(lock, redraw, [this] { return stopping_; })) {
        if (std::chrono::steady_clock::now() - start_ >= quiet && !step_.empty()) {
            draw();
        }
    }
}

// Called with the mutex held.
void Progress::draw() {
    if (done_ >= 0.0) {
        // The share is cut, not rounded: 0.999 shows 99%. The closing escape erases what a longer
        // earlier line left behind.
        std::fprintf(stderr, "\r%s: %s: %d%%\033[K", program_, step_.c_str(),
                     static_cast<int>(done_ * 100.0));
    } else {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::steady_clock::now() - stepStart_)
                                 .count();
        std::fprintf(stderr, "\r%s: %s (%lld s)\033[K", program_, step_.c_str(),
                     static_cast<long long>(seconds));
    }
    std::fflush(stderr);
    drawn_ = true;
}

}  // namespace polyorb
