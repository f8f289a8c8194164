/*
 * Writes a set of output files so that each regular one appears under its name only when its
 * content is complete. Targets are added first, which opens a temporary in each one's folder; a
 * library may then ask for a named temporary; the write call fills and flushes all of them before
 * it places any. The list of targets carries the open descriptors and temporary names between
 * these steps, and whatever is still open or named at the end is cleaned up by the destructor.
 * Named temporaries are also registered for removal by signals, so registering and forgetting must
 * keep step with the names on disk.
 */
#include "output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "option_table.h"
#include "output_platform.h"

namespace polyorb {

namespace {

// The error comes as a number, so nothing done while the message is built can change it. EISDIR on
// "out" with the step "write" gives "cannot write out: Is a directory".
std::string describe(const char* step, const std::string& path, int error) {
    return std::string("cannot ") + step + " " + printableText(path) + ": " + std::strerror(error);
}

// Writes all bytes to fd, reporting the share done; the reason in error on failure.
bool writeAll(int fd, const std::vector<std::uint8_t>& bytes, std::size_t& written,
              std::size_t total, const WriteProgress& progress, int& error) {
    // Pieces of 4 MiB, so that progress moves on a large file.
    constexpr std::size_t piece = std::size_t{4} << 20;
    // The system may take fewer bytes than offered, so the loop goes on from what was really
    // written. 10 MiB goes out as 4, 4 and 2 MiB when each call takes all it is given. With no
    // bytes there is no call and no progress report.
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const ssize_t count =
            ::write(fd, bytes.data() + offset, std::min(piece, bytes.size() - offset));
        // A signal came before anything was written; the same piece is tried again.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // A count of 0 sets no errno, so it is reported as a full disk; retrying it could loop
        // forever.
        if (count <= 0) {
            error = count == 0 ? ENOSPC : errno;
            return false;
        }
        offset += static_cast<std::size_t>(count);
        // This count runs on across all files of the set, so progress does not start again at each
        // one.
        written += static_cast<std::size_t>(count);
        if (progress && total > 0) {
            progress(static_cast<double>(written) / static_cast<double>(total));
        }
    }
    return true;
}

// A hidden name beside path that nothing uses yet, for a link that a rename then moves over path.
// The name is short, so that it fits beside a target whose own name takes the whole NAME_MAX.
std::string freshNameBeside(const std::string& path) {
    // Nothing here looks at the disk. The caller learns that a name is taken when linking to it
    // fails with EEXIST, and then asks for another.
    static std::mt19937 random(std::random_device{}());
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = folderOf(path) + "/.polyorb-";
    for (int i = 0; i < 6; ++i) {
        // The size less one, 62, leaves out the terminating zero of the array.
        name += letters[random() % (sizeof letters - 1)];
    }
    return name;
}

// The file a link at path points to, followed while links lead to links. path itself when it is
// no link.
std::string followLinks(const std::string& path) {
    std::string place = path;
    // The limit ends a circle of links, which would otherwise never finish. A link whose file is
    // missing leads to that missing path, so the new file is made where the link points.
    for (int depth = 0; depth < 40; ++depth) {
        std::string target = linkTarget(place);
        if (target.empty()) {
            return place;
        }
        place = std::move(target);
    }
    return place;
}

}  // namespace

// A path that ends in a slash gives an empty name.
std::string fileNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool writesInPlace(const std::string& path) {
    struct stat status {};
    // stat follows links, so a link to a device counts as the device. A path with nothing there
    // gives false and is handled as a new regular file.
    return isDescriptorPath(path) || (stat(path.c_str(), &status) == 0 &&
                                      !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode));
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // The root is kept as "/", since cutting "/a" at its slash would leave an empty folder.
    // "a/b/c" gives "a/b".
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string withExtension(const std::string& path, const std::string& extension) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a folder: "out.v2/mesh" with ".glb" becomes
    // "out.v2/mesh.glb", not "out.glb". Only the last extension goes: "a.tar.gz" becomes
    // "a.tar.glb".
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? path.substr(0, dot) : path) + extension;
}

