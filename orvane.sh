#!/usr/bin/env bash
# The two ways into the project:
#   ./orvane.sh play   install what is missing, build, start a local game server and play
#   ./orvane.sh test   install what is missing, build everything and run every test
set -euo pipefail
cd "$(dirname "$0")"

jobs=$(nproc 2>/dev/null || echo 2)

build() {
  bash scripts/deps.sh "$@"
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$jobs"
}

case "${1:-}" in
  play)
    build
    shift
    exec bash scripts/play.sh "$@"
    ;;
  test)
    build test
    # The game server's PostgreSQL cases run against a throwaway cluster here; ctest runs
    # everything else (without a cluster those cases would only report themselves skipped).
    bash scripts/pg-test.sh build/release
    ctest --preset release -j "$jobs" -E "/postgresql"
    ;;
  *)
    echo "usage: $0 play|test" >&2
    exit 2
    ;;
esac
