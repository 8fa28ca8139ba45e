// Requests per second of the summary post and the ranking list, over loopback HTTP against a
// SQLite file database seeded with players. Each benchmark thread is one keep-alive client.

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "server/game_server.h"
#include "server/secure_random.h"
#include "server/sqlite_storage.h"

namespace {

using namespace orv::server;

constexpr int kPlayers = 5000;

struct Fixture {
  std::filesystem::path dir;
  std::unique_ptr<SqliteStorage> storage;
  SystemClock clock;
  std::unique_ptr<GameServer> server;
  std::thread thread;
  int port = 0;
  std::vector<std::string> uids;

  Fixture() {
    dir = std::filesystem::temp_directory_path() / ("orvane-server-bench-" + RandomToken(8));
    std::filesystem::create_directories(dir);
    storage = std::make_unique<SqliteStorage>((dir / "bench.sqlite3").string());
    for (int i = 0; i < kPlayers; ++i) {
      PlayerSummary s;
      s.uid = RandomToken(kUidLength);
      s.name = "P" + std::to_string(i);
      s.tenseicount = i % 60;
      s.mugenstage = i % 500;
      s.tap = i * 7;
      s.localnum = "1";
      storage->UpsertSummary(s, 0);
      uids.push_back(s.uid);
    }
    ServerConfig config;
    config.rateLimit = 0;
    config.http.threads = 4;
    server = std::make_unique<GameServer>(*storage, config, clock);
    port = server->Bind("127.0.0.1", 0);
    thread = std::thread([this] { server->Run(); });
  }
  ~Fixture() {
    server->Stop();
    thread.join();
    server.reset();
    storage.reset();
    std::filesystem::remove_all(dir);
  }
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

void BM_SummaryPost(benchmark::State& state) {
  Fixture& f = Shared();
  httplib::Client cli("127.0.0.1", f.port);
  cli.set_keep_alive(true);
  cli.set_tcp_nodelay(true);
  size_t i = static_cast<size_t>(state.thread_index()) * 997;
  for (auto _ : state) {
    const std::string& uid = f.uids[i++ % f.uids.size()];
    httplib::Params form = {{"uid", uid},         {"name", "HERO"},  {"heroimage", "3"},
                            {"tenseicount", "12"}, {"mugenstage", "40"}, {"kakin", "0"},
                            {"tap", std::to_string(i)}, {"boss", "105"}, {"kakera", "7"},
                            {"crystal", "5"},     {"battle", "10"},  {"win", "4"},
                            {"lose", "6"},        {"localnum", "1"}};
    auto r = cli.Post("/Orvane/userdata_post.php", form);
    if (!r || r->status != 200) state.SkipWithError("summary post failed");
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Ranking(benchmark::State& state) {
  Fixture& f = Shared();
  httplib::Client cli("127.0.0.1", f.port);
  cli.set_keep_alive(true);
  cli.set_tcp_nodelay(true);
  size_t bytes = 0;
  for (auto _ : state) {
    auto r = cli.Get("/Orvane/rankingdata_get.php");
    if (!r || r->status != 200) state.SkipWithError("ranking failed");
    bytes += r ? r->body.size() : 0;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

// Each list also writes one handle per opponent.
void BM_OpponentList(benchmark::State& state) {
  Fixture& f = Shared();
  httplib::Client cli("127.0.0.1", f.port);
  cli.set_keep_alive(true);
  cli.set_tcp_nodelay(true);
  for (auto _ : state) {
    auto r = cli.Get("/Orvane/taisendata_get.php?are=20");
    if (!r || r->status != 200) state.SkipWithError("opponent list failed");
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_SummaryPost)->Threads(1)->Threads(4)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Ranking)->Threads(1)->Threads(4)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_OpponentList)->Threads(1)->Threads(4)->UseRealTime()->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
