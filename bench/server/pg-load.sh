#!/usr/bin/env bash
# The load figures in PostgreSQL mode: a throwaway cluster (pinned to CPUs 6-9, durable
# settings), players seeded straight into it, two orvane-server processes sharing it (pinned to
# CPUs 0-1), two wrk (CPUs 2-5) splitting the connections between them.
#   bench/server/pg-load.sh [build-dir] [players] [seconds]    (defaults: build/release 1000000 10)
# PG_CPUS, SERVER_CPUS, WRK1_CPUS, WRK2_CPUS move the pinning.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build/release}"
players="${2:-1000000}"
secs="${3:-10}"
server_bin="$build/server/orvane-server"
[ -x "$server_bin" ] || { echo "build orvane-server first ($server_bin)" >&2; exit 1; }
command -v wrk >/dev/null || { sudo_cmd=(); [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo); "${sudo_cmd[@]}" apt-get install -y -q wrk; }
bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
[ -x "$bin/initdb" ] || { echo "install PostgreSQL first (scripts/pg-test.sh does)" >&2; exit 1; }

as_user=(); owner="$(id -un)"
if [ "$(id -u)" -eq 0 ]; then owner=nobody; as_user=(runuser -u nobody --); fi
tmp="$(mktemp -d /tmp/orvane-pgload.XXXXXX)"; chmod 755 "$tmp"; chown "$owner" "$tmp"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -f "$tmp/data/postmaster.pid" ] && "${as_user[@]}" "$bin/pg_ctl" -D "$tmp/data" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap cleanup EXIT
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

"${as_user[@]}" "$bin/initdb" -D "$tmp/data" -U orvane --auth=trust -E UTF8 --no-locale >/dev/null
pgport="$(free_port)"
"${as_user[@]}" taskset -c "${PG_CPUS:-6-9}" "$bin/pg_ctl" -D "$tmp/data" -l "$tmp/server.log" -w -t 60 \
  -o "-c listen_addresses=127.0.0.1 -p $pgport -k $tmp -c max_connections=200 -c shared_buffers=512MB -c max_wal_size=4GB" \
  start >/dev/null
"$bin/createdb" -h 127.0.0.1 -p "$pgport" -U orvane orvane
db="postgresql://orvane@127.0.0.1:$pgport/orvane"

start_server() {  # sets $port (not in a subshell: the cleanup must know the process)
  port="$(free_port)"
  taskset -c "${SERVER_CPUS:-0,1}" "$server_bin" --port "$port" --db "$db" --db-pool 16 --rate-limit 0 \
    --per-address-connections 0 --idle-timeout 30 --request-timeout 60 >/dev/null &
  pids+=($!)
  for _ in $(seq 100); do curl -fs "http://127.0.0.1:$port/Orvane/myRanking_get.php?are=0" >/dev/null && break; sleep 0.1; done
}
start_server  # writes the schema
p1="$port"
t0=$(date +%s.%N)
psql -q -h 127.0.0.1 -p "$pgport" -U orvane orvane <<SQL
SET synchronous_commit = off;
ALTER TABLE players DISABLE TRIGGER USER;  -- counts are filled once below
INSERT INTO players (uid, name, heroimage, tenseicount, mugenstage, kakin, tap, boss, kakera,
  crystal, battle, win, lose, localnum, created_at, updated_at, rkey)
SELECT 'p' || lpad(i::text, 11, '0'), 'P' || i, i % 50, (random() * 59)::int, (random() * 499)::int,
  0, (random() * 99999)::int, 100 + i % 20, i % 10, 0, 0, 0, 0, '1', 0, 0,
  (random() * 9.2e18)::bigint FROM generate_series(0, $players - 1) AS i;
ALTER TABLE players ENABLE TRIGGER USER;
DELETE FROM tensei_counts;
INSERT INTO tensei_counts SELECT tenseicount, count(*) FROM players GROUP BY tenseicount;
ANALYZE;
SQL
echo "seeded $players players in $(echo "$(date +%s.%N) - $t0" | bc) s" >&2
start_server
p2="$port"

work="$tmp/lua"; mkdir -p "$work"
. "$here/wrk-scripts.sh"
write_wrk_scripts "$work" "$players"

both() {  # connections path script: two wrk, half the connections each; total req/s, worse p99
  local c=$(( $1 / 2 ))
  taskset -c "${WRK1_CPUS:-2,3}" wrk -t2 -c"$c" -d"${secs}s" --latency -s "$3" "http://127.0.0.1:$p1$2" >"$tmp/w1" 2>/dev/null &
  taskset -c "${WRK2_CPUS:-4,5}" wrk -t2 -c"$c" -d"${secs}s" --latency -s "$3" "http://127.0.0.1:$p2$2" >"$tmp/w2" 2>/dev/null
  wait $!
  sleep 0.2
  awk '/^RESULT/ {r += $2; if ($3 > p) p = $3; e += $4} END {printf "%.0f %.2f %d", r, p, e}' "$tmp/w1" "$tmp/w2"
}
printf "%-34s %10s %9s %7s\n" "endpoint (2 processes)" "req/s" "p99 ms" errors
row() { set -- "$1" $2; printf "%-34s %10s %9s %7s\n" "$1" "$2" "$3" "$4"; }
row "player record read" "$(both 64 / "$work/read.lua")"
row "summary post" "$(both 64 / "$work/post.lua")"
row "rank query" "$(both 64 / "$work/rank.lua")"
row "ranking list (top 100)" "$(both 64 /Orvane/rankingdata_get.php "$work/plain.lua")"
row "opponent list" "$(both 64 / "$work/opponents.lua")"
