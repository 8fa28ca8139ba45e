#!/usr/bin/env bash
# Load figures for orvane-server beside nginx serving a 1 KB file, in one run on one machine.
#   bench/server/load.sh [build-dir] [players] [seconds]      (defaults: build/release 1000000 10)
# The server and nginx are pinned to CPUs 0-1, wrk to 2-5 (SERVER_CPUS, WRK_CPUS move them). Players are written straight into a
# fresh SQLite file. GROWTH=1 instead runs rank and opponent list at 10^4, 10^5 and 10^6 players.
# SERVER_FLAGS adds flags to the server's command line (e.g. "--threads 4"), SERVER_BIN runs another
# build of the program (an older one beside the new), WRK_THREADS sets wrk's threads (4).
# ROWS="post opponents" runs only those rows (names: read post postgrow rank ranking opponents
# read1000; the nginx baseline always runs). "post" gives every post a random reincarnation
# count (the worst case: each moves the player in the draw index); "postgrow" posts each
# player's own count and raises it in one post of 50, as players do.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build/release}"
players="${2:-1000000}"
secs="${3:-10}"
server_cpus="${SERVER_CPUS:-0,1}"
wrk_cpus="${WRK_CPUS:-2-5}"
server_bin="${SERVER_BIN:-$build/server/orvane-server}"
[ -x "$server_bin" ] || { echo "build orvane-server first ($server_bin)" >&2; exit 1; }

. "$here/load-common.sh"
need_tools || true
open_work

start_server() {  # db-file -> sets port
  port="$(free_port)"
  taskset -c "$server_cpus" "$server_bin" --port "$port" --db "sqlite:$1" --rate-limit 0 \
    --per-address-connections 0 --idle-timeout 30 --request-timeout 60 ${SERVER_FLAGS:-} >/dev/null &
  server_pid=$!
  pids+=("$server_pid")
  for _ in $(seq 100); do curl -fs "http://127.0.0.1:$port/Orvane/myRanking_get.php?are=0" >/dev/null && return; sleep 0.1; done
  echo "server did not start" >&2; exit 1
}
stop_server() { kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; }

seed() {  # db-file count
  start_server "$1"; stop_server  # the server writes its schema
  seed_sqlite_players "$1" "$2"
}

. "$here/wrk-scripts.sh"
write_wrk_scripts "$work" "$players"

if [ "${GROWTH:-0}" = 1 ]; then
  printf "%-10s %-28s %-28s\n" players "rank: req/s p99 ms" "opponents: req/s p99 ms"
  for n in 10000 100000 1000000; do
    seed "$work/g$n.sqlite3" "$n"
    start_server "$work/g$n.sqlite3"
    base="http://127.0.0.1:$port"
    r=$(run_wrk 64 "$base/" "$work/rank.lua"); o=$(run_wrk 64 "$base/" "$work/opponents.lua")
    printf "%-10s %-28s %-28s\n" "$n" "$r" "$o"
    stop_server
  done
  exit 0
fi

# nginx baseline on the same two CPUs.
start_nginx "$work" "$server_cpus"
nport="$nginx_port"

seed "$work/load.sqlite3" "$players"
nginx_line=$(run_wrk 64 "http://127.0.0.1:$nport/1k.txt" "$work/plain.lua")
nginx_rps=${nginx_line%% *}
start_server "$work/load.sqlite3"
base="http://127.0.0.1:$port"
printf "%-34s %10s %9s %7s %7s\n" endpoint "req/s" "p99 ms" errors "nginx x"
row() { set -- "$1" $2; printf "%-34s %10s %9s %7s %7.4f\n" "$1" "$2" "$3" "$4" "$(echo "$2 / $nginx_rps" | bc -l)"; }
row "nginx 1 KB file (baseline)" "$nginx_line"
want() { [ -z "${ROWS:-}" ] || [[ " $ROWS " == *" $1 "* ]]; }
want read && row "player record read" "$(run_wrk 64 "$base/" "$work/read.lua")"
want post && row "summary post" "$(run_wrk 64 "$base/" "$work/post.lua")"
want postgrow && row "summary post, counts as played" "$(run_wrk 64 "$base/" "$work/post-grow.lua")"
want rank && row "rank query" "$(run_wrk 64 "$base/" "$work/rank.lua")"
want ranking && row "ranking list (top 100)" "$(run_wrk 64 "$base/Orvane/rankingdata_get.php" "$work/plain.lua")"
want opponents && row "opponent list" "$(run_wrk 64 "$base/" "$work/opponents.lua")"
want read1000 && row "record read, 1000 connections" "$(run_wrk 1000 "$base/" "$work/read.lua")"
exit 0
