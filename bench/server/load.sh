#!/usr/bin/env bash
# Load figures for orvane-server beside nginx serving a 1 KB file, in one run on one machine.
#   bench/server/load.sh [build-dir] [players] [seconds]      (defaults: build/release 1000000 10)
# The server and nginx are pinned to CPUs 0-1, wrk to 2-5 (SERVER_CPUS, WRK_CPUS move them). Players are written straight into a
# fresh SQLite file. GROWTH=1 instead runs rank and opponent list at 10^4, 10^5 and 10^6 players.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build/release}"
players="${2:-1000000}"
secs="${3:-10}"
server_cpus="${SERVER_CPUS:-0,1}"
wrk_cpus="${WRK_CPUS:-2-5}"
server_bin="$build/server/orvane-server"
[ -x "$server_bin" ] || { echo "build orvane-server first ($server_bin)" >&2; exit 1; }

need=()
command -v wrk >/dev/null || need+=(wrk)
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || need+=(nginx-light)
command -v sqlite3 >/dev/null || need+=(sqlite3)
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=(); [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${need[@]}"
fi
nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"

work="$(mktemp -d)"; chmod 755 "$work"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

start_server() {  # db-file -> sets port
  port="$(free_port)"
  taskset -c "$server_cpus" "$server_bin" --port "$port" --db "sqlite:$1" --rate-limit 0 \
    --per-address-connections 0 --threads 4 --idle-timeout 30 --request-timeout 60 >/dev/null &
  server_pid=$!
  pids+=("$server_pid")
  for _ in $(seq 100); do curl -fs "http://127.0.0.1:$port/Orvane/myRanking_get.php?are=0" >/dev/null && return; sleep 0.1; done
  echo "server did not start" >&2; exit 1
}
stop_server() { kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; }

seed() {  # db-file count
  start_server "$1"; stop_server  # the server writes its schema
  local t0=$(date +%s.%N)
  sqlite3 "$1" >/dev/null <<SQL
PRAGMA journal_mode = WAL; PRAGMA synchronous = OFF;
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < $2)
INSERT INTO players (uid, name, heroimage, tenseicount, mugenstage, kakin, tap, boss, kakera,
  crystal, battle, win, lose, localnum, created_at, updated_at, rkey)
SELECT printf('p%011d', i), 'P' || i, i % 50, abs(random()) % 60, abs(random()) % 500, 0,
  abs(random()) % 100000, 100 + i % 20, i % 10, 0, 0, 0, 0, '1', 0, 0,
  random() & 9223372036854775807 FROM n;
COMMIT;
SQL
  echo "seeded $2 players in $(echo "$(date +%s.%N) - $t0" | bc) s" >&2
}

. "$here/wrk-scripts.sh"
write_wrk_scripts "$work" "$players"

run_wrk() {  # connections url script -> "req/s p99ms errors"
  taskset -c "$wrk_cpus" wrk -t4 -c"$1" -d"${secs}s" --latency -s "$3" "$2" 2>/dev/null | awk '/^RESULT/ {print $2, $3, $4}'
}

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
mkdir -p "$work/www" "$work/nginx"
head -c 1024 /dev/zero | tr '\0' 'x' > "$work/www/1k.txt"
nport="$(free_port)"
cat > "$work/nginx/nginx.conf" <<NGX
worker_processes 2; daemon off; pid $work/nginx/pid; error_log /dev/null;
events { worker_connections 4096; }
http { access_log off; keepalive_requests 1000000;
  client_body_temp_path $work/nginx; proxy_temp_path $work/nginx; fastcgi_temp_path $work/nginx;
  uwsgi_temp_path $work/nginx; scgi_temp_path $work/nginx;
  server { listen 127.0.0.1:$nport; root $work/www; } }
NGX
taskset -c "$server_cpus" "$nginx_bin" -c "$work/nginx/nginx.conf" -p "$work/nginx" 2>/dev/null &
pids+=($!)
sleep 0.5

seed "$work/load.sqlite3" "$players"
nginx_line=$(run_wrk 64 "http://127.0.0.1:$nport/1k.txt" "$work/plain.lua")
nginx_rps=${nginx_line%% *}
start_server "$work/load.sqlite3"
base="http://127.0.0.1:$port"
printf "%-34s %10s %9s %7s %7s\n" endpoint "req/s" "p99 ms" errors "nginx x"
row() { set -- "$1" $2; printf "%-34s %10s %9s %7s %7.4f\n" "$1" "$2" "$3" "$4" "$(echo "$2 / $nginx_rps" | bc -l)"; }
row "nginx 1 KB file (baseline)" "$nginx_line"
row "player record read" "$(run_wrk 64 "$base/" "$work/read.lua")"
row "summary post" "$(run_wrk 64 "$base/" "$work/post.lua")"
row "rank query" "$(run_wrk 64 "$base/" "$work/rank.lua")"
row "ranking list (top 100)" "$(run_wrk 64 "$base/Orvane/rankingdata_get.php" "$work/plain.lua")"
row "opponent list" "$(run_wrk 64 "$base/" "$work/opponents.lua")"
row "record read, 1000 connections" "$(run_wrk 1000 "$base/" "$work/read.lua")"
