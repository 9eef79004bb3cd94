#!/usr/bin/env bash
# Times the station's archive with the batch tool. Storing: the 1,000,000-line log of
# bench/run.sh (lines with times), stored into a new archive and again into the same one; the
# cost of storing is the tool's time with --archive less its time without, against a bare loop
# that inserts the same rows through one prepared statement in 10,000-row transactions
# (vesk-archive-loop). Reading: --passes and --trend 1 over an archive of 1,000 passes of 200
# frames, as whole processes, and that archive's size against its tagged lines' bytes.
#   bench/archive.sh [BUILD_DIR]
# BENCH_RUNS (default 7) runs of each; processor BENCH_CPU (default the last).
set -euo pipefail
export LC_ALL=C
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpu=${BENCH_CPU:-$(($(nproc) - 1))}
measure="taskset -c $cpu $build/bench/vesk-measure"
cli="$build/vesk-decoder-cli"
runs=${BENCH_RUNS:-7}

log="$work/pass.txt"
"$build/bench/vesk-make-log" 1000000 "$log"
db="$work/archive.sqlite"
fresh="rm -f '$db' '$db-wal' '$db-shm'"
read -r plain_s _ < <($measure "$runs" sh -c "$fresh; '$cli' --no-tlm --no-raw '$log' >/dev/null")
read -r first_s _ < <($measure "$runs" sh -c \
  "$fresh; '$cli' --no-tlm --no-raw --archive '$db' --station DK0GS '$log' >/dev/null")
"$cli" --no-tlm --no-raw --archive "$db" --station DK0GS "$log" >/dev/null
read -r second_s _ < <($measure "$runs" sh -c \
  "'$cli' --no-tlm --no-raw --archive '$db' --station DK0GS '$log' >/dev/null")
read -r loop_s frames < <(taskset -c "$cpu" "$build/bench/vesk-archive-loop" "$db" "$work/loop.sqlite" "$runs")
awk -v plain="$plain_s" -v first="$first_s" -v second="$second_s" -v loop="$loop_s" -v n="$frames" 'BEGIN {
  printf "storing %d frames of a 1,000,000-line log: decoding alone %.3f s, with the archive %.3f s (new) %.3f s (again)\n", n, plain, first, second
  printf "  cost of storing: %.3f s new, %.3f s again (%.2f us a frame); bare insert loop %.3f s (%.2f us a frame)\n", first - plain, second - plain, (first - plain) / n * 1e6, loop, loop / n * 1e6
  printf "  ratios: new/loop %.2f (target <= 1.2), again/new %.2f (target <= 1.0)\n", (first - plain) / loop, (second - plain) / (first - plain)
}'

passes="$work/passes.txt"
"$build/bench/vesk-make-passes" 1000 200 "$passes"
month="$work/month.sqlite"
"$cli" --no-tlm --no-raw --archive "$month" --station DK0GS "$passes" >/dev/null
read -r passes_s _ < <($measure "$runs" "$cli" --archive "$month" --passes)
read -r csv_s _ < <($measure "$runs" "$cli" --archive "$month" --passes --csv)
read -r trend_s _ < <($measure "$runs" "$cli" --archive "$month" --trend 1)
lines=$(stat -c %s "$passes")
size=$(stat -c %s "$month")
awk -v p="$passes_s" -v c="$csv_s" -v t="$trend_s" -v lines="$lines" -v size="$size" 'BEGIN {
  printf "reading 1,000 passes of 200 frames: --passes %.1f ms, --passes --csv %.1f ms, --trend 1 %.1f ms (target <= 100 ms, process start included)\n", p * 1000, c * 1000, t * 1000
  printf "  archive file %.1f MiB for %.1f MiB of tagged lines: %.2fx (target <= 3)\n", size / 1048576, lines / 1048576, size / lines
}'
