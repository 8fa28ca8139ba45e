#!/usr/bin/env bash
# Two builds of orvane-server (or one with other flags) side by side in one sitting: rounds of
# nginx, then each program in turn on the same seeded SQLite file, on the read-side endpoints;
# prints every round and the medians. Interleaving keeps a noisy moment of a shared machine from
# landing on one side only.
#   bench/server/compare.sh "OLD-PROGRAM [flags]" "NEW-PROGRAM [flags]" [...] 
# PLAYERS (1000000), ROUNDS (5), SECS (5), SERVER_CPUS (0,1), WRK_CPUS (2-5); ROWS picks the
# cells (names: read64 rank64 ranking64 opponents64 read1000 post64 postgrow64; default all but
# opponents64 and the posts, which change the file the later rounds read).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
[ $# -ge 2 ] || { sed -n 2,7p "$0" >&2; exit 2; }
players="${PLAYERS:-1000000}"; secs="${SECS:-5}"
server_cpus="${SERVER_CPUS:-0,1}"; wrk_cpus="${WRK_CPUS:-2-5}"
. "$here/load-common.sh"
need_tools || true
open_work
. "$here/wrk-scripts.sh"
write_wrk_scripts "$work" "$players"

start() {  # "program [flags]" -> sets port, spid
  port="$(free_port)"
  # Each program starts without the lists of the one before: builds may keep them differently.
  [ -f "$work/load.sqlite3" ] && sqlite3 "$work/load.sqlite3" "DROP TABLE IF EXISTS opponent_lists"
  # shellcheck disable=SC2086
  taskset -c "$server_cpus" $1 --port "$port" --db "sqlite:$work/load.sqlite3" --rate-limit 0 \
    --per-address-connections 0 --idle-timeout 30 --request-timeout 60 >/dev/null &
  spid=$!; pids+=("$spid")
  for _ in $(seq 100); do curl -fs "http://127.0.0.1:$port/Orvane/myRanking_get.php?are=0" >/dev/null && return; sleep 0.1; done
  echo "server did not start: $1" >&2; exit 1
}
start "$1"; kill "$spid"; wait "$spid" 2>/dev/null || true  # the schema
seed_sqlite_players "$work/load.sqlite3" "$players"
start_nginx "$work" "$server_cpus"

rows="${ROWS:-read64 rank64 ranking64 read1000}"
want() { [[ " $rows " == *" $1 "* ]]; }

for round in $(seq "${ROUNDS:-5}"); do
  n="http://127.0.0.1:$nginx_port/1k.txt"
  echo "$round|nginx 1 KB file|file64 $(run_wrk 64 "$n" "$work/plain.lua")|file1000 $(run_wrk 1000 "$n" "$work/plain.lua")"
  for prog in "$@"; do
    start "$prog"
    b="http://127.0.0.1:$port"
    line="$round|$prog"
    want read64 && line+="|read64 $(run_wrk 64 "$b/" "$work/read.lua")"
    want rank64 && line+="|rank64 $(run_wrk 64 "$b/" "$work/rank.lua")"
    want ranking64 && line+="|ranking64 $(run_wrk 64 "$b/Orvane/rankingdata_get.php" "$work/plain.lua")"
    want opponents64 && line+="|opponents64 $(run_wrk 64 "$b/" "$work/opponents.lua")"
    want post64 && line+="|post64 $(run_wrk 64 "$b/" "$work/post.lua")"
    want postgrow64 && line+="|postgrow64 $(run_wrk 64 "$b/" "$work/post-grow.lua")"
    want read1000 && line+="|read1000 $(run_wrk 1000 "$b/" "$work/read.lua")"
    echo "$line"
    kill "$spid"; wait "$spid" 2>/dev/null || true
  done
done | tee "$work/rounds.txt"
echo "medians: req/s, p99 ms [p99 range]"
python3 - "$work/rounds.txt" <<'PY'
import collections, statistics, sys
runs = collections.defaultdict(list)
for line in open(sys.argv[1]):
    _, who, *cells = line.rstrip("\n").split("|")
    for cell in cells:
        what, rps, p99, _errors = cell.split()
        runs[(who, what)].append((float(rps), float(p99)))
for (who, what), v in runs.items():
    p = [x[1] for x in v]
    print(f"{who:50.50} {what:10} {statistics.median(x[0] for x in v):9.0f} "
          f"{statistics.median(p):8.2f} [{min(p):.2f}-{max(p):.2f}]")
PY
