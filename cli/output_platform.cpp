/*
 * Wraps the Linux calls that put output files in place and clears up temporaries when a signal
 * ends the process. A fixed table of path slots is shared between ordinary code and the signal
 * handler: registerTemporary fills a slot, forgetTemporary frees it, and onEndingSignal unlinks
 * what is still marked. The handler does nothing for a registered path until
 * installOutputSignalHandling has run. The link, rename and descriptor helpers do not touch the
 * table.
 */
#include "output_platform.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "output_files.h"

namespace polyorb {

namespace {

// Fixed storage: the handler may touch nothing that allocates.
constexpr int slotCount = 8;
char temporaryNames[slotCount][PATH_MAX];
// The flag alone says whether the name at the same index counts; sig_atomic_t is read and written
// whole even when a handler interrupts.
volatile sig_atomic_t slotUsed[slotCount];

const int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};

void onEndingSignal(int signalNumber) {
    for (int i = 0; i < slotCount; ++i) {
        if (slotUsed[i] != 0) {
            unlink(temporaryNames[i]);
        }
    }
    // Ended by the signal itself, so the caller sees it (a shell shows 128 + the signal).
    signal(signalNumber, SIG_DFL);
    // A signal is blocked while its own handler runs, so without unblocking it the raise below
    // would stay pending until the handler returned.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signalNumber);
}

sigset_t endingSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int number : endingSignals) {
        sigaddset(&set, number);
    }
    return set;
}

}  // namespace

void installOutputSignalHandling() {
    signal(SIGXFSZ, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    for (int number : endingSignals) {
        // A signal ignored from the start stays ignored: nohup and background jobs rely on it.
        struct sigaction before {};
        if (sigaction(number, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
            sigaction(number, &action, nullptr);
        }
    }
}

bool registerTemporary(const std::string& path) {
    // A path of exactly PATH_MAX bytes is refused too, as its closing NUL would not fit the slot.
    if (path.size() >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return false;
    }
    for (int i = 0; i < slotCount; ++i) {
        if (slotUsed[i] == 0) {
            std::memcpy(temporaryNames[i], path.c_str(), path.size() + 1);
            // The flag goes up after the name is in, since the handler unlinks whatever a raised
            // flag stands for.
            slotUsed[i] = 1;
            return true;
        }
    }
    errno = EMFILE;
    return false;
}

void forgetTemporary(const std::string& path) {
    for (int i = 0; i < slotCount; ++i) {
        // The loop runs on after a match, so a path registered twice is freed in both slots; an
        // unknown path changes nothing.
        if (slotUsed[i] != 0 && path == temporaryNames[i]) {
            slotUsed[i] = 0;
        }
    }
}

void holdSignals() {
    const sigset_t set = endingSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// Unblocks outright instead of restoring an earlier mask, so holds do not nest: an inner release
// ends the outer hold as well. A signal that came in meanwhile is delivered here.
void releaseSignals() {
    const sigset_t set = endingSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

int openUnnamedFile(const std::string& folder) {
    // The link into place goes through /proc/self/fd; without it the file could not be named.
    static const bool procThere = access("/proc/self/fd", X_OK) == 0;
    // The check runs once per process, so errno is set here for the later calls too.
    if (!procThere) {
        errno = EOPNOTSUPP;
        return -1;
    }
    // O_EXCL is left out because it would forbid linking the file to a name later.
    return open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
}

bool linkUnnamedFile(int fd, const std::string& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // The /proc entry is a symbolic link; without AT_SYMLINK_FOLLOW linkat would try to link that
    // entry and not the open file.
    return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool renameWithoutReplacing(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // Other errors, EEXIST among them, are final, and errno stays as the caller needs it.
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // A file system without the flag: a second name that cannot replace, then the first goes.
    if (link(from.c_str(), to.c_str()) != 0) {
        return false;
    }
    unlink(from.c_str());
    return true;
}

// Follows the links one at a time, because resolving the path in one go would skip the step
// through /proc. With /dev/stdout pointing to /proc/self/fd/1, the first link lies in /dev and the
// second in /proc, so the answer is true. A plain file or a missing path ends the walk with false.
bool isDescriptorPath(const std::string& path) {
    std::string link = path;
    // As many links as the system itself follows.
    for (int depth = 0; depth < 40; ++depth) {
        struct stat status {};
        if (lstat(link.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return false;
        }
        struct statfs system {};
        if (statfs(folderOf(link).c_str(), &system) == 0 && system.f_type == PROC_SUPER_MAGIC) {
            return true;
        }
        link = linkTarget(link);
        if (link.empty()) {
            return false;
        }
    }
    return false;
}

std::string linkTarget(const std::string& link) {
    char target[PATH_MAX];
    // One byte stays free because readlink writes no closing NUL.
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    if (length < 0) {
        return "";
    }
    target[length] = '\0';
    return target[0] == '/' ? std::string(target) : folderOf(link) + "/" + target;
}

bool copyOwner(int fd, uid_t owner, gid_t group) {
    // Without root a change of owner would normally be refused, so not trying it counts as
    // success.
    if (geteuid() != 0) {
        return true;
    }
    return fchown(fd, owner, group) == 0;
}

}  // namespace polyorb
