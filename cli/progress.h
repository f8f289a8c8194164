// Progress of a long run on standard error: shown only where someone watches (a terminal), and
// only once the run has taken a second, so that short runs and scripts see nothing.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace polyorb {

class Progress {
  public:
    // Starts the clock; a helper thread redraws the line while the program works.
    explicit Progress(const char* program);
    // Stops, as finish does.
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // The step under way ("encoding out.png") and its share done, 0 to 1; a negative share for
    // a step that cannot tell, shown with the seconds it has taken.
    void show(const std::string& step, double done = -1.0);
    // Clears the line, so that a message can take it; the progress comes back at its next
    // redraw.
    void clearLine();
    // Stops for good and clears the line: before the program's last words.
    void finish();

  private:
    void run();
    void draw();

    const char* program_;
    const bool shown_;  // standard error is a terminal
    const std::chrono::steady_clock::time_point start_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::string step_;
    double done_ = -1.0;
    std::chrono::steady_clock::time_point stepStart_;
    bool stopping_ = false;
    bool drawn_ = false;
    std::thread thread_;
};

}  // namespace polyorb
