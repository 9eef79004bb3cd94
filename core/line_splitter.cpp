#include "core/line_splitter.h"

namespace vesk {
namespace {

// Adds the CRs of [p, end) to `n` in blocks of `kSize` bytes, as many as fit; a loop of fixed
// length with a one-byte counter, which the compiler turns into vector compares.
template <int kSize>
void CountCrBlocks(const char*& p, const char* end, std::size_t& n) {
  while (end - p >= kSize) {
    unsigned char block = 0;
    for (int i = 0; i < kSize; ++i) block += p[i] == '\r';
    n += block;
    p += kSize;
  }
}

}  // namespace

// Built twice, for processors with AVX2 and for all others; the program picks one at start.
// Counting a log's line ends is the larger part of passing over its untagged lines.
__attribute__((target_clones("avx2", "default"))) std::size_t CountCr(const char* p,
                                                                      const char* end) {
  std::size_t n = 0;
  CountCrBlocks<224>(p, end, n);  // nearly as many bytes as a one-byte counter takes
  CountCrBlocks<32>(p, end, n);
  CountCrBlocks<8>(p, end, n);
  for (; p < end; ++p) n += *p == '\r';
  return n;
}

}  // namespace vesk
