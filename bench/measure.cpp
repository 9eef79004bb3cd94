// Times commands as whole processes for the benchmark scripts.
//
//   vesk-measure RUNS COMMAND [ARGS...]
//     prints the median wall-clock time of RUNS runs in seconds and the largest peak resident
//     memory in KiB;
//   vesk-measure RUNS COMMAND [ARGS...] --vs OTHER [ARGS...]
//     runs the two in turn, COMMAND first, RUNS pairs, and prints the median time of each, the
//     median of the pair-by-pair ratios COMMAND/OTHER and the peak memory of each.
//
// One run of each comes first and is not counted, so that the files are in the page cache.
// Pairing the runs makes a ratio hold on a machine whose speed drifts: a slow moment slows
// both runs of a pair.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Run {
  double seconds = 0;
  long peakKib = 0;
};

// One run of `argv`, or a negative time when it failed.
Run RunOnce(char** argv) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Output goes to a real file: GNU grep stops at its first match when it writes to
    // /dev/null, which would make it look far faster than it is.
    std::FILE* sink = std::tmpfile();
    ::dup2(fileno(sink), 1);
    ::execvp(argv[0], argv);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  Run run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakKib = usage.ru_maxrss;
  if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 1)) {
    std::fprintf(stderr, "vesk-measure: %s failed\n", argv[0]);
    run.seconds = -1;
  }
  return run;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: vesk-measure RUNS COMMAND [ARGS...] [--vs OTHER [ARGS...]]\n");
    return 2;
  }
  const int runs = std::max(1, std::atoi(argv[1]));
  char** const a = argv + 2;
  char** b = nullptr;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--vs") == 0) {
      argv[i] = nullptr;  // ends COMMAND's arguments
      b = argv + i + 1;
      break;
    }
  }
  if (a[0] == nullptr || (b != nullptr && b[0] == nullptr)) {
    std::fprintf(stderr, "vesk-measure: a command is missing\n");
    return 2;
  }

  std::vector<double> timesA, timesB, ratios;
  long peakA = 0, peakB = 0;
  for (int i = -1; i < runs; ++i) {
    const Run runA = RunOnce(a);
    if (runA.seconds < 0) return 1;
    peakA = std::max(peakA, runA.peakKib);
    Run runB;
    if (b != nullptr) {
      runB = RunOnce(b);
      if (runB.seconds < 0) return 1;
      peakB = std::max(peakB, runB.peakKib);
    }
    if (i < 0) continue;  // the warm-up
    timesA.push_back(runA.seconds);
    if (b != nullptr) {
      timesB.push_back(runB.seconds);
      ratios.push_back(runA.seconds / runB.seconds);
    }
  }
  if (b == nullptr) {
    std::printf("%.4f %ld\n", Median(timesA), peakA);
  } else {
    std::printf("%.4f %.4f %.4f %ld %ld\n", Median(timesA), Median(timesB), Median(ratios), peakA,
                peakB);
  }
  return 0;
}