std::string lowerExtensionOf(const std::string& path) {
    const std::string name = fileNameOf(path);
    const std::size_t dot = name.rfind('.');
    // A name that is only an extension (".png") has none.
    if (dot == std::string::npos || dot == 0) {
        return "";
    }
    std::string extension = name.substr(dot);
    // ASCII letters only, so the result does not depend on the locale: "Mesh.GLB" gives ".glb".
    for (char& letter : extension) {
        if (letter >= 'A' && letter <= 'Z') {
            letter = static_cast<char>(letter - 'A' + 'a');
        }
    }
    return extension;
}

// A target already placed has descriptor -1 and no temporary name, as has one written in place, so
// nothing is done for it.
OutputPlan::~OutputPlan() {
    for (Target& target : targets_) {
        discard(target);
    }
}

void OutputPlan::discard(Target& target) {
    // For an unnamed file, closing is the whole cleanup: with no name and no descriptor left the
    // system frees it.
    if (target.fd >= 0) {
        close(target.fd);
        target.fd = -1;
    }
    if (!target.temporary.empty()) {
        // Removed first and forgotten after, so a signal between the two still finds the name
        // registered.
        unlink(target.temporary.c_str());
        forgetTemporary(target.temporary);
        target.temporary.clear();
    }
}

TargetCheck OutputPlan::add(const std::string& path, const ReplaceRule& rule, bool force,
                            std::string& failure) {
    Target target;
    target.path = path;
    target.rule = rule;
    target.force = force;
    struct stat status {};
    const bool there = stat(path.c_str(), &status) == 0;
    if (there && S_ISDIR(status.st_mode)) {
        failure = describe("write", path, EISDIR);
        return TargetCheck::unwritable;
    }
    // No rule is asked and no temporary made, since nothing is replaced; the write call opens the
    // path itself.
    if (writesInPlace(path)) {
        target.inPlace = true;
        targets_.push_back(std::move(target));
        return TargetCheck::ready;
    }
    // A link to a file is followed, so that the link stays and its file gets the new content.
    target.place = followLinks(path);
    if (there) {
        target.existed = true;
        // Device and inode together identify the file, so that place can tell whether it is still
        // the same one.
        target.device = status.st_dev;
        target.inode = status.st_ino;
        // Permission bits with set-user-ID, set-group-ID and sticky; the file type bits are
        // dropped.
        target.mode = status.st_mode & 07777;
        target.owner = status.st_uid;
        target.group = status.st_gid;
        if (!force && status.st_nlink > 1) {
            failure = printableText(path) + " has " + std::to_string(status.st_nlink) +
                      " hard links; a new file would part this name from the others, so it is "
                      "not replaced (--force replaces this name alone)";
            return TargetCheck::refused;
        }
        const std::string refusal = force ? "" : rule(path);
        if (!refusal.empty()) {
            failure = refusal;
            return TargetCheck::refused;
        }
    } else {
        // The mask can be read only by setting it, so it is set to 0 and put back at once. With a
        // mask of 022 a new file gets mode 0644.
        const mode_t mask = umask(0);
        umask(mask);
        target.mode = 0666 & ~mask;
    }
    // The folder of the followed path, not of the link: a link or rename works only within one
    // file system.
    const std::string folder = folderOf(target.place);
    target.fd = openUnnamedFile(folder);
    // These errors are taken to mean that no unnamed file can be made here, so a named one is
    // tried. Any other, such as a folder without write permission, is reported as it is.
    if (target.fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        openNamedTemporary(target);
    }
    if (target.fd < 0) {
        failure = describe("create a file in folder", folder, errno);
        return TargetCheck::unwritable;
    }
    // Only a ready target is kept, so a refused one takes no part in the write call.
    targets_.push_back(std::move(target));
    return TargetCheck::ready;
}

void OutputPlan::openNamedTemporary(Target& target) {
    std::string name = folderOf(target.place) + "/.polyorb-XXXXXX";
    // mkostemp writes the chosen letters over the X's in name, which from here on holds the real
    // file name.
    target.fd = mkostemp(name.data(), O_CLOEXEC);
    // Registered before the work, the name is removed by a signal whenever it comes.
    if (target.fd >= 0 && !registerTemporary(name)) {
        // Saved because close and unlink may change errno, which the callers read for their
        // message when fd is -1.
        const int error = errno;
        close(target.fd);
        unlink(name.c_str());
        target.fd = -1;
        errno = error;
    } else if (target.fd >= 0) {
        target.temporary = name;
    }
}

