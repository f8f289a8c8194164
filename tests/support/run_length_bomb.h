// A picture made to exhaust a reader's memory, for the tests that it is refused before its pixels.
#pragma once

#include <cstdint>
#include <vector>

namespace polyorbtest {

// An 8-bit run-length BMP of about 1 kB declaring side x side pixels, far more than its bytes
// can code.
std::vector<std::uint8_t> runLengthBomb(std::int32_t side);

}  // namespace polyorbtest
