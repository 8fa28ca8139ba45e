#!/usr/bin/env bash
# Runs the game server's PostgreSQL tests against a throwaway cluster: installs PostgreSQL when
# missing, starts a private cluster on a free loopback port as an unprivileged user in a temp
# folder, runs the tests (and two orvane-server processes sharing the database), stops it.
#
#   scripts/pg-test.sh [build-dir]      (default: build/release; configured and built if needed)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-${ORVANE_BUILD_DIR:-$root/build/release}}"

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

pg_bin() { ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1; }
bin="$(pg_bin)"
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
  echo "pg-test: installing PostgreSQL"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends postgresql
  bin="$(pg_bin)"
fi

if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target orvane_server_lib_tests orvane-server -j"$(nproc)" >/dev/null
tests="$build/server/orvane_server_lib_tests"
server="$build/server/orvane-server"

# PostgreSQL refuses to run as root: use "nobody" then.
as_user=()
owner="$(id -un)"
if [ "$(id -u)" -eq 0 ]; then
  owner=nobody
  as_user=(runuser -u nobody --)
fi

tmp="$(mktemp -d /tmp/orvane-pg.XXXXXX)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  if [ -f "$tmp/data/postmaster.pid" ]; then
    "${as_user[@]}" "$bin/pg_ctl" -D "$tmp/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
chown "$owner" "$tmp"

# Ports below the system's range for outgoing connections, so no client socket of a parallel test
# takes one. Another listener still may between the check and the bind: the starts below retry.
read -r ephemeral_low _ </proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || ephemeral_low=32768
port_low=10000 port_high=$((ephemeral_low - 1))
if [ "$port_high" -lt $((port_low + 1000)) ]; then port_low=20000 port_high=50000; fi
port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
free_port() {
  local p
  for _ in $(seq 1 50); do
    p=$((port_low + (RANDOM * 32768 + RANDOM) % (port_high - port_low + 1)))
    if port_free "$p"; then echo "$p"; return 0; fi
  done
  echo "pg-test: no free port" >&2
  return 1
}

"${as_user[@]}" "$bin/initdb" -D "$tmp/data" -U orvane --auth=trust -E UTF8 --no-locale \
  >"$tmp/initdb.log" 2>&1 || { cat "$tmp/initdb.log"; exit 1; }
started=""
for attempt in 1 2 3 4 5 6 7 8; do
  port="$(free_port)"
  log="$tmp/server-$attempt.log"
  # A test cluster needs no durability: no fsync makes it start and run much faster.
  if "${as_user[@]}" "$bin/pg_ctl" -D "$tmp/data" -l "$log" -w -t 60 \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $tmp -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
    start >/dev/null; then
    started=1
    break
  fi
  # Taken since the check: another port. Anything else is a real failure.
  grep -q "could not bind\|could not create listen socket" "$log" || { cat "$log"; exit 1; }
  echo "pg-test: port $port was taken, trying another"
done
[ -n "$started" ] || { cat "$log"; exit 1; }
"$bin/createdb" -h 127.0.0.1 -p "$port" -U orvane orvane_test

export ORVANE_TEST_PG="postgresql://orvane@127.0.0.1:$port/orvane_test"
echo "pg-test: cluster on 127.0.0.1:$port"
"$tests" --gtest_filter='*postgresql*' --gtest_brief=1

# Two stateless server processes over the one database: a summary posted to one is ranked and
# fought through the other.
if command -v curl >/dev/null; then
  # Starts a server logging to $1; sets started_port. It listens once it has said so; if it ends
  # first because the port was taken meanwhile, another port.
  start_server() {
    local log="$1" p pid
    for _ in 1 2 3 4 5 6 7 8; do
      p="$(free_port)"
      "$server" --port "$p" --db "$ORVANE_TEST_PG" --rate-limit 0 >"$log" 2>&1 &
      pid=$!
      for _ in $(seq 1 1200); do
        kill -0 "$pid" 2>/dev/null && ! grep -q "listening on" "$log" || break
        sleep 0.05
      done
      if grep -q "listening on" "$log"; then
        pids+=("$pid")
        started_port="$p"
        return 0
      fi
      if kill -0 "$pid" 2>/dev/null; then
        kill "$pid"
        echo "pg-test: orvane-server did not start" >&2
        cat "$log"
        return 1
      fi
      wait "$pid" || true
      grep -q "cannot listen" "$log" || { cat "$log"; return 1; }
      echo "pg-test: port $p was taken, trying another"
    done
    cat "$log"
    return 1
  }
  start_server "$tmp/s1.log"
  p1="$started_port"
  start_server "$tmp/s2.log"
  p2="$started_port"
  a="http://127.0.0.1:$p1/Orvane"
  b="http://127.0.0.1:$p2/Orvane"
  curl -sf -d uid=pgsmoke00001 -d name=SMOKE -d heroimage=1 -d tenseicount=3 -d mugenstage=9 \
    -d kakin=0 -d tap=77 -d boss=4 -d kakera=2 -d crystal=0 -d battle=1 -d win=1 -d lose=0 \
    -d localnum=1 "$a/userdata_post.php" >/dev/null
  curl -sf "$b/rankingdata_get.php" | grep -q '"name":"SMOKE"'
  # The list is padded with generated opponents; find SMOKE's entry.
  handle="$(curl -sf "$b/taisendata_get.php?are=8" | grep -o '"uid":"[0-9a-z]*","name":"SMOKE"' | cut -d'"' -f4)"
  [ "${#handle}" -eq 24 ]
  sleep 3  # no battle is won faster
  curl -sf -d "uid=$handle" -d battle=2 -d win=1 -d lose=1 "$a/taisendata_post.php" >/dev/null
  curl -sf "$b/mydata_get.php?uid=pgsmoke00001" | grep -q '"battle":"2","win":"1","lose":"1"'
  echo "pg-test: two server processes share the database: ok"
fi
