// Writing the programs' files so that nothing of the user's is lost, whatever fails or strikes:
//
// - Before the work, OutputPlan::add looks at each target: its folder must exist and take a new
//   file (the temporary is made there at once), and a file already there is replaced only when
//   the caller's rule allows it. A file with more than one hard link is not replaced unless
//   forced: a new file under one of its names would part it from the others.
// - Each regular file goes to a temporary without a name where the system allows it (nothing is
//   left even after SIGKILL), otherwise to a hidden ".polyorb-XXXXXX" that SIGINT, SIGTERM and
//   SIGHUP remove (installOutputSignalHandling). A replaced file keeps its mode, and under root
//   its owner and group.
// - Just before a file takes its place its target is looked at again: one that appeared since
//   is kept (a target that was not there is placed without replacing anything), one that changed
//   is asked to the rule again.
// - A set of files is placed the main one (the first) last, so that a main file that names the
//   others appears only once they are all there; the caller gives its side files names that the
//   earlier main file does not use, and the earlier side files are removed after.
// - A target that is no regular file (a terminal, a pipe, a device, /dev/stdout, /dev/fd/N and
//   links to them) is written through in place: it cannot be replaced and holds nothing to keep.
//
// Every failure is one line naming the file (control characters escaped), the step and the
// system's reason.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace polyorb {

struct OutputFile {
    std::string path;
    std::vector<std::uint8_t> bytes;
    // The file was written by another library into the target's namedTemporary: bytes stay
    // empty, and the file is only flushed and placed.
    bool built = false;
};

// The name of a path without its folder, its folder ("." for none), and the path with its
// extension replaced.
std::string fileNameOf(const std::string& path);
std::string folderOf(const std::string& path);
std::string withExtension(const std::string& path, const std::string& extension);
// True for a terminal, a pipe, a device or a descriptor path (/dev/stdout, /dev/fd/N): written
// through in place, as no file of its own to replace.
bool writesInPlace(const std::string& path);
// The extension of a path's name in lower case, with its dot: ".png"; "" when it has none.
std::string lowerExtensionOf(const std::string& path);

// "" when the regular file at path may be replaced, otherwise the reason it may not, one line
// that names the file.
using ReplaceRule = std::function<std::string(const std::string& path)>;

// Progress of a long write, from 0 to 1.
using WriteProgress = std::function<void(double done)>;

// What OutputPlan::add found: the target is ready; what is there may not be replaced; or the
// target cannot be written at all (its folder missing or read-only, a folder in its place).
enum class TargetCheck { ready, refused, unwritable };

class OutputPlan {
  public:
    OutputPlan() = default;
    OutputPlan(const OutputPlan&) = delete;
    OutputPlan& operator=(const OutputPlan&) = delete;
    // Closes and removes every temporary not placed.
    ~OutputPlan();

    // Takes path as the next target, as it stands now. force replaces what is there whatever
    // rule and its links say. Anything but ready comes with the reason in failure.
    TargetCheck add(const std::string& path, const ReplaceRule& rule, bool force,
                    std::string& failure);

    // A hidden temporary with a name in the target's folder, for a library that writes a file by
    // its name (SQLite), in place of the unnamed one: SIGINT, SIGTERM and SIGHUP remove it, as
    // they do where no unnamed file can be made. "" with the reason in failure when the target
    // is written in place (a terminal or a pipe) or the name cannot be made.
    std::string namedTemporary(const std::string& path, std::string& failure);

    // A file to remove once every target is in place: the side file of an earlier export that
    // no new file names.
    void removeAfter(const std::string& path) { removals_.push_back(path); }

    // Writes the files, one for each target (by its path), then places them, the target added
    // first last. On failure no temporary is left and no target is touched, unless a
    // replacing rename fails after others went through.
    bool write(const std::vector<OutputFile>& files, std::string& failure,
               const WriteProgress& progress = {});

  private:
    struct Target {
        std::string path;   // as given, for messages
        std::string place;  // where the file goes: a link to a regular file followed
        ReplaceRule rule;
        bool force = false;
        bool inPlace = false;  // no regular file: written through
        bool existed = false;
        dev_t device = 0;
        ino_t inode = 0;
        mode_t mode = 0;
        uid_t owner = 0;
        gid_t group = 0;
        int fd = -1;
        std::string temporary;  // the named temporary, where no unnamed one could be made
    };

    bool fill(Target& target, const OutputFile& file, std::size_t& written, std::size_t total,
              const WriteProgress& progress, std::string& failure);
    bool place(Target& target, std::string& failure);
    // A hidden named temporary in the target's folder into target.fd, or -1 with errno.
    void openNamedTemporary(Target& target);
    void discard(Target& target);

    std::vector<Target> targets_;
    std::vector<std::string> removals_;
};

}  // namespace polyorb
