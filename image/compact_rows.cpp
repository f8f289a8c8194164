#include <cstring>

#include "bmp_internal.h"

namespace polyorb {

void compactRows(uint8_t* data, size_t rowBytes, size_t pad, size_t rows) {
    // Each row moves down by i * pad bytes; while that is less than a row, source and target
    // overlap, hence memmove. Increasing order never overwrites a row not yet moved.
    for (size_t i = 1; i < rows; ++i) {
        std::memmove(data + i * rowBytes, data + i * (rowBytes + pad), rowBytes);
    }
}

}  // namespace polyorb
