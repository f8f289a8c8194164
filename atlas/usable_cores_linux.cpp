// The cores the process may run on, from its affinity mask (Linux); where the mask cannot be
// read, the cores the standard library counts.
#include <sched.h>

#include <algorithm>
#include <thread>

#include "atlas_threads.h"

namespace polyorb {

unsigned usableCores() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof(set), &set) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace polyorb
