#!/usr/bin/env bash
# Times the batch tool against `grep -c VESK` and against a plain loop of the same file writes,
# at 100,000, 1,000,000 and 4,000,000 lines, and prints the ratios and the peak memory next to
# their targets. Every ratio is the median of RUNS interleaved pairs (the tool, then the
# yardstick, in turn), after one uncounted pair that leaves the files in the page cache.
#   bench/run.sh [BUILD_DIR]
# BENCH_RUNS (default 15) pairs for the side-files-off figures, BENCH_ON_RUNS (default 5) for
# the side-files-on ones, whose runs take seconds each; both commands of a pair run on the one
# processor BENCH_CPU (default the last), so that neither is moved between processors.
set -euo pipefail
export LC_ALL=C
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpu=${BENCH_CPU:-$(($(nproc) - 1))}
measure="taskset -c $cpu $build/bench/vesk-measure"
cli="$build/vesk-decoder-cli"
runs=${BENCH_RUNS:-15}
on_runs=${BENCH_ON_RUNS:-5}

echo "$(grep --version | head -n 1); medians of $runs pairs (side files off), $on_runs (on); processor $cpu"
printf '%-9s %8s %8s %9s %9s %9s %9s %9s\n' \
  lines grep_s off_s off/grep off_MiB on_s loop_s on/loop
declare -A off_time off_peak
for lines in 100000 1000000 4000000; do
  log="$work/pass$lines.txt"
  "$build/bench/vesk-make-log" "$lines" "$log"
  cat "$log" >/dev/null
  read -r off_s grep_s off_ratio off_kb _ < <($measure "$runs" "$cli" --no-tlm --no-raw "$log" \
    --vs grep -c VESK "$log")
  off_time[$lines]=$off_s
  off_peak[$lines]=$off_kb
  on_s=- loop_s=- on_ratio=-
  if [ "$lines" -le 1000000 ]; then
    # The loop replays the side files that a run of the tool wrote.
    "$cli" "$log" >/dev/null
    read -r on_s loop_s on_ratio _ < <($measure "$on_runs" "$cli" "$log" \
      --vs "$build/bench/vesk-write-loop" "$work/pass$lines.tlm" "$work/pass$lines.raw" "$work")
  fi
  awk -v l="$lines" -v g="$grep_s" -v off="$off_s" -v r="$off_ratio" -v kb="$off_kb" \
    -v on="$on_s" -v loop="$loop_s" -v onr="$on_ratio" \
    'BEGIN { printf "%-9s %8.4f %8.4f %9.2f %9.1f %9s %9s %9s\n", l, g, off, r, kb / 1024, on, loop, onr }'
done
awk -v a="${off_time[100000]}" -v b="${off_time[1000000]}" \
  'BEGIN { printf "growth 100k -> 1M lines, side files off: %.1fx the time for 10x the lines (target: at most 10x, linear)\n", b/a }'
awk -v a="${off_peak[1000000]}" -v b="${off_peak[4000000]}" \
  'BEGIN { printf "peak memory, side files off: %.1f MiB at 1M lines, %.1f MiB at 4M lines (targets: 6 and 12 MiB)\n", a/1024, b/1024 }'
echo "targets: off/grep <= 1.3, on/loop <= 1.05"
