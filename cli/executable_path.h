// Where the running program's own file is: the viewer's atlas and the GDAL reader lie relative to
// it.
#pragma once

#include <string>

namespace polyorb {

// The running program's own file, whatever folder it was started from; "" when unknown.
std::string executablePath();

}  // namespace polyorb
