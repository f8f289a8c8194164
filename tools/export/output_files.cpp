/*
 * Writes a group of files in three passes: all temporaries, then a check of all targets, then the
 * renames. Until the last pass every failure can be undone by removing temporaries, which one
 * shared lambda does. The two name helpers work on the text of a path only and never look at the
 * disk.
 */
#include "output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace polyorb {

namespace {

// Writes bytes to a new file beside path; returns its name, or "" with the reason in error.
std::string writeTemporary(const OutputFile& file, int& error) {
    // The same folder means the same file system, which rename needs to replace a target in one
    // step. mkstemp overwrites the six X in place, so name then holds the real file name.
    std::string name = file.path + ".tmp-XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        error = errno;
        return "";
    }
    const std::uint8_t* data = file.bytes.data();
    std::size_t left = file.bytes.size();
    bool written = true;
    // write may take fewer bytes than offered, so the loop goes on from where it stopped; a call
    // interrupted by a signal is simply repeated.
    while (left > 0 && written) {
        const ssize_t count = write(fd, data, left);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        written = count > 0;
        if (!written) {
            // A count of zero sets no errno, so a reason is supplied for the message.
            error = count == 0 ? ENOSPC : errno;
        } else {
            data += count;
            left -= static_cast<std::size_t>(count);
        }
    }
    // mkstemp makes the file private; the export is an ordinary file for its user.
    const mode_t mask = umask(0);
    // The mask can only be read by setting it, so the old one is put back at once. A mask of 022
    // gives the file mode 0644.
    umask(mask);
    // fsync before any rename, so that a target's name does not come to stand for data still
    // missing from the disk.
    if (written && (fchmod(fd, 0666 & ~mask) != 0 || fsync(fd) != 0)) {
        written = false;
        error = errno;
    }
    // Closes after a failure too, but then keeps the first error.
    if (close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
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
    // A dot counts only after the last slash: "out.d/sphere" with ".obj" becomes
    // "out.d/sphere.obj". The extension brings its own dot.
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? path.substr(0, dot) : path) + extension;
}

bool writeAllOrNone(const std::vector<OutputFile>& files, std::string& failure) {
    std::vector<std::string> temporaries;
    // Copies reason into failure before removing anything, since strerror's text may be
    // overwritten by later calls. Temporaries already renamed no longer exist under their old
    // names, so removing those does nothing.
    const auto fail = [&](const std::string& path, const char* reason) {
        failure = "cannot write " + path + ": " + reason;
        for (const std::string& name : temporaries) {
            std::remove(name.c_str());
        }
        return false;
    };
    for (const OutputFile& file : files) {
        int error = 0;
        const std::string name = writeTemporary(file, error);
        if (name.empty()) {
            return fail(file.path, std::strerror(error));
        }
        temporaries.push_back(name);
    }
    // A target that cannot be replaced (a folder of that name, say) fails here, before any
    // other target is.
    for (const OutputFile& file : files) {
        struct stat target {};
        // A failing stat is no obstacle here: usually the target does not exist yet.
        if (stat(file.path.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) {
            return fail(file.path, "something other than a file is in the way");
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        // temporaries[i] belongs to files[i] because the first loop pushed one name per file, in
        // order.
        if (std::rename(temporaries[i].c_str(), files[i].path.c_str()) != 0) {
            return fail(files[i].path, std::strerror(errno));
        }
    }
    return true;
}

}  // namespace polyorb
