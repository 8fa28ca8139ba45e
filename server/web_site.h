#pragma once
// The public leaderboard page: a few static files (the page, its script and style, the avatar
// pictures) read into memory once at start, and the ranking data it polls. Requests can only
// name files that were loaded, so no request path ever reaches the file system.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "server/record.h"

namespace orv::server {

struct WebFile {
  std::string body;
  std::string type;  // Content-Type
};

class WebSite {
 public:
  // Loads every regular file under `root` (index.html among them). Throws std::runtime_error when
  // the folder or its index.html is missing, or it holds more than a small site should.
  static WebSite Load(const std::string& root);

  // The page for `lang` (one of kWebLanguages).
  std::string Page(std::string_view lang) const;
  // The file served at /static/<relative path>, or null.
  const WebFile* Find(std::string_view relativePath) const;
  // Every relative path Find knows.
  std::vector<std::string> Paths() const;

 private:
  std::string index_;
  std::map<std::string, WebFile, std::less<>> files_;
};

inline constexpr const char* kWebLanguages[] = {"ja", "en", "zh", "ko"};

// The page's language: `requested` (the page's switch) when it is one of ours, else the best
// match of an Accept-Language header by quality, else English.
std::string ChooseWebLanguage(std::string_view acceptLanguage, std::string_view requested = {});

// The page's data: rank (equal reincarnation counts share one, 1, 2, 2, 4), name, avatar number,
// reincarnations, endless stage and wins, in ranking order. No id of any kind.
std::string LeaderboardJson(const std::vector<PlayerRecord>& ranking);

}  // namespace orv::server
