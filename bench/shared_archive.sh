#!/usr/bin/env bash
# Times the shared archive on a PostgreSQL server of the bench's own (made by initdb in a
# temporary folder, reached through its Unix socket only, run as the user "postgres" when the
# bench runs as root). Storing: the 1,000,000-line log of bench/run.sh stored by the batch tool
# into a new database, against the same into a new SQLite file; the cost of storing is the
# tool's time less its time without an archive. Merging: --passes --merged over three
# stations' logs of 1,000 passes of 200 frames each, as a whole process, on both stores. Then
# the delay from a stored transaction to its announcement on another connection, and to its
# pass shown in a second station's Archive window (when the window is built).
#   bench/shared_archive.sh [BUILD_DIR]
# BENCH_RUNS (default 5) runs of each; processor BENCH_CPU (default the last).
set -euo pipefail
export LC_ALL=C
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
cpu=${BENCH_CPU:-$(($(nproc) - 1))}
measure="taskset -c $cpu $build/bench/vesk-measure"
cli="$build/vesk-decoder-cli"
runs=${BENCH_RUNS:-5}

bin=$(pg_config --bindir 2>/dev/null || true)
[ -x "$bin/initdb" ] || bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bin/initdb" ] || { echo "no PostgreSQL server binaries: scripts/install-deps" >&2; exit 1; }
as=()
if [ "$(id -u)" -eq 0 ]; then
  chown postgres "$work"
  as=(runuser -u postgres --)
fi
"${as[@]}" "$bin/initdb" -U vesk --auth=trust -N -E UTF8 --locale=C -D "$work/data" >/dev/null
printf "listen_addresses = ''\nunix_socket_directories = '%s'\n" "$work" >>"$work/data/postgresql.conf"
"${as[@]}" "$bin/pg_ctl" -D "$work/data" -l "$work/server.log" -w start >/dev/null
trap '"${as[@]}" "$bin/pg_ctl" -D "$work/data" -m fast -w stop >/dev/null; rm -rf "$work"' EXIT
uri() { echo "postgresql://vesk@/$1?host=$work"; }
sql() { "$bin/psql" -X -q -h "$work" -U vesk -d postgres -c "$1"; }
now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

mkdir -p "$work/logs"
log="$work/logs/pass.txt"
"$build/bench/vesk-make-log" 1000000 "$log"
read -r plain_s _ < <($measure "$runs" "$cli" --no-tlm --no-raw "$log")
store() {  # store ARCHIVE: the tool's time storing the log into ARCHIVE
  local start
  start=$(now)
  taskset -c "$cpu" "$cli" --no-tlm --no-raw --archive "$1" --station DK0GS "$log" >/dev/null
  echo "$(now) - $start" | bc -l
}
sqlite_s=$(for i in $(seq "$runs"); do
  rm -f "$work/a.sqlite" "$work/a.sqlite-wal" "$work/a.sqlite-shm"
  store "$work/a.sqlite"
done | median)
server_s=$(for i in $(seq "$runs"); do
  sql "DROP DATABASE IF EXISTS store" && sql "CREATE DATABASE store"
  store "$(uri store)"
done | median)
again_s=$(for i in $(seq "$runs"); do store "$(uri store)"; done | median)
frames=$(sql "SELECT 1" >/dev/null && "$bin/psql" -X -q -A -t -h "$work" -U vesk -d store \
  -c "SELECT count(*) FROM vesk_frame")
awk -v plain="$plain_s" -v lite="$sqlite_s" -v pg="$server_s" -v again="$again_s" -v n="$frames" 'BEGIN {
  printf "storing %d frames of a 1,000,000-line log: decoding alone %.3f s, into SQLite %.3f s, into the local PostgreSQL server %.3f s (new), %.3f s (again)\n", n, plain, lite, pg, again
  printf "  cost of storing: SQLite %.3f s (%.2f us a frame), PostgreSQL %.3f s (%.2f us a frame); ratio %.2f (target <= 3), whole runs %.2f\n", lite - plain, (lite - plain) / n * 1e6, pg - plain, (pg - plain) / n * 1e6, (pg - plain) / (lite - plain), pg / lite
}'

"$build/bench/vesk-make-stations" 1000 200 "$work/logs" DK0GS OK1KEP SP9ZZ
sql "CREATE DATABASE merged"
for station in DK0GS OK1KEP SP9ZZ; do
  for archive in "$(uri merged)" "$work/merged.sqlite"; do
    "$cli" --no-tlm --no-raw --archive "$archive" --station "$station" "$work/logs/$station.txt" >/dev/null
  done
done
read -r pg_merged_s _ < <($measure "$runs" "$cli" --archive "$(uri merged)" --passes --merged)
read -r lite_merged_s _ < <($measure "$runs" "$cli" --archive "$work/merged.sqlite" --passes --merged)
read -r coverage_s _ < <($measure "$runs" "$cli" --archive "$(uri merged)" --coverage)
awk -v pg="$pg_merged_s" -v lite="$lite_merged_s" -v cov="$coverage_s" 'BEGIN {
  printf "--passes --merged over 3 stations x 1,000 passes x 200 frames: PostgreSQL %.3f s, SQLite %.3f s (target <= 1 s); --coverage %.3f s\n", pg, lite, cov
}'

sql "CREATE DATABASE notify"
# The benchmark tools live in a folder of their own; the module is beside the programs.
read -r median_ms most_ms < <(VESK_POSTGRES_MODULE="$build/libvesk-postgres.so" \
  "$build/bench/vesk-notify-delay" "$(uri notify)" 50)
echo "a stored frame announced to another connection: median $median_ms ms, at most $most_ms ms (50 transactions)"
if [ -x "$build/bench/vesk-shared-window-delay" ]; then
  sql "CREATE DATABASE window_delay"
  read -r start_ms start_most_ms commit_ms commit_most_ms < <(XDG_RUNTIME_DIR="$work" \
    VESK_POSTGRES_MODULE="$build/libvesk-postgres.so" "$build/bench/vesk-shared-window-delay" "$(uri window_delay)" 30 2>/dev/null)
  echo "a frame stored by one station, in a second station's Archive window: median $start_ms ms from the store's start (at most $start_most_ms), $commit_ms ms after its commit returned (at most $commit_most_ms); 30 transactions"
fi
