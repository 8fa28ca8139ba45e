#!/usr/bin/env bash
# Starts the game from a release build (./orvane.sh play builds it first). Extra arguments go to
# the game: --dev for the developer operations, --lang ja|en|zh|ko, --offscreen, --script FILE …
#
# The local game server is not started yet: it does not exist so far, and until the online issue
# lands the game plays without one (the start button takes the "no server record" path).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${ORVANE_BUILD_DIR:-build/release}
game="$build_dir/app/orvane-rush"
if [ ! -x "$game" ]; then
  echo "no game at $game: build it first (./orvane.sh play, or cmake --build --preset release)" >&2
  exit 1
fi
exec "$game" "$@"
