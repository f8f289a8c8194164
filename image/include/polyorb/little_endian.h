// Appending numbers to a byte buffer in little-endian order, whatever the machine's order: the
// BMP writer's headers and the export's binary files.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace polyorb {

inline void appendUint16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void appendUint32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// The float's own bits, unchanged.
inline void appendFloat(std::vector<std::uint8_t>& out, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    appendUint32(out, bits);
}

}  // namespace polyorb
