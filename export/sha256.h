// SHA-256 (FIPS 180-4), for the page's Content-Security-Policy, which allows its own script and
// style by their hashes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace polyorb {

std::array<std::uint8_t, 32> sha256Of(const std::string& bytes);

}  // namespace polyorb
