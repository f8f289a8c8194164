// A picture of a failed test, kept for a look afterwards.
#pragma once

#include <string>

#include "screenshot_picture.h"

namespace gui {

// Writes picture as <folder>/<suite>.<test>[-label].png when the current test has failed.
void keepPictureOnFailure(const polyorb::Picture& picture, const std::string& folder,
                          const std::string& label = "");

}  // namespace gui
