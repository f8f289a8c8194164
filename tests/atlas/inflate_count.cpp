// An inflate of the test executable's own: the dynamic linker binds libpng's calls to it before
// zlib's, so the tests can count the work a PNG asks for in bytes, without timing it.
#include "inflate_count.h"

#include <dlfcn.h>
#include <zlib.h>

#include <atomic>

namespace {

std::atomic<std::uint64_t> inflated{0};

}  // namespace

extern "C" int inflate(z_streamp stream, int flush) {
    using Inflate = int (*)(z_streamp, int);
    static const Inflate zlibInflate = reinterpret_cast<Inflate>(dlsym(RTLD_NEXT, "inflate"));
    const uInt room = stream->avail_out;
    const int result = zlibInflate(stream, flush);
    inflated += room - stream->avail_out;
    return result;
}

namespace atlastest {

void resetInflatedBytes() {
    inflated = 0;
}

std::uint64_t inflatedBytes() {
    return inflated;
}

}  // namespace atlastest
