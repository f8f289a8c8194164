// The bytes zlib's inflate has written since the last reset, for every caller in this test
// process: libpng's inflate calls reach the counting inflate of inflate_count.cpp, which hands
// them on to zlib's.
#pragma once

#include <cstdint>

namespace atlastest {

void resetInflatedBytes();
std::uint64_t inflatedBytes();

}  // namespace atlastest
