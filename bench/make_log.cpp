// Writes a realistic receiver log for benchmarks: ordinary APRS traffic with about one line in
// four a VESK frame (or FRAMES_PERCENT in a hundred), some VESK beacons without a report and a
// few torn reports, CR LF line ends, every line starting with its ISO time of reception
// ("2026-03-14T09:47:12Z "). The same arguments always give the same file.
//
//   vesk-make-log LINES OUT [FRAMES_PERCENT]
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: vesk-make-log LINES OUT [FRAMES_PERCENT]\n");
    return 2;
  }
  const long lines = std::strtol(argv[1], nullptr, 10);
  const int frames = argc == 4 ? static_cast<int>(std::strtol(argv[3], nullptr, 10)) : 23;
  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out) {
    std::perror(argv[2]);
    return 1;
  }
  std::mt19937 random(20070108);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const char* const others[] = {
      "DL1ABC-9>APRS,WIDE1-1,qAR,DB0XYZ:!5130.12N/00720.45E>087/042/A=000312 mobile",
      "OE3XYZ>APDR16,TCPIP*,qAC,T2AUSTRIA:=4812.34N/01622.10E$ QRV 145.500",
      "PA0ABC-10>APMI06,WIDE2-2:@141200z5212.00N/00455.00E_270/004g008t046r000p000",
      "F4XYZ>APU25N,WIDE1-1:>Monitoring 144.800 with a home-made igate",
      "G0ABC-7>APOTC1,WIDE2-1::BLN1     :Net tonight 20:00 on the club repeater",
  };
  char line[256];
  int seq = 0;
  for (long i = 0; i < lines; ++i) {
    const int hh = static_cast<int>(i / 3600 % 24);
    const int mm = static_cast<int>(i / 60 % 60);
    const int ss = static_cast<int>(i % 60);
    // Out of a hundred lines: `frames` frames, two beacons and one torn report, the rest
    // traffic; with no frames at all, nothing is tagged.
    const int roll = pick(100);
    enum { kFrame, kBeacon, kTorn, kTraffic } kind = kTraffic;
    if (roll < frames) {
      kind = kFrame;
    } else if (frames > 0 && roll < frames + 2) {
      kind = kBeacon;
    } else if (frames > 0 && roll < frames + 3) {
      kind = kTorn;
    }
    int n = 0;
    if (kind == kFrame) {
      seq = (seq + 1) % 1000;
      n = std::snprintf(line, sizeof line,
                        "2026-03-14T%02d:%02d:%02dZ [RX] VESK>APRS,ARISS,qAR,DK0GS:"
                        "T#%03d,%03d,%03d,%03d,%03d,%03d,%d%d%d00000\r\n",
                        hh, mm, ss, seq, 110 + pick(30), pick(200), pick(150), pick(80),
                        90 + pick(60), pick(2), pick(2), pick(2));
    } else if (kind == kBeacon) {
      n = std::snprintf(line, sizeof line,
                        "2026-03-14T%02d:%02d:%02dZ [RX] VESK>APRS,ARISS:>VESK beacon, "
                        "telemetry every 30 s\r\n",
                        hh, mm, ss);
    } else if (kind == kTorn) {
      n = std::snprintf(line, sizeof line,
                        "2026-03-14T%02d:%02d:%02dZ [RX] VESK>APRS,ARISS:T#%02d,12\r\n", hh, mm, ss,
                        pick(100));
    } else {
      n = std::snprintf(line, sizeof line, "2026-03-14T%02d:%02d:%02dZ [RX] %s\r\n", hh, mm, ss,
                        others[pick(5)]);
    }
    std::fwrite(line, 1, static_cast<std::size_t>(n), out);
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
