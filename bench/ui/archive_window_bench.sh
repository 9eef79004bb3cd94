#!/usr/bin/env bash
# Times the Archive window's refill (a channel or a range chosen) over an archive of 1,000
# passes of 200 frames, offscreen.
#   bench/ui/archive_window_bench.sh [BUILD_DIR]
# BENCH_RUNS (default 7) rounds of every channel and range; processors BENCH_CPU (default the
# last two: the window's thread and its reader's).
set -euo pipefail
export LC_ALL=C
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpu=${BENCH_CPU:-$(($(nproc) - 2)),$(($(nproc) - 1))}
runs=${BENCH_RUNS:-7}

"$build/bench/vesk-make-passes" 1000 200 "$work/passes.txt"
"$build/vesk-decoder-cli" --no-tlm --no-raw --archive "$work/archive.sqlite" --station DK0GS \
  "$work/passes.txt" >/dev/null
read -r median longest count < <(XDG_RUNTIME_DIR="$work" taskset -c "$cpu" \
  "$build/bench/vesk-archive-window-bench" "$work/archive.sqlite" "$runs" 2>/dev/null)
echo "Archive window refill over 1,000 passes of 200 frames: median $median ms, longest $longest ms of $count (target <= 50 ms)"
