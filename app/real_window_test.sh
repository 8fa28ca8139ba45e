#!/usr/bin/env bash
# The desktop game in a real X window on a virtual display: started from scratch, played by a few
# mouse clicks, closed the way a window manager closes it, then its stored record is read back.
# Usage: real_window_test.sh ORVANE_RUSH WM_CLOSE_TOOL. Exits 77 (skipped) only when no virtual
# display can be had.
set -euo pipefail
game=$1
close_tool=$2

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }
command -v Xvfb >/dev/null || skip "Xvfb is not installed (scripts/deps.sh installs it)"
command -v xdotool >/dev/null || skip "xdotool is not installed (scripts/deps.sh installs it)"

work=$(mktemp -d)
xvfb_pid=""
game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 720x1280x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 50); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
[ -s "$work/display" ] || skip "Xvfb could not start: $(tail -n 3 "$work/xvfb.log" | tr '\n' ' ')"
export DISPLAY=":$(head -n 1 "$work/display")"

# The window is 540 x 960 for the 450 x 800 canvas: canvas units times 1.2 are window pixels.
click() { xdotool mousemove --window "$wid" "$1" "$2" click 1; sleep 0.2; }

started=$(date +%s)
# No game server (a closed port): the clock is the device's, as for a player offline.
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$game" --lang en --mute --seed 7 \
  --data-dir "$work/data" --server http://127.0.0.1:9 >"$work/game.log" 2>&1 &
game_pid=$!
wid=$(timeout 15 xdotool search --sync --onlyvisible --name '^Orvane Rush$' | head -n 1) ||
  fail "no game window: $(tail -n 5 "$work/game.log" | tr '\n' ' ')"
record="$work/data/SaveData.pref"
field() { grep -o "\"$1\":-\?[0-9]*" "$record" 2>/dev/null | head -n 1 | cut -d: -f2; }
# The title's Start button (canvas 225, 632), until the game has prepared the new record.
for _ in $(seq 20); do
  click 270 758
  [ "$(field firstGameSceneBoolInt)" = 1 ] && break
  sleep 0.5
done
[ "$(field firstGameSceneBoolInt)" = 1 ] || fail "the Start button did not start the game"
sleep 2                    # the first map loads behind its cover
click 270 600              # closes the first-run welcome page
for _ in 1 2 3 4 5 6; do
  click 270 672            # the enemy (canvas 225, 560)
done
sleep 1.5
"$close_tool" "$wid" || fail "the close request could not be sent"
for _ in $(seq 100); do
  kill -0 "$game_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$game_pid" 2>/dev/null && fail "the game did not quit when its window was closed"
status=0
wait "$game_pid" || status=$?
game_pid=""
closed=$(date +%s)
[ "$status" -eq 0 ] || fail "the game exited with $status: $(tail -n 5 "$work/game.log" | tr '\n' ' ')"

[ -f "$record" ] || fail "no stored record in $work/data"
taps=$(field totalTapCount)
reference=$(field oldPlayTime)
played=$(field totalPlayTime)
echo "taps $taps, idle reference $reference (started $started, closed $closed), play time $played s"
[ "${taps:-0}" -ge 3 ] || fail "the clicks on the enemy did not reach the stored record (taps: ${taps:-none})"
# The idle reference is the moment the window closed, not the start: the next start pays idle
# gold only for the time the game was really closed.
[ "${reference:-0}" -ge $((closed - 3)) ] && [ "${reference:-0}" -le $((closed + 1)) ] ||
  fail "the idle reference $reference is not the closing time $closed"
[ "${played:-0}" -ge 4 ] || fail "the run's seconds were not added to the play time ($played)"
echo "PASSED"
