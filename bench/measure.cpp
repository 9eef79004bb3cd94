// Runs a command RUNS times and prints its best wall-clock time in seconds and its largest
// peak resident memory in KiB, for the benchmark script.
//
//   vesk-measure RUNS COMMAND [ARGS...]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: vesk-measure RUNS COMMAND [ARGS...]\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  double best = 1e300;
  long peak = 0;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Output goes to a real file: GNU grep stops at its first match when it writes to
      // /dev/null, which would make it look far faster than it is.
      std::FILE* sink = std::tmpfile();
      ::dup2(fileno(sink), 1);
      ::execvp(argv[2], argv + 2);
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 1)) {
      std::fprintf(stderr, "vesk-measure: %s failed\n", argv[2]);
      return 1;
    }
    if (seconds < best) best = seconds;
    if (usage.ru_maxrss > peak) peak = usage.ru_maxrss;
  }
  std::printf("%.4f %ld\n", best, peak);
  return 0;
}
