// Linux: the kernel names the running program's file in /proc/self/exe.
#include <unistd.h>

#include <climits>

#include "executable_path.h"

namespace polyorb {

std::string executablePath() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    return length > 0 && static_cast<std::size_t>(length) < sizeof path
               ? std::string(path, static_cast<std::size_t>(length))
               : std::string();
}

}  // namespace polyorb
