#!/usr/bin/env bash
# The HTTP libraries side by side on the record read: each candidate program (bench/server/
# http_candidates) serves the same answer from the same seeded SQLite file, pinned like the server
# in load.sh, with nginx (1 KB file) as the baseline in the same run.
#   bench/server/http-candidates.sh [build-dir] [players] [seconds]  (defaults: build/release 1000000 8)
# SERVER_CPUS (0,1) and WRK_CPUS (2-5) move the pinning; CANDIDATES lists name:threads pairs.
# Installs the candidates' Debian packages when missing and builds the programs.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build/release}"
players="${2:-1000000}"
secs="${3:-8}"
server_cpus="${SERVER_CPUS:-0,1}"
wrk_cpus="${WRK_CPUS:-2-5}"
candidates="${CANDIDATES:-microhttpd:2 microhttpd:4 httplib:8 restinio:2 restinio:4 h2o:2 h2o:4}"
server_bin="$build/server/orvane-server"
bin_dir="$build/bench/server/http_candidates"

. "$here/load-common.sh"
# The candidates are configured only when their packages are there.
if need_tools librestinio-dev libasio-dev libh2o-evloop-dev; then cmake "$build" >/dev/null; fi
targets=(orvane-server)
for c in $candidates; do targets+=("candidate_${c%%:*}"); done
cmake --build "$build" --target $(printf '%s\n' "${targets[@]}" | sort -u) >/dev/null

open_work
. "$here/wrk-scripts.sh"
write_wrk_scripts "$work" "$players"

# The server writes the schema, then the players go straight into the file.
port="$(free_port)"
"$server_bin" --port "$port" --db "sqlite:$work/load.sqlite3" >/dev/null &
spid=$!
for _ in $(seq 100); do curl -fs "http://127.0.0.1:$port/Orvane/myRanking_get.php?are=0" >/dev/null && break; sleep 0.1; done
kill "$spid"; wait "$spid" 2>/dev/null || true
seed_sqlite_players "$work/load.sqlite3" "$players"

start_nginx "$work" "$server_cpus"
printf "%-22s %-32s %-32s\n" server "64 connections: req/s p99 ms err" "1000 connections: req/s p99 ms err"
line() { printf "%-22s %-32s %-32s\n" "$1" "$2" "$3"; }
line "nginx 1 KB file" "$(run_wrk 64 "http://127.0.0.1:$nginx_port/1k.txt" "$work/plain.lua")" \
  "$(run_wrk 1000 "http://127.0.0.1:$nginx_port/1k.txt" "$work/plain.lua")"
for c in $candidates; do
  name="${c%%:*}"; threads="${c##*:}"
  port="$(free_port)"
  taskset -c "$server_cpus" "$bin_dir/candidate_$name" --db "$work/load.sqlite3" --port "$port" --threads "$threads" >/dev/null &
  cpid=$!; pids+=("$cpid")
  for _ in $(seq 100); do curl -fs "http://127.0.0.1:$port/Orvane/mydata_get.php?uid=p00000000000" >/dev/null && break; sleep 0.1; done
  line "$name, $threads threads" "$(run_wrk 64 "http://127.0.0.1:$port/" "$work/read.lua")" \
    "$(run_wrk 1000 "http://127.0.0.1:$port/" "$work/read.lua")"
  kill "$cpid"; wait "$cpid" 2>/dev/null || true
done
