#include "output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace polyorb {

namespace {

// Writes bytes to a new file beside path; returns its name, or "" when that fails.
std::string writeTemporary(const OutputFile& file) {
    std::string name = file.path + ".tmp-XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        return "";
    }
    const std::uint8_t* data = file.bytes.data();
    std::size_t left = file.bytes.size();
    bool written = true;
    while (left > 0 && written) {
        const ssize_t count = write(fd, data, left);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        written = count > 0;
        if (written) {
            data += count;
            left -= static_cast<std::size_t>(count);
        }
    }
    // mkstemp makes the file private; the export is an ordinary file for its user.
    const mode_t mask = umask(0);
    umask(mask);
    written = written && fchmod(fd, 0666 & ~mask) == 0 && fsync(fd) == 0;
    written = close(fd) == 0 && written;
    if (!written) {
        std::remove(name.c_str());
        return "";
    }
    return name;
}

}  // namespace

std::string fileNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string withExtension(const std::string& path, const std::string& extension) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? path.substr(0, dot) : path) + extension;
}

bool writeAllOrNone(const std::vector<OutputFile>& files, std::string& failedPath) {
    std::vector<std::string> temporaries;
    bool complete = true;
    for (const OutputFile& file : files) {
        const std::string name = writeTemporary(file);
        if (name.empty()) {
            failedPath = file.path;
            complete = false;
            break;
        }
        temporaries.push_back(name);
    }
    // A target that cannot be replaced (a folder of that name, say) fails here, before any
    // other target is.
    for (std::size_t i = 0; complete && i < files.size(); ++i) {
        struct stat target {};
        if (stat(files[i].path.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) {
            failedPath = files[i].path;
            complete = false;
        }
    }
    for (std::size_t i = 0; complete && i < files.size(); ++i) {
        if (std::rename(temporaries[i].c_str(), files[i].path.c_str()) != 0) {
            failedPath = files[i].path;
            complete = false;
        }
    }
    if (!complete) {
        for (const std::string& name : temporaries) {
            std::remove(name.c_str());
        }
    }
    return complete;
}

}  // namespace polyorb
