# Sourced by the load scripts: write_wrk_scripts DIR PLAYERS writes the wrk scripts for each
# endpoint into DIR (players are p00000000000 … as the scripts seed them); each prints a line
# "RESULT req/s p99-ms errors" at the end.
write_wrk_scripts() {
  local dir="$1" n="$2"
  # wrk's threads all start their generator from the same seed: unseeded, every thread would ask
  # for the same player (or post it) at nearly the same moment, and the duplicates share their
  # pages and caches. Every script seeds each thread apart.
  local threads_prelude='local started = 0
function setup(thread)
  thread:set("tid", started)
  started = started + 1
end
function init(args)
  math.randomseed(tid + 1)
end'
  cat > "$dir/read.lua" <<LUA
local n = $n
$threads_prelude
request = function()
  return wrk.format("GET", string.format("/Orvane/mydata_get.php?uid=p%011d", math.random(0, n - 1)))
end
LUA
  cat > "$dir/post.lua" <<LUA
local n = $n
$threads_prelude
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
request = function()
  local body = string.format("uid=p%011d&name=LOAD&heroimage=1&tenseicount=%d&mugenstage=9&kakin=0&tap=%d&boss=100&kakera=1&crystal=0&battle=0&win=0&lose=0&localnum=1",
    math.random(0, n - 1), math.random(0, 59), math.random(0, 99999))
  return wrk.format(nil, "/Orvane/userdata_post.php", nil, body)
end
LUA
  # Summaries as players send them: each wrk thread posts its own share of the players, with
  # the count each was seeded with (tenseicount = number % 60), one post in 50 raising it by
  # one for good (a reincarnation); the other fields as above.
  cat > "$dir/post-grow.lua" <<LUA
local n = $n
local threads = tonumber(os.getenv("WRK_THREADS") or "4")
$threads_prelude
local grown = {}
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
request = function()
  local p = tid + threads * math.random(0, math.floor((n - 1 - tid) / threads))
  if math.random(50) == 1 then grown[p] = (grown[p] or 0) + 1 end
  local body = string.format("uid=p%011d&name=LOAD&heroimage=1&tenseicount=%d&mugenstage=9&kakin=0&tap=%d&boss=100&kakera=1&crystal=0&battle=0&win=0&lose=0&localnum=1",
    p, p % 60 + (grown[p] or 0), math.random(0, 99999))
  return wrk.format(nil, "/Orvane/userdata_post.php", nil, body)
end
LUA
  cat > "$dir/rank.lua" <<LUA
$threads_prelude
request = function() return wrk.format("GET", "/Orvane/myRanking_get.php?are=" .. math.random(0, 60)) end
LUA
  cat > "$dir/opponents.lua" <<LUA
$threads_prelude
request = function() return wrk.format("GET", "/Orvane/taisendata_get.php?are=" .. math.random(5, 65)) end
LUA
  : > "$dir/plain.lua"
  local f
  for f in read post post-grow rank opponents plain; do
    cat >> "$dir/$f.lua" <<'LUA'
done = function(summary, latency, requests)
  local e = summary.errors
  io.write(string.format("RESULT %.0f %.2f %d\n", summary.requests / (summary.duration / 1e6),
    latency:percentile(99) / 1000, e.connect + e.read + e.write + e.timeout + e.status))
end
LUA
  done
}
