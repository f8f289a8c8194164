// Window pictures as PNG files: 8-bit RGB, encoded by the project's PNG encoder.
#pragma once

#include <string>

#include "screenshot_picture.h"

namespace polyorb {

// Writes picture to path; returns false when the picture is incomplete or the file cannot be
// written, and then, for a file that cannot be written, *failure (when given) says why.
bool writePng(const std::string& path, const Picture& picture, std::string* failure = nullptr);

}  // namespace polyorb
