#include <sys/mman.h>

#include "bmp_internal.h"

namespace polyorb {

void resizeFresh(std::vector<uint8_t>& buffer, size_t size) {
    constexpr uintptr_t hugePage = uintptr_t{2} << 20;
    buffer.reserve(size);
    // Untouched yet: where whole huge pages fit inside, a hint lets the kernel fault them in 2 MiB
    // at a time rather than 4 KiB, which for a picture of megabytes is most of its read time.
    // Without transparent huge pages the hint is refused and nothing changes.
    // Measured here: a 6 MiB atlas read two to three times faster in huge pages, but buffers of
    // hundreds of megabytes were at times several times slower to touch first, so the hint stops
    // at 64 MiB (an atlas of 4096 x 4096 at 32 bits).
    constexpr size_t hintedUpTo = size_t{64} << 20;
    if (size >= 2 * hugePage && size <= hintedUpTo) {
        const uintptr_t begin = reinterpret_cast<uintptr_t>(buffer.data());
        const uintptr_t first = (begin + hugePage - 1) & ~(hugePage - 1);
        const uintptr_t last = (begin + size) & ~(hugePage - 1);
        if (last > first) {
            ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
        }
    }
    buffer.resize(size);
}

}  // namespace polyorb
