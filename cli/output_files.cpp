#include "output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace polyorb {

namespace {

struct Failure {
    const char* step = nullptr;
    int error = 0;
};

std::string describe(const std::string& path, const Failure& failure) {
    return std::string("cannot ") + failure.step + " " + path + ": " + std::strerror(failure.error);
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Writes all bytes to fd; false with the reason in failure.
bool writeAll(int fd, const std::vector<std::uint8_t>& bytes, Failure& failure) {
    const std::uint8_t* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t count = write(fd, data, left);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            failure = {"write", count == 0 ? ENOSPC : errno};
            return false;
        }
        data += count;
        left -= static_cast<std::size_t>(count);
    }
    return true;
}

// Writes the file to a new file in the target's folder; returns its name, or "" with the reason.
// The name is short, so that it fits beside a target whose own name takes the whole NAME_MAX.
std::string writeTemporary(const OutputFile& file, Failure& failure) {
    std::string name = folderOf(file.path) + ".polyorb-XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        failure = {"open", errno};
        return "";
    }
    bool written = writeAll(fd, file.bytes, failure);
    // mkstemp makes the file private; the output is an ordinary file for its user.
    const mode_t mask = umask(0);
    umask(mask);
    if (written && fchmod(fd, 0666 & ~mask) != 0) {
        written = false;
        failure = {"write", errno};
    }
    if (written && fsync(fd) != 0) {
        written = false;
        failure = {"flush", errno};
    }
    if (close(fd) != 0 && written) {
        written = false;
        failure = {"close", errno};
    }
    if (!written) {
        std::remove(name.c_str());
        return "";
    }
    return name;
}

// A device or pipe in the target's place, written as it stands. Each step is checked on its own:
// a full device may show only at the flush or the close.
bool writeInPlace(const OutputFile& file, std::string& failure) {
    std::FILE* stream = std::fopen(file.path.c_str(), "wb");
    if (stream == nullptr) {
        failure = describe(file.path, {"open", errno});
        return false;
    }
    Failure failed;
    if (!file.bytes.empty() &&
        std::fwrite(file.bytes.data(), 1, file.bytes.size(), stream) != file.bytes.size()) {
        failed = {"write", errno};
    } else if (std::fflush(stream) != 0) {
        failed = {"flush", errno};
    }
    if (std::fclose(stream) != 0 && failed.step == nullptr) {
        failed = {"close", errno};
    }
    if (failed.step != nullptr) {
        failure = describe(file.path, failed);
        return false;
    }
    return true;
}

bool isThereAndNotRegular(const std::string& path) {
    struct stat target {};
    return stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode);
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

bool writeAllOrNone(const std::vector<OutputFile>& files, std::string& failure) {
    std::vector<std::string> temporaries;
    const auto fail = [&](const std::string& text) {
        failure = text;
        for (const std::string& name : temporaries) {
            std::remove(name.c_str());
        }
        return false;
    };
    for (const OutputFile& file : files) {
        Failure failed;
        const std::string name = writeTemporary(file, failed);
        if (name.empty()) {
            return fail(describe(file.path, failed));
        }
        temporaries.push_back(name);
    }
    // A target that cannot be replaced (a folder of that name, say) fails here, before any
    // other target is.
    for (const OutputFile& file : files) {
        if (isThereAndNotRegular(file.path)) {
            return fail("cannot write " + file.path +
                        ": something other than a file is in the way");
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (std::rename(temporaries[i].c_str(), files[i].path.c_str()) != 0) {
            return fail(describe(files[i].path, {"rename", errno}));
        }
    }
    return true;
}

bool writeOutputFile(const OutputFile& file, std::string& failure) {
    if (isThereAndNotRegular(file.path)) {
        return writeInPlace(file, failure);
    }
    return writeAllOrNone({file}, failure);
}

}  // namespace polyorb
