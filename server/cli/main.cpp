// orvane-server: the game server program.

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <thread>

#include "server/backup.h"
#include "server/game_server.h"
#include "server/server_options.h"
#include "server/storage.h"

int main(int argc, char** argv) {
  using namespace orv::server;
  ServerOptions options;
  try {
    options = ParseServerOptions(std::vector<std::string>(argv + 1, argv + argc), SystemEnv());
  } catch (const std::exception& e) {
    std::cerr << "orvane-server: " << e.what() << "\n\n" << ServerUsage();
    return 2;
  }
  if (options.help) {
    std::cout << ServerUsage();
    return 0;
  }
  if (options.version) {
    std::cout << "orvane-server " << ORVANE_VERSION << "\n";
    return 0;
  }
  if (!options.backupTo.empty()) {
    try {
      BackupDatabase(options.db, options.backupTo);
    } catch (const std::exception& e) {
      std::cerr << "orvane-server: " << e.what() << "\n";
      return 1;
    }
    std::cout << "orvane-server: backed up " << options.db << " to " << options.backupTo << "\n";
    return 0;
  }
  if (!options.webRootGiven) {
    // Installed or in the build tree, the page sits at ../share/orvane-server/web from bin/.
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    const auto web = exe.parent_path().parent_path() / "share" / "orvane-server" / "web";
    if (!ec && std::filesystem::is_directory(web / ".", ec)) options.config.webRoot = web.string();
  }
  // Log lines go to a pipe under a service manager; each must arrive whole and at once.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  // Signals are taken by one thread with sigwait, which may safely stop the server; the worker
  // threads inherit the blocked mask.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  // Each event thread reads storage in place; more of them than read connections would queue.
  if (options.config.http.threads == 0) {
    options.config.http.threads = std::min(UsableCpus(), options.dbPool);
  }
  std::unique_ptr<Storage> storage;
  try {
    storage = OpenStorage(options.db, options.dbPool);
  } catch (const std::exception& e) {
    std::cerr << "orvane-server: " << e.what() << "\n";
    return 1;
  }
  SystemClock clock;
  std::unique_ptr<GameServer> made;
  try {
    made = std::make_unique<GameServer>(*storage, options.config, clock);
  } catch (const std::exception& e) {
    std::cerr << "orvane-server: " << e.what() << "\n";
    return 1;
  }
  GameServer& server = *made;
  const int port = server.Bind(options.bind, options.port);
  if (port < 0) {
    std::cerr << "orvane-server: cannot listen on " << options.bind << ":" << options.port << "\n";
    return 1;
  }
  std::thread waiter([&] {
    int sig = 0;
    sigwait(&signals, &sig);
    if (sig == SIGTERM || sig == SIGINT) std::cout << "orvane-server: stopping" << std::endl;
    server.Stop();
  });
  if (!options.configFile.empty()) std::cout << "orvane-server: settings from " << options.configFile << "\n";
  if (options.config.webRoot.empty()) {
    std::cout << "orvane-server: no leaderboard page (no web root found; see --web-root)\n";
  } else {
    std::cout << "orvane-server: leaderboard page at http://" << options.bind << ":" << port
              << "/ from " << options.config.webRoot << "\n";
  }
  std::cout << "orvane-server listening on http://" << options.bind << ":" << port << "/Orvane/"
            << std::endl;
  const bool ok = server.Run();
  // Run() can also end on its own (a listen failure); wake the waiter so it can be joined.
  pthread_kill(waiter.native_handle(), SIGTERM);
  waiter.join();
  // Every answered write is committed; closing the storage here ends cleanly.
  made.reset();
  storage.reset();
  if (ok) std::cout << "orvane-server: stopped" << std::endl;
  return ok ? 0 : 1;
}
