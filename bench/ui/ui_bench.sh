#!/usr/bin/env bash
# Times the window on the same logs as bench/run.sh (100,000 and 1,000,000 lines, about one in
# four tagged), with the side files on and off, and on 4,000,000 lines with them off, offscreen,
# against `grep -c VESK` on the same file, and prints the ratios next to their targets; then the
# chart's refill in its parts at 1,000,000 and 4,000,000 lines; then the window's resident memory
# after one and after three opens of the 1,000,000-line log, against the bytes the pane echoes per
# open; then the log pane following a log: runs of 5 lines at the end of a pane of 250,000
# lines. Each ratio is the median of interleaved pairs: one window open, then one grep.
#   bench/ui/ui_bench.sh [BUILD_DIR]
# BENCH_RUNS (default 15) pairs with the side files off, BENCH_ON_RUNS (default 5) with them on;
# the pairs and the chart's refills run on the one processor BENCH_CPU (default the last).
set -euo pipefail
export LC_ALL=C
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=${BENCH_RUNS:-15}
cpu=${BENCH_CPU:-$(($(nproc) - 1))}
pin=(taskset -c "$cpu")
on_runs=${BENCH_ON_RUNS:-5}
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "$(grep --version | head -n 1); medians of $runs pairs (side files off), $on_runs (on)"
printf '%-9s %-6s %8s %8s %9s %9s %9s %8s %12s\n' \
  lines files frames grep_s window_s painted_s second_s chart_ms window/grep
for lines in 100000 1000000 4000000; do
  log="$work/pass$lines.txt"
  "$build/bench/vesk-make-log" "$lines" "$log"
  cat "$log" >/dev/null
  sets=(off on)
  once=()
  # The longest log: the open alone (no second open, no chart), side files off.
  if [ "$lines" -eq 4000000 ]; then
    sets=(off)
    once=(--once)
  fi
  for files in "${sets[@]}"; do
    args=("${once[@]}")
    n=$on_runs
    if [ "$files" = off ]; then
      args+=(--no-tlm --no-raw)
      n=$runs
    fi
    # One uncounted open first, for the page cache and the side files.
    "${pin[@]}" "$build/bench/vesk-ui-bench" --runs 1 "${args[@]}" "$log" >/dev/null
    : >"$work/pairs"
    for ((i = 0; i < n; i++)); do
      read -r run_s painted_s second_s chart_s rows < <("${pin[@]}" "$build/bench/vesk-ui-bench" --runs 1 "${args[@]}" "$log")
      read -r grep_s _ < <("${pin[@]}" "$build/bench/vesk-measure" 1 grep -c VESK "$log")
      echo "$run_s $painted_s $second_s $chart_s $grep_s $rows" >>"$work/pairs"
    done
    col() { awk -v c="$1" '{ print $c }' "$work/pairs" | median; }
    ratio=$(awk '{ print $1 / $5 }' "$work/pairs" | median)
    awk -v l="$lines" -v f="$files" -v n="$(col 6)" -v g="$(col 5)" -v run="$(col 1)" \
      -v painted="$(col 2)" -v second="$(col 3)" -v chart="$(col 4)" -v r="$ratio" \
      'BEGIN { printf "%-9s %-6s %8d %8.4f %9.4f %9.4f %9.4f %8.1f %12.2f\n", l, f, n, g, run, painted, second, chart * 1000, r }'
  done
done
echo "targets at 1,000,000 lines, side files off: window/grep <= 2; chart_ms (the chart refill) <= 10"
echo "window_s: open command to the normal pointer; painted_s: to the window painted after it;"
echo "second_s: the same log opened again in the same window (0 at 4,000,000 lines: not run)"
echo "chart_ms: ShowChannelChart of every frame to the chart painted once (0 at 4,000,000 lines)"
echo

# The chart's refill in its parts, in one window that fills its chart again and again.
printf '%-9s %8s %8s %12s %10s %9s %10s %14s\n' \
  lines rows fill_ms reduction_ms layout_ms paint_ms refill_ms fill+reduction
