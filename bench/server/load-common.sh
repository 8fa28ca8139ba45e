# Sourced by the SQLite load scripts (load.sh, http-candidates.sh).

# need_tools [PACKAGE...]: installs wrk, nginx and sqlite3 when missing, and any package named.
need_tools() {
  local need=() pkg
  command -v wrk >/dev/null || need+=(wrk)
  command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || need+=(nginx-light)
  command -v sqlite3 >/dev/null || need+=(sqlite3)
  for pkg in "$@"; do dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg"); done
  [ ${#need[@]} -gt 0 ] || return 1
  local sudo_cmd=(); [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${need[@]}" ||
    { echo "could not install ${need[*]}" >&2; exit 1; }
}

# open_work: a fresh folder in $work, removed at exit after every process in pids is stopped.
open_work() {
  work="$(mktemp -d)"; chmod 755 "$work"
  pids=()
  trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"' EXIT
}

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# seed_sqlite_players DB-FILE COUNT writes COUNT players (uids p00000000000 …) straight into a
# SQLite file whose schema the server has already written. Player i's tenseicount is i % 60, so
# a script can post the count a player has.
seed_sqlite_players() {
  local t0; t0=$(date +%s.%N)
  sqlite3 "$1" >/dev/null <<SQL
PRAGMA journal_mode = WAL; PRAGMA synchronous = OFF;
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < $2)
INSERT INTO players (uid, name, heroimage, tenseicount, mugenstage, kakin, tap, boss, kakera,
  crystal, battle, win, lose, localnum, created_at, updated_at, rkey)
SELECT printf('p%011d', i), 'P' || i, i % 50, i % 60, abs(random()) % 500, 0,
  abs(random()) % 100000, 100 + i % 20, i % 10, 0, 0, 0, 0, '1', 0, 0,
  random() & 9223372036854775807 FROM n;
COMMIT;
SQL
  echo "seeded $2 players in $(echo "$(date +%s.%N) - $t0" | bc) s" >&2
}

# start_nginx DIR CPUS: nginx with two workers on CPUS serving a 1 KB file at
# http://127.0.0.1:$nginx_port/1k.txt, the baseline; adds its process to pids.
start_nginx() {
  mkdir -p "$1/www" "$1/nginx"
  head -c 1024 /dev/zero | tr '\0' 'x' > "$1/www/1k.txt"
  nginx_port="$(free_port)"
  cat > "$1/nginx/nginx.conf" <<NGX
worker_processes 2; daemon off; pid $1/nginx/pid; error_log /dev/null;
events { worker_connections 4096; }
http { access_log off; keepalive_requests 1000000;
  client_body_temp_path $1/nginx; proxy_temp_path $1/nginx; fastcgi_temp_path $1/nginx;
  uwsgi_temp_path $1/nginx; scgi_temp_path $1/nginx;
  server { listen 127.0.0.1:$nginx_port; root $1/www; } }
NGX
  taskset -c "$2" "$(command -v nginx || echo /usr/sbin/nginx)" -c "$1/nginx/nginx.conf" -p "$1/nginx" 2>/dev/null &
  pids+=($!)
  sleep 0.5
}

# run_wrk CONNECTIONS URL SCRIPT -> "req/s p99-ms errors" (wrk pinned to $wrk_cpus, $secs long)
run_wrk() {
  taskset -c "$wrk_cpus" wrk -t"${WRK_THREADS:-4}" -c"$1" -d"${secs}s" --latency -s "$3" "$2" 2>/dev/null | awk '/^RESULT/ {print $2, $3, $4}'
}
