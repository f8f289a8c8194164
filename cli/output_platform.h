// The system calls behind output_files.cpp that are Linux's own: unnamed temporary files linked
// into place, renames that replace nothing, links and descriptor paths, file owners, and the
// signals that must not leave a temporary file behind. Each returns false (or -1) with errno set.
#pragma once

#include <sys/types.h>

#include <string>

namespace polyorb {

// Ignores SIGXFSZ, so that a write past the file size limit fails with EFBIG instead of ending
// the process, and makes SIGINT, SIGTERM and SIGHUP remove the registered temporaries before
// they end the process as they would have. A signal the process was started ignoring (nohup)
// stays ignored.
void installOutputSignalHandling();

// A temporary file the signal handlers remove; at most a few at a time.
bool registerTemporary(const std::string& path);
void forgetTemporary(const std::string& path);

// Holds SIGINT, SIGTERM and SIGHUP back from the calling thread: while a set of files is put in
// place, so that a signal ends the process before or after, never between two of the renames;
// and for good in a helper thread, so that the handlers run on the main one.
void holdSignals();
void releaseSignals();

// A new file without a name in folder, open for writing: nothing to remove if the process dies.
// -1 where the system or the file system cannot make one.
int openUnnamedFile(const std::string& folder);
// Gives the unnamed file fd the name path; fails with EEXIST when something is there.
bool linkUnnamedFile(int fd, const std::string& path);

// Renames from to to unless something is at to (EEXIST then).
bool renameWithoutReplacing(const std::string& from, const std::string& to);

// True when path reaches a file through an open descriptor (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N or a link to one of them): such a link is no file of its own to replace.
bool isDescriptorPath(const std::string& path);

// Where the link at link points, joined to the link's folder when relative; "" when it is no
// link.
std::string linkTarget(const std::string& link);

// Gives fd the owner and group of a file it replaces, where this process may (as root).
bool copyOwner(int fd, uid_t owner, gid_t group);

}  // namespace polyorb
