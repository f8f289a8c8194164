// Polling with a bound: the condition decides, the bound only ends a wait that would never end.
#pragma once

#include <chrono>
#include <thread>

namespace gui {

// Generous on purpose: a slow machine with software rendering must never reach it.
constexpr std::chrono::milliseconds waitBound{20000};

// Calls condition() every pause until it returns true or the bound has passed; returns its last
// answer.
template <class Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds bound = waitBound,
               std::chrono::milliseconds pause = std::chrono::milliseconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(pause);
    }
}

}  // namespace gui