for lines in 1000000 4000000; do
  read -r fill reduction layout paint refill rows < <("${pin[@]}" "$build/bench/vesk-ui-bench" --chart \
    --runs "$runs" "$work/pass$lines.txt")
  awk -v l="$lines" -v n="$rows" -v f="$fill" -v r="$reduction" -v a="$layout" -v p="$paint" \
    -v t="$refill" 'BEGIN { printf "%-9s %8d %8.2f %12.2f %10.2f %9.2f %10.2f %14.2f\n", l, n, f, r, a, p, t, f + r }'
done
echo "fill: ShowChannelChart (the rows' values and labels); reduction: the rows in view to the"
echo "points drawn; layout: the rest of the redraw and the chart's layout (series, axes, labels);"
echo "paint: the event loop's one paint after it; refill: all four. Medians of $runs refills."
echo "targets: fill+reduction <= 5 ms at 230,249 rows, <= 20 ms at 1,000,000; refill <= 10 ms at 230,249"
log="$work/pass1000000.txt"
read -r quiet_s _ < <("$build/bench/vesk-ui-bench" --runs "$on_runs" --no-progress --once "$log")
read -r shown_s _ < <("$build/bench/vesk-ui-bench" --runs "$on_runs" --once "$log")
read -r paint_ms < <("$build/bench/vesk-ui-bench" --progress-paint)
awk -v q="$quiet_s" -v p="$shown_s" -v paint="$paint_ms" \
  'BEGIN { paints = int((p * 1000 - 200) / 100) + 1; if (paints < 0) paints = 0;
           printf "progress in the status line, 1,000,000 lines, side files on: %.4f s without, %.4f s with it (%+.1f %%, mostly noise);\n", q, p, (p / q - 1) * 100;
           printf "  its cost: %d repaints of %.3f ms = %.1f ms, %.2f %% of the run (target: under 2 %%)\n", paints, paint, paints * paint, paints * paint / (p * 10) }'
echo

read -r selector_s entries < <("$build/bench/vesk-ui-bench" --runs "$runs" --selector "$log")
awk -v s="$selector_s" -v n="$entries" \
  'BEGIN { printf "frame selector of %d entries: %.1f ms from showPopup to the list painted (target: under 100 ms)\n", n, s * 1000 }'
echo

# Memory: one window opens the big log three times. The pane keeps every echo (each tagged line
# and its line end), so each open adds at least those bytes.
log="$work/pass1000000.txt"
echo_bytes=$(grep -a VESK "$log" | tr -d '\r' | wc -c)
read -r rss0 rss1 rss3 < <("$build/bench/vesk-ui-bench" --memory "$log")
printf '%-9s %10s %10s %10s %10s %12s %12s\n' \
  lines echo_MiB rss0_MiB rss1_MiB rss3_MiB per_open_MiB per_open/echo
awk -v e="$echo_bytes" -v a="$rss0" -v b="$rss1" -v c="$rss3" \
  'BEGIN { m = 1024 * 1024; per = (c - b) * 1024 / 2;
           printf "%-9s %10.1f %10.1f %10.1f %10.1f %12.1f %12.2f\n", 1000000, e / m, a / 1024, b / 1024, c / 1024, per / m, per / e }'
echo "rss: resident memory (VmRSS) of the window before the first open, after it, after the third;"
echo "per_open: what the second and third opens added, each; target: per_open/echo <= 2"
echo

read -r f_us f_max f_paint s_us s_max s_paint < <("$build/bench/vesk-ui-bench" --follow)
printf '%-22s %10s %10s %10s\n' "5 lines at the end of" run_us max_us paint_us
printf '%-22s %10s %10s %10s\n' "250,000, end in view" "$f_us" "$f_max" "$f_paint"
printf '%-22s %10s %10s %10s\n' "250,000, scrolled up" "$s_us" "$s_max" "$s_paint"
echo "run_us: BeginRun(kAtEnd) to EndRun, median of 200 (max_us the slowest); paint_us: the repaint after it"

read -r delay_ms delay_max_ms < <("$build/bench/vesk-ui-bench" --follow-delay "$work/growing.txt")
echo "following a log: a line written is in the window's counter, painted, after ${delay_ms} ms (median of 50; slowest ${delay_max_ms} ms; target: within 1 s)"
