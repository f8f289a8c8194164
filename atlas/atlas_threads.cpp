// Threads started as they can be had: where the system refuses more, fewer share the work.
#include "atlas_threads.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace polyorb {

unsigned threadsFor(unsigned threads, int jobs) {
    return std::max(1u,
                    std::min(threads == 0 ? usableCores() : threads, static_cast<unsigned>(jobs)));
}

void runOnThreads(unsigned threads, const std::function<void()>& work) {
    std::vector<std::thread> pool;
    try {
        pool.reserve(threads - 1);
        for (unsigned t = 1; t < threads; ++t) {
            pool.emplace_back(work);
        }
    } catch (const std::system_error&) {
        // No more threads to be had: those started and this one share the work.
    } catch (const std::bad_alloc&) {
    }
    work();
    for (std::thread& thread : pool) {
        thread.join();
    }
}

}  // namespace polyorb
