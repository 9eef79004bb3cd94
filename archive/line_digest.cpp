#include "archive/line_digest.h"

#include <nettle/sha2.h>

namespace vesk {

// Nettle picks the processor's SHA instructions where it has them: a line's digest then costs
// a small part of its insert.
LineDigest DigestOfLine(std::string_view line) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, line.size(), reinterpret_cast<const std::uint8_t*>(line.data()));
  LineDigest digest;
  sha256_digest(&context, digest.size(), digest.data());
  return digest;
}

}  // namespace vesk
