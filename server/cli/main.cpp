// orvane-server: the game server program.

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <thread>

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

  // Signals are taken by one thread with sigwait, which may safely stop the server; the worker
  // threads inherit the blocked mask.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::unique_ptr<Storage> storage;
  try {
    storage = OpenStorage(options.db, options.dbPool);
  } catch (const std::exception& e) {
    std::cerr << "orvane-server: " << e.what() << "\n";
    return 1;
  }
  SystemClock clock;
  GameServer server(*storage, options.config, clock);
  const int port = server.Bind(options.bind, options.port);
  if (port < 0) {
    std::cerr << "orvane-server: cannot listen on " << options.bind << ":" << options.port << "\n";
    return 1;
  }
  std::thread waiter([&] {
    int sig = 0;
    sigwait(&signals, &sig);
    server.Stop();
  });
  std::cout << "orvane-server listening on http://" << options.bind << ":" << port << "/Orvane/"
            << std::endl;
  const bool ok = server.Run();
  // Run() can also end on its own (a listen failure); wake the waiter so it can be joined.
  pthread_kill(waiter.native_handle(), SIGTERM);
  waiter.join();
  return ok ? 0 : 1;
}
