// The real `orvane-server` program for whole-game tests: started on a free loopback port with a
// fresh SQLite file in its own temporary folder, stopped and cleaned up with the object.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "server/free_port.h"

extern char** environ;

namespace orv {

class ServerProcess {
 public:
  ServerProcess() = default;
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;
  ~ServerProcess() { Stop(); }

  // Starts `program` on a port the system has free; false with `error` set when it did not come
  // up listening (a few ports are tried, another process may take one in between).
  bool Start(const std::string& program, std::string& error) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      const int port = FreeLoopbackPort();
      if (port > 0 && StartOn(program, port, error)) return true;
      Stop();
    }
    return false;
  }

 private:
  bool StartOn(const std::string& program, int port, std::string& error) {
    std::string folder = (std::filesystem::temp_directory_path() / "orvane-server-test-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
      error = "mkdtemp failed";
      return false;
    }
    folder_ = folder;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
      error = "pipe failed";
      return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const std::string db = "sqlite:" + (folder_ / "server.sqlite3").string();
    // The game runs faster than the clock here: a battle may end sooner than any real one can.
    std::vector<std::string> args{program, "--bind", "127.0.0.1", "--port", std::to_string(port), "--db", db,
                                  "--rate-limit", "0", "--threads", "4", "--shortest-win", "0", "--shortest-loss", "0"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    out_ = out[0];
    if (rc != 0) {
      pid_ = -1;
      error = "cannot run " + program;
      return false;
    }
    // "orvane-server listening on http://127.0.0.1:PORT/Orvane/"
    std::string said;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const std::string marker = "listening on http://";
    while (std::chrono::steady_clock::now() < until && !Exited()) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[256];
      const ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) break;
      said.append(buf, static_cast<std::size_t>(n));
      const std::size_t at = said.find(marker);
      const std::size_t end = at == std::string::npos ? at : said.find("/Orvane/", at);
      if (end != std::string::npos) {
        url_ = said.substr(at + marker.size() - 7, end - (at + marker.size() - 7));
        return true;
      }
    }
    error = "the server did not say where it listens: " + said;
    return false;
  }

  bool Exited() {
    int status = 0;
    return pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_ && (pid_ = -1, true);
  }

 public:
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (waitpid(pid_, &status, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      }
      pid_ = -1;
    }
    if (out_ >= 0) close(out_);
    out_ = -1;
    if (!folder_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
      folder_.clear();
    }
  }

  // "http://127.0.0.1:PORT", the game's server setting.
  const std::string& Url() const { return url_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::filesystem::path folder_;
  std::string url_;
};

}  // namespace orv
