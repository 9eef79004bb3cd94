// Measures how long a frame stored by one station takes to be announced to another station's
// listening connection (what the Archive window refreshes on): RUNS single-frame transactions,
// each timed from the store's start to the announcement's arrival; prints the median and the
// largest in milliseconds.
//
//   vesk-notify-delay URI RUNS
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_listener.h"
#include "archive/postgres_module.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vesk-notify-delay URI RUNS\n");
    return 2;
  }
  const std::string uri = argv[1];
  const int runs = std::atoi(argv[2]);
  std::string error;
  const auto store = vesk::OpenPostgresStore(uri, false, error);
  const auto listener = store ? vesk::ArchiveListener::Open(uri, error) : nullptr;
  if (!listener) {
    std::fprintf(stderr, "vesk-notify-delay: %s\n", error.c_str());
    return 1;
  }
  std::vector<double> delays;
  for (int i = 0; i < runs; ++i) {
    vesk::ArchiveRow row;
    row.station = "BENCH";
    row.source = "bench";
    row.heard = vesk::HeardTime::At(1767225600000 + std::int64_t{i} * 1000, true, false);
    row.line = vesk::HeardTimeText(row.heard) + " VESK-1>APRS:T#" + std::to_string(i % 1000);
    row.label = "T#000";
    const auto start = std::chrono::steady_clock::now();
    vesk::ArchiveWriter writer(*store);
    writer.StartRun();
    writer.Add(row);
    writer.Commit();
    std::size_t announced = 0;
    while (announced == 0) {
      pollfd watched{listener->Fd(), POLLIN, 0};
      if (::poll(&watched, 1, 5000) != 1 || !listener->Take(announced, error)) {
        std::fprintf(stderr, "vesk-notify-delay: no announcement\n");
        return 1;
      }
    }
    delays.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(delays.begin(), delays.end());
  std::printf("%.2f %.2f\n", delays[delays.size() / 2], delays.back());
  return 0;
}