std::string OutputPlan::namedTemporary(const std::string& path, std::string& failure) {
    // Finds the target by the path exactly as it was given to add, so add must come first.
    const auto target = std::find_if(targets_.begin(), targets_.end(),
                                     [&](const Target& t) { return t.path == path; });
    if (target == targets_.end() || target->inPlace) {
        failure = "cannot write " + printableText(path) +
                  ": it is no regular file, and this file is written only as one";
        return "";
    }
    // An unnamed file is given up for a named one; if add already had to make a named one, that is
    // returned, and so is the name from an earlier call. The descriptor stays open on the same
    // file, which lets fill set the mode and flush what the library wrote there. This holds while
    // the library writes into the file rather than putting another in its place.
    if (target->temporary.empty()) {
        close(target->fd);
        target->fd = -1;
        openNamedTemporary(*target);
        if (target->fd < 0) {
            failure = describe("create a file in folder", folderOf(target->place), errno);
            return "";
        }
    }
    return target->temporary;
}

bool OutputPlan::fill(Target& target, const OutputFile& file, std::size_t& written,
                      std::size_t total, const WriteProgress& progress, std::string& failure) {
    int error = 0;
    if (!file.built && !writeAll(target.fd, file.bytes, written, total, progress, error)) {
        failure = describe("write", target.path, error);
        return false;
    }
    // The owner first: a change of owner clears the set-user-ID bits that the mode then sets.
    if (target.existed && !copyOwner(target.fd, target.owner, target.group)) {
        failure = describe("keep the owner of", target.path, errno);
        return false;
    }
    // Set on the descriptor, past the umask. mkostemp creates its file with mode 0600, so without
    // this a new file would stay private to its owner.
    if (fchmod(target.fd, target.mode) != 0) {
        failure = describe("keep the mode of", target.path, errno);
        return false;
    }
    // Before the rename, so that a crash cannot leave the final name on content that never reached
    // the disk. It also brings out write errors the system had put off. The descriptor stays open,
    // since place still needs it to link an unnamed file.
    if (fsync(target.fd) != 0) {
        failure = describe("flush", target.path, errno);
        return false;
    }
    return true;
}

bool OutputPlan::place(Target& target, std::string& failure) {
    struct stat now {};
    // lstat, since links were followed in add: a link put here since then is seen as itself and
    // refused as no regular file.
    const bool there = lstat(target.place.c_str(), &now) == 0;
    // A file that existed at the start but is gone now is placed like a new one. One that has
    // appeared since does not count as replacing, so the placing below fails with EEXIST and keeps
    // it.
    const bool replacing = there && target.existed;
    if (replacing) {
        if (!S_ISREG(now.st_mode)) {
            failure = "cannot write " + printableText(target.path) +
                      ": something other than a file took its place meanwhile; it is kept";
            return false;
        }
        // What is there now, the file seen at the start or another, must still be the
        // program's to replace.
        const bool same = now.st_dev == target.device && now.st_ino == target.inode;
        const std::string refusal = target.force ? "" : target.rule(target.path);
        if (!refusal.empty() || (!same && !target.force && now.st_nlink > 1)) {
            failure = refusal.empty()
                          ? printableText(target.path) + " changed meanwhile; it is kept"
                          : refusal;
            return false;
        }
    }
    if (!replacing) {
        // Both ways fail when the name is taken, in one step with the placing, so a file that
        // appears after the lstat above is not overwritten.
        const bool placed = target.temporary.empty()
                                ? linkUnnamedFile(target.fd, target.place)
                                : renameWithoutReplacing(target.temporary, target.place);
        if (!placed) {
            failure = errno == EEXIST
                          ? printableText(target.path) + " appeared meanwhile; it is kept"
                          : describe("rename", target.path, errno);
            return false;
        }
    } else {
        std::string from = target.temporary;
        if (from.empty()) {
            // An unnamed file cannot replace: it gets a hidden name first, for the rename.
            for (int attempt = 0; attempt < 100 && from.empty(); ++attempt) {
                const std::string name = freshNameBeside(target.place);
                // Registered before the link exists, so a signal finds the name whenever it comes.
                // A clash is rare, with 62^6 or about 57 thousand million names, but leads to
                // another try; any other error ends the attempt.
                if (registerTemporary(name) && linkUnnamedFile(target.fd, name)) {
                    from = name;
                } else if (errno != EEXIST) {
                    forgetTemporary(name);
                    failure = describe("rename", target.path, errno);
                    return false;
                } else {
                    forgetTemporary(name);
                }
            }
            // Recorded before the rename, so that if it fails, discard removes the hidden name.
            target.temporary = from;
        }
        // The rename swaps the file in one step: a reader opens either the old content or the new,
        // never a mixture.
        if (std::rename(from.c_str(), target.place.c_str()) != 0) {
            failure = describe("rename", target.path, errno);
            return false;
        }
    }
    // The temporary name no longer exists after the move. Forgotten here, it cannot later be
    // unlinked by a signal or the destructor.
    if (!target.temporary.empty()) {
        forgetTemporary(target.temporary);
        target.temporary.clear();
    }
    close(target.fd);
    target.fd = -1;
    return true;
}

