#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vesk {

// The SHA-256 digest of a line's bytes: what the archive's key holds in place of the line,
// whose length has no bound.
using LineDigest = std::array<std::uint8_t, 32>;

[[nodiscard]] LineDigest DigestOfLine(std::string_view line);

}  // namespace vesk
