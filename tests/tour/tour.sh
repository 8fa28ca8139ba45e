#!/usr/bin/env bash
# The screenshot tour: the real game offscreen, driven by the scripts beside this file, in all four
# languages, writing PNGs to <build>/tour/<language>/ to look at. A local game server is started
# for the versus base (which needs opponents) and stopped at the end.
#   usage: tests/tour/tour.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: tour.sh BUILD_DIR}" && pwd)
game="$build/app/orvane-rush"
server="$build/server/orvane-server"
out="$build/tour"
work=$(mktemp -d)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A loopback port for the server: a random one, tried again when another program holds it.
port=
for _ in $(seq 10); do
  candidate=$((20000 + RANDOM % 40000))
  (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null && continue  # something answers there
  "$server" --bind 127.0.0.1 --port "$candidate" --db "sqlite:$work/server.sqlite" --rate-limit 0 \
    >"$work/server.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 50); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then port=$candidate; break; fi
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$port" ] && break
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=
done
[ -n "$port" ] || { echo "tour: the game server would not start:" >&2; cat "$work/server.log" >&2; exit 1; }

# run LANGUAGE SCRIPT RECORD(or -) [SERVER]: one offscreen run in a fresh data folder.
run() {
  local lang=$1 script=$2 record=$3 online=${4:-}
  local data="$work/data-$lang-$script"
  mkdir -p "$data" "$out/$lang"
  if [ "$record" != - ]; then
    # The first-day offer shows for a day after the first start: that start is now.
    # Each language is its own player on the shared server (ids are 12 of [0-9a-z]), so one run's
    # summary never changes another's idle time.
    sed -e "s#\"firstLoginTime\":\"[^\"]*\"#\"firstLoginTime\":\"$(date '+%m/%d/%Y %H:%M:%S')\"#" \
        -e "s#\"userId\":\"tourplayer\([0-9][0-9]\)\"#\"userId\":\"tour${lang}play\1\"#" \
      "$here/records/$record.json" >"$data/SaveData.pref"
  fi
  local server_args=(--server "http://127.0.0.1:1")  # nothing listens: offline, as without a network
  [ -n "$online" ] && server_args=(--server "http://127.0.0.1:$port")
  (cd "$out/$lang" && "$game" --offscreen --width 450 --height 800 --mute --lang "$lang" --seed 7 \
     "${server_args[@]}" --data-dir "$data" --script "$here/$script.txt") >"$work/$lang-$script.log" 2>&1 || {
    echo "tour: $lang $script failed:" >&2
    cat "$work/$lang-$script.log" >&2
    exit 1
  }
  # Every screenshot the script names must be there.
  local shot
  for shot in $(sed -n 's/^screenshot \([^ #]*\).*/\1/p' "$here/$script.txt"); do
    [ -s "$out/$lang/$shot" ] || { echo "tour: $lang $script: no $shot" >&2; exit 1; }
  done
}

rm -rf "$out"
# The languages side by side; each one's runs in order (they share nothing but the server).
pids=()
for lang in en ja zh ko; do
  (run "$lang" first - && run "$lang" menus seen && run "$lang" advanced advanced online &&
     run "$lang" versus advanced online) &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
[ "$failed" = 0 ] || exit 1
echo "tour: $(find "$out" -name '*.png' | wc -l) screenshots in $out"
