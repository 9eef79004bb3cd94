#!/usr/bin/env bash
# Times the batch tool against grep and against a plain loop of the same file writes, at
# 100,000 and 1,000,000 lines, and prints the ratios next to their targets.
#   bench/run.sh [BUILD_DIR]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
measure="$build/bench/vesk-measure"
cli="$build/vesk-decoder-cli"
runs=${BENCH_RUNS:-5}

printf '%-9s %10s %10s %10s %10s %10s %9s %9s\n' lines grep_s off_s on_s loop_s peak_MiB off/grep on/loop
declare -A off_time
for lines in 100000 1000000; do
  log="$work/pass$lines.txt"
  "$build/bench/vesk-make-log" "$lines" "$log"
  read -r grep_s _ < <("$measure" "$runs" grep -c VESK "$log")
  read -r off_s off_kb < <("$measure" "$runs" "$cli" --no-tlm --no-raw "$log")
  read -r on_s on_kb < <("$measure" "$runs" "$cli" "$log")
  read -r loop_s _ < <("$measure" "$runs" "$build/bench/vesk-write-loop" \
    "$work/pass$lines.tlm" "$work/pass$lines.raw" "$work")
  peak_kb=$(( off_kb > on_kb ? off_kb : on_kb ))
  off_time[$lines]=$off_s
  awk -v l="$lines" -v g="$grep_s" -v off="$off_s" -v on="$on_s" -v loop="$loop_s" -v kb="$peak_kb" \
    'BEGIN { printf "%-9s %10.4f %10.4f %10.4f %10.4f %10.1f %9.2f %9.2f\n", l, g, off, on, loop, kb/1024, off/g, on/loop }'
done
awk -v a="${off_time[100000]}" -v b="${off_time[1000000]}" \
  'BEGIN { printf "growth 100k -> 1M lines, side files off: %.1fx the time for 10x the lines (target: at most 10x, linear)\n", b/a }'
echo "targets: off/grep <= 3, on/loop <= 1.25, peak memory < 64 MiB at 1,000,000 lines"
