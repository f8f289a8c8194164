// The resampling's threads: how many to start, and running one piece of work on them all.
#pragma once

#include <functional>

namespace polyorb {

// The cores this process may run on (taskset, a container's share), at least one. The one call
// to the system, in usable_cores_linux.cpp.
unsigned usableCores();

// The threads asked for (0: every usable core), but no more than there are jobs to share.
unsigned threadsFor(unsigned threads, int jobs);

// Runs work on threads threads, the calling thread among them, and waits for them all. As many as
// can be started take part, down to the calling thread alone.
void runOnThreads(unsigned threads, const std::function<void()>& work);

}  // namespace polyorb
