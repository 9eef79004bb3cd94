// Writes the logs of several stations hearing the same passes, for the merged passes'
// benchmark and example: PASSES passes of FRAMES frames (a frame every 5 s, a pass every 95
// minutes from 2026-01-01T00:00:00Z), each station's log in OUTDIR/STATION.txt, its lines
// naming it as their gateway, each station losing a tenth of the frames, different ones. The
// same arguments always give the same files.
//
//   vesk-make-stations PASSES FRAMES OUTDIR STATION...
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: vesk-make-stations PASSES FRAMES OUTDIR STATION...\n");
    return 2;
  }
  const long passes = std::strtol(argv[1], nullptr, 10);
  const long frames = std::strtol(argv[2], nullptr, 10);
  const std::string dir = argv[3];
  std::vector<std::FILE*> logs;
  std::vector<std::mt19937> losses;
  for (int i = 4; i < argc; ++i) {
    const std::string path = dir + "/" + argv[i] + ".txt";
    logs.push_back(std::fopen(path.c_str(), "wb"));
    if (!logs.back()) {
      std::perror(path.c_str());
      return 1;
    }
    losses.emplace_back(static_cast<unsigned>(1000 + i));
  }
  std::mt19937 random(20260101);
  const std::time_t start = 1767225600;  // 2026-01-01T00:00:00Z
  int seq = 0;
  for (long p = 0; p < passes; ++p) {
    for (long f = 0; f < frames; ++f) {
      const std::time_t at = start + p * 95 * 60 + f * 5;
      seq = (seq + 1) % 1000;
      std::tm utc{};
      gmtime_r(&at, &utc);
      char time[32];
      std::strftime(time, sizeof time, "%Y-%m-%dT%H:%M:%SZ", &utc);
      char report[80];
      std::snprintf(report, sizeof report, "T#%03d,%03u,%03u,%03u,%03u,%03u,%u%u%u00000", seq,
                    110 + static_cast<unsigned>(random() % 30),
                    static_cast<unsigned>(random() % 200), static_cast<unsigned>(random() % 150),
                    static_cast<unsigned>(random() % 80), 90 + static_cast<unsigned>(random() % 60),
                    static_cast<unsigned>(random() % 2), static_cast<unsigned>(random() % 2),
                    static_cast<unsigned>(random() % 2));
      for (std::size_t s = 0; s < logs.size(); ++s) {
        if (losses[s]() % 10 == 0) continue;
        std::fprintf(logs[s], "%s VESK-1>APRS,ARISS*,qAR,%s:%s\r\n", time, argv[4 + s], report);
      }
    }
  }
  for (std::FILE* log : logs) {
    if (std::fclose(log) != 0) return 1;
  }
  return 0;
}
