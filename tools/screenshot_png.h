// A minimal PNG writer for window pictures: 8-bit RGB, no interlace, one zlib stream.
#pragma once

#include <string>

#include "screenshot_picture.h"

// Writes picture to path; returns false when the file cannot be written or compressed.
bool writePng(const std::string& path, const Picture& picture);
