#!/usr/bin/env bash
# Builds the two Debian packages from a build folder, unpacks them into a temporary root (no
# root install) and runs what is inside: the game offscreen from the title into the battle, the
# server against a temporary database. Also checks the package metadata, the plain
# `cmake --install` layout and, where the validators exist, the desktop entry and the metainfo.
#   scripts/package-test.sh BUILD_DIR VERSION
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
tmp=$(mktemp -d)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "package-test: FAIL: $*" >&2
  exit 1
}
step() { echo "package-test: $*"; }

step "building the packages"
(cd "$build" && cpack -B "$tmp/packages" >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log"; fail "cpack"; }
game_deb=$(ls "$tmp"/packages/orvane-rush_"$version"_*.deb)
server_deb=$(ls "$tmp"/packages/orvane-server_"$version"_*.deb)

for deb in "$game_deb" "$server_deb"; do
  depends=$(dpkg-deb -f "$deb" Depends)
  step "$(basename "$deb"): Depends: $depends"
  # Runtime packages only: no headers, static libraries or build tools.
  if echo "$depends" | tr ',' '\n' | grep -Eq -- '-dev( |$)|-dev \(|cmake|g\+\+|ninja'; then
    fail "$(basename "$deb") depends on a build package"
  fi
done
game_depends=$(dpkg-deb -f "$game_deb" Depends)
server_depends=$(dpkg-deb -f "$server_deb" Depends)
for want in libsdl2-2.0-0 libsdl2-ttf-2.0-0 libsdl2-mixer-2.0-0 libsdl2-image-2.0-0 fonts-noto-cjk; do
  echo "$game_depends" | grep -q "$want" || fail "the game package does not depend on $want"
done
for want in libsqlite3-0 libpq5; do
  echo "$server_depends" | grep -q "$want" || fail "the server package does not depend on $want"
done
echo "$server_depends" | grep -q libsdl2 && fail "the server package depends on SDL"
dpkg-deb --ctrl-tarfile "$server_deb" | tar -xO ./conffiles | grep -qx /etc/orvane-rush/server.conf ||
  fail "server.conf is not a conffile"

root="$tmp/root"
dpkg-deb -x "$game_deb" "$root"
dpkg-deb -x "$server_deb" "$root"
for f in usr/bin/orvane-rush usr/bin/orvane-server usr/share/orvane-rush/assets/Table \
         usr/share/orvane-rush/generated/Hero/0.png usr/share/orvane-server/web/index.html \
         usr/share/orvane-server/web/avatars/0.png usr/lib/systemd/system/orvane-server.service \
         etc/orvane-rush/server.conf usr/share/applications/org.orvanerush.OrvaneRush.desktop \
         usr/share/metainfo/org.orvanerush.OrvaneRush.metainfo.xml \
         usr/share/icons/hicolor/16x16/apps/org.orvanerush.OrvaneRush.png \
         usr/share/icons/hicolor/512x512/apps/org.orvanerush.OrvaneRush.png; do
  [ -e "$root/$f" ] || fail "$f is not in the packages"
done
# Nothing of the build folder may be baked into what runs from the packages.
if grep -q "$build" "$root/usr/bin/orvane-rush" "$root/usr/bin/orvane-server"; then
  fail "a program names the build folder"
fi

[ "$("$root/usr/bin/orvane-rush" --version)" = "orvane-rush $version" ] || fail "orvane-rush --version"
[ "$("$root/usr/bin/orvane-server" --version)" = "orvane-server $version" ] || fail "orvane-server --version"

step "running the unpacked game offscreen"
data="$tmp/player"
mkdir -p "$data"
cat >"$tmp/play.txt" <<SCRIPT
wait 1
screenshot $tmp/title.png
tap 225 632
wait 4
screenshot $tmp/battle.png
tap 225 560
wait 0.2
tap 225 560
wait 0.2
tap 225 560
wait 0.2
tap 225 560
wait 0.2
tap 225 560
wait 1
SCRIPT
env -u ORVANE_DATA_ROOT "$root/usr/bin/orvane-rush" --offscreen --lang en --script "$tmp/play.txt" \
  --data-dir "$data" >"$tmp/game.log" 2>&1 || { cat "$tmp/game.log"; fail "the unpacked game failed"; }
[ -s "$tmp/title.png" ] && [ -s "$tmp/battle.png" ] || fail "no screenshots"
cmp -s "$tmp/title.png" "$tmp/battle.png" && fail "the start button led nowhere"
record=$(cat "$data"/SaveData.pref 2>/dev/null) || fail "the game saved no record"
taps=$(echo "$record" | grep -o '"totalTapCount":[0-9]*' | cut -d: -f2)
# Most of the five taps on the enemy must count (a fresh record counts 4 today).
[ "${taps:-0}" -ge 3 ] || fail "the battle counted ${taps:-no} taps"
step "the game reached the battle and counted $taps taps"

step "running the unpacked server"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
db="$tmp/server.sqlite3"
# The shipped settings, with the database and port given as flags (flags win).
"$root/usr/bin/orvane-server" --config "$root/etc/orvane-rush/server.conf" --db "sqlite:$db" \
  --port "$port" >"$tmp/server.log" 2>&1 &
server_pid=$!
url="http://127.0.0.1:$port"
for _ in $(seq 100); do
  curl -fs "$url/healthz" >/dev/null 2>&1 && break
  sleep 0.1
done
curl -fs "$url/healthz" >/dev/null || { cat "$tmp/server.log"; fail "the server did not come up"; }
grep -q "settings from $root/etc/orvane-rush/server.conf" "$tmp/server.log" || fail "the config file was not read"
curl -fs -d uid=pkgtest00001 -d name=Packaged -d heroimage=2 -d tenseicount=3 -d mugenstage=9 \
  -d kakin=0 -d tap=10 -d boss=0 -d kakera=0 -d crystal=0 -d battle=0 -d win=0 -d lose=0 \
  -d localnum=1 "$url/Orvane/userdata_post.php" | grep -qx ok || fail "summary post"
curl -fs "$url/leaderboard.json" | grep -q '"name":"Packaged"' || fail "leaderboard data"
curl -fs "$url/" | grep -q 'leaderboard.js' || fail "the page"
curl -fs -o /dev/null "$url/static/avatars/2.png" || fail "an avatar"
"$root/usr/bin/orvane-server" --db "sqlite:$db" backup "$tmp/backup.sqlite3" >/dev/null || fail "backup"
[ -s "$tmp/backup.sqlite3" ] || fail "empty backup"
kill -TERM "$server_pid"
wait "$server_pid" || fail "the server did not exit 0 on SIGTERM"
server_pid=
step "the server served the page and data, backed up and stopped on SIGTERM"

step "cmake --install into a prefix"
prefix="$tmp/prefix"
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; fail "cmake --install"; }
[ "$("$prefix/bin/orvane-rush" --version)" = "orvane-rush $version" ] || fail "installed orvane-rush"
[ -d "$prefix/share/orvane-rush/assets/Table" ] || fail "installed tables"
[ -e "$prefix/share/orvane-server/web/index.html" ] || fail "installed page"
grep -q "/etc/" "$tmp/install.log" && fail "a plain install wrote under /etc"

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/org.orvanerush.OrvaneRush.desktop" || fail "desktop entry"
  step "desktop entry valid"
else
  step "skipped: desktop-file-validate is not installed (desktop-file-utils)"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root/usr/share/metainfo/org.orvanerush.OrvaneRush.metainfo.xml" ||
    fail "metainfo"
  step "metainfo valid"
else
  step "skipped: appstreamcli is not installed (appstream)"
fi
step "passed"
