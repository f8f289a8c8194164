// What a file is, told by its first bytes rather than its name: a picture named .bmp may well be
// a JPEG, and a user's photo must never be taken for an old atlas to replace.
#pragma once

#include <string>

namespace polyorb {

enum class FileKind { missing, notRegular, empty, unreadable, bmp, png, jpeg, sqlite, other };

// missing when nothing is at path, notRegular for a folder, device or pipe (never opened, so a
// pipe cannot block), empty for a regular file of no bytes, otherwise the kind its signature
// shows (other when none); unreadable when it cannot be opened for reading.
FileKind fileKindOf(const std::string& path);
// Why the file at path cannot be opened for reading: the system's text, "" when it can.
std::string whyUnreadable(const std::string& path);

// True when both paths name one existing file, however they reach it (relative paths, links):
// a program never writes over the picture it reads.
bool isSameFile(const std::string& a, const std::string& b);

}  // namespace polyorb
