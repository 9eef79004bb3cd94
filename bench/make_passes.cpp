// Writes a log of PASSES passes of FRAMES frames each for the archive's benchmarks: a frame
// every 5 s, a pass every 95 minutes (an orbit) from 2026-01-01T00:00:00Z, every line a VESK
// frame with its UTC time, a few frames of each pass lost. The same arguments always give the
// same file.
//
//   vesk-make-passes PASSES FRAMES OUT
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: vesk-make-passes PASSES FRAMES OUT\n");
    return 2;
  }
  const long passes = std::strtol(argv[1], nullptr, 10);
  const long frames = std::strtol(argv[2], nullptr, 10);
  std::FILE* out = std::fopen(argv[3], "wb");
  if (!out) {
    std::perror(argv[3]);
    return 1;
  }
  std::mt19937 random(20260101);
  const std::time_t start = 1767225600;  // 2026-01-01T00:00:00Z
  int seq = 0;
  for (long p = 0; p < passes; ++p) {
    for (long f = 0; f < frames; ++f) {
      const std::time_t at = start + p * 95 * 60 + f * 5;
      seq = (seq + 1 + (random() % 50 == 0 ? 1 : 0)) % 1000;
      std::tm utc{};
      gmtime_r(&at, &utc);
      char time[32];
      std::strftime(time, sizeof time, "%Y-%m-%dT%H:%M:%SZ", &utc);
      std::fprintf(
          out, "%s VESK-1>APRS,ARISS*,qAR,DK0GS:T#%03d,%03u,%03u,%03u,%03u,%03u,%u%u%u00000\r\n",
          time, seq, 110 + static_cast<unsigned>(random() % 30),
          static_cast<unsigned>(random() % 200), static_cast<unsigned>(random() % 150),
          static_cast<unsigned>(random() % 80), 90 + static_cast<unsigned>(random() % 60),
          static_cast<unsigned>(random() % 2), static_cast<unsigned>(random() % 2),
          static_cast<unsigned>(random() % 2));
    }
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
