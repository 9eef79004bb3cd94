#!/usr/bin/env bash
# Times the window against the batch tool on the same logs (100,000 and 1,000,000 lines, about
# one in four tagged), with the side files on and off, offscreen, and prints the ratios next to
# their targets; then the window's resident memory after one and after three opens of the
# 1,000,000-line log, against the bytes the pane echoes per open; then the log pane following a
# log: runs of 5 lines at the end of a pane of 250,000 lines.
#   bench/ui/ui_bench.sh [BUILD_DIR]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=${BENCH_RUNS:-3}
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

printf '%-9s %-6s %8s %8s %9s %9s %9s %8s %10s %9s\n' \
  lines files frames cli_s window_s painted_s second_s chart_ms window/cli chart/run
for lines in 100000 1000000; do
  log="$work/pass$lines.txt"
  "$build/bench/vesk-make-log" "$lines" "$log"
  for files in on off; do
    args=()
    [ "$files" = off ] && args=(--no-tlm --no-raw)
    read -r cli_s _ < <("$build/bench/vesk-measure" "$runs" "$build/vesk-decoder-cli" "${args[@]}" "$log")
    read -r run_s painted_s second_s chart_s rows < <("$build/bench/vesk-ui-bench" --runs "$runs" "${args[@]}" "$log")
    awk -v l="$lines" -v f="$files" -v n="$rows" -v cli="$cli_s" -v run="$run_s" \
      -v painted="$painted_s" -v second="$second_s" -v chart="$chart_s" \
      'BEGIN { printf "%-9s %-6s %8d %8.4f %9.4f %9.4f %9.4f %8.1f %10.2f %9.3f\n", l, f, n, cli, run, painted, second, chart * 1000, run / cli, chart / run }'
  done
done
echo "targets at 1,000,000 lines: window/cli <= 2; chart_ms < 300 and chart/run < 0.1"
log="$work/pass1000000.txt"
read -r quiet_s _ < <("$build/bench/vesk-ui-bench" --runs "$runs" --no-progress --once "$log")
read -r shown_s _ < <("$build/bench/vesk-ui-bench" --runs "$runs" --once "$log")
read -r paint_ms < <("$build/bench/vesk-ui-bench" --progress-paint)
awk -v q="$quiet_s" -v p="$shown_s" -v paint="$paint_ms" \
  'BEGIN { paints = int((p * 1000 - 200) / 100) + 1; if (paints < 0) paints = 0;
           printf "progress in the status line, 1,000,000 lines, side files on: %.4f s without, %.4f s with it (%+.1f %%, mostly noise);\n", q, p, (p / q - 1) * 100;
           printf "  its cost: %d repaints of %.3f ms = %.1f ms, %.2f %% of the run (target: under 2 %%)\n", paints, paint, paints * paint, paints * paint / (p * 10) }'
echo "window_s: open command to the normal pointer; painted_s: to the window painted after it;"
echo "second_s: the same log opened again in the same window"
echo "chart_ms: ShowChannelChart of every frame to the chart painted once"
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
