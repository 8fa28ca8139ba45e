#!/usr/bin/env bash
# Starts a local game server on SQLite and the game from a release build (./orvane.sh play builds
# both first); the server stops when the game ends. Extra arguments go to the game: --dev for the
# developer operations, --lang ja|en|zh|ko, --offscreen, --script FILE …
#
# Settings: ORVANE_BUILD_DIR (default build/release), ORVANE_SERVER_PORT (default 8080),
# ORVANE_SERVER_DB (default sqlite:<data folder>/server.sqlite).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${ORVANE_BUILD_DIR:-build/release}
game="$build_dir/app/orvane-rush"
server="$build_dir/server/orvane-server"
for program in "$game" "$server"; do
  if [ ! -x "$program" ]; then
    echo "no program at $program: build it first (./orvane.sh play, or cmake --build --preset release)" >&2
    exit 1
  fi
done

data_dir=${XDG_DATA_HOME:-$HOME/.local/share}/orvane-rush
mkdir -p "$data_dir"
port=${ORVANE_SERVER_PORT:-8080}
db=${ORVANE_SERVER_DB:-sqlite:$data_dir/server.sqlite}

"$server" --bind 127.0.0.1 --port "$port" --db "$db" >"$data_dir/server.log" 2>&1 &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true' EXIT
echo "game server on 127.0.0.1:$port, leaderboard page http://127.0.0.1:$port/ (log: $data_dir/server.log)"
# Give it a moment to listen, so the title's first request finds it.
for _ in $(seq 20); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done

# The game talks to the server started above; a --server of the caller's comes later and wins.
"$game" --server "http://127.0.0.1:$port" "$@"