bool OutputPlan::write(const std::vector<OutputFile>& files, std::string& failure,
                       const WriteProgress& progress) {
    std::size_t total = 0;
    for (const OutputFile& file : files) {
        // Files built by a library have no bytes here, so progress covers only what this call
        // writes itself.
        total += file.bytes.size();
    }
    std::size_t written = 0;
    // All content is written before any file is placed, so a full disk shows up while the old
    // files are still there. An early return leaves the temporaries to the destructor.
    for (Target& target : targets_) {
        const auto file = std::find_if(files.begin(), files.end(),
                                       [&](const OutputFile& f) { return f.path == target.path; });
        // Every target needs a file with its path; a file whose path was never added is passed
        // over.
        if (file == files.end()) {
            failure = "cannot write " + printableText(target.path) + ": nothing was made for it";
            return false;
        }
        if (target.inPlace) {
            // A terminal or a pipe: written as it stands, outside the held signals, since a
            // reader may keep it waiting.
            const int fd = open(target.path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (fd < 0) {
                failure = describe("open", target.path, errno);
                return false;
            }
            int error = 0;
            const bool done = writeAll(fd, file->bytes, written, total, progress, error);
            // A failed close is reported only after a complete write; otherwise the write error
            // came first and is the one to name. The descriptor is closed either way.
            if (close(fd) != 0 && done) {
                failure = describe("close", target.path, errno);
                return false;
            }
            if (!done) {
                failure = describe("write", target.path, error);
                return false;
            }
        } else if (!fill(target, *file, written, total, progress, failure)) {
            return false;
        }
    }
    // Held from here so that a signal does not stop the program between two placings; both ways
    // out below release it.
    holdSignals();
    // Targets 0, 1, 2 are placed as 1, 2, 0. The pointers stay valid because targets_ does not
    // change from here on.
    std::vector<Target*> order;
    for (std::size_t i = 1; i < targets_.size(); ++i) {
        order.push_back(&targets_[i]);
    }
    if (!targets_.empty()) {
        order.push_back(&targets_[0]);
    }
    std::vector<Target*> placed;
    for (Target* target : order) {
        if (target->inPlace) {
            continue;
        }
        if (!place(*target, failure)) {
            // Only the new names can be taken back; a file that was replaced stays replaced.
            for (Target* done : placed) {
                // The target that failed is not in this list; its temporary is removed by the
                // destructor.
                if (!done->existed) {
                    unlink(done->place.c_str());
                }
            }
            releaseSignals();
            return false;
        }
        placed.push_back(target);
    }
    // Reached only when every target is in place: after a failure the earlier main file may still
    // be there and need its side files. The result of unlink is ignored, so a file already gone is
    // no failure.
    for (const std::string& path : removals_) {
        unlink(path.c_str());
    }
    releaseSignals();
    return true;
}

}  // namespace polyorb
