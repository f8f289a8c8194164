// What a file is, told by its first bytes rather than its name: a picture named .bmp may well be
// a JPEG, and a user's photo must never be taken for an old atlas to replace.
#pragma once

#include <string>

namespace polyorb {

enum class FileKind { missing, notRegular, empty, bmp, png, jpeg, other };

// missing when nothing is at path, notRegular for a folder, device or pipe (never opened, so a
// pipe cannot block), empty for a regular file of no bytes, otherwise the kind its signature
// shows; other also for an unreadable file.
FileKind fileKindOf(const std::string& path);

// True when both paths name one existing file, however they reach it (relative paths, links):
// a program never writes over the picture it reads.
bool isSameFile(const std::string& a, const std::string& b);

}  // namespace polyorb
