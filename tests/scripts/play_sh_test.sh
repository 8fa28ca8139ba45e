#!/usr/bin/env bash
# scripts/play.sh with stand-ins for the two programs: the game must be told the port the server
# was started on, and the caller's own arguments must still reach it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/build/app" "$tmp/build/server" "$tmp/data"
cat >"$tmp/build/server/orvane-server" <<STUB
#!/usr/bin/env bash
echo "\$@" >"$tmp/server-args"
exec sleep 30
STUB
cat >"$tmp/build/app/orvane-rush" <<STUB
#!/usr/bin/env bash
echo "\$@" >"$tmp/game-args"
STUB
chmod +x "$tmp/build/server/orvane-server" "$tmp/build/app/orvane-rush"

ORVANE_BUILD_DIR="$tmp/build" ORVANE_SERVER_PORT=18123 XDG_DATA_HOME="$tmp/data" \
  bash "$root/scripts/play.sh" --lang ko >/dev/null

fail=0
grep -q -- "--port 18123" "$tmp/server-args" || { echo "server not on the port: $(cat "$tmp/server-args")"; fail=1; }
grep -q -- "--server http://127.0.0.1:18123" "$tmp/game-args" || { echo "game not told the port: $(cat "$tmp/game-args")"; fail=1; }
grep -q -- "--lang ko" "$tmp/game-args" || { echo "caller's arguments lost: $(cat "$tmp/game-args")"; fail=1; }
exit $fail
