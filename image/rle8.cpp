#include <algorithm>
#include <cstring>

#include "bmp_internal.h"

namespace polyorb {

void decodeRle8(const uint8_t* stream, size_t streamSize, uint8_t* out, size_t outSize) {
    size_t in = 0;
    size_t at = 0;
    while (streamSize - in >= 2) {
        const size_t first = stream[in];
        const size_t second = stream[in + 1];
        in += 2;
        if (first > 0) {  // encoded run
            const size_t count = std::min(first, outSize - at);
            std::memset(out + at, static_cast<int>(second), count);
            at += count;
        } else if (second == 1) {  // end of picture
            return;
        } else if (second == 2) {  // delta: offsets consumed, position unchanged
            in += std::min<size_t>(2, streamSize - in);
        } else if (second >= 3) {  // absolute run, padded to an even length
            const size_t count = std::min({second, streamSize - in, outSize - at});
            std::memcpy(out + at, stream + in, count);
            at += count;
            in += std::min(second + (second & 1), streamSize - in);
        }
        // 0, 0 (end of line) only consumes its pair: rows are coded in full.
    }
}

}  // namespace polyorb
