/*
 * Serves a small web page from memory: a folder is read in one go, and later requests are answered
 * from that copy without touching the disk. Load walks the folder, sets index.html apart as a
 * template and keeps the other files in a map keyed by relative path. Page fills the template with
 * a language, normally the one ChooseWebLanguage picked, while Find hands out pointers into the
 * map. LeaderboardJson uses none of that state; it turns a ranking that is already sorted into
 * JSON text.
 */
#include "server/web_site.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace orv::server {
namespace {

namespace fs = std::filesystem;

// The page is a handful of files and fifty small pictures; anything far larger is a wrong folder.
constexpr size_t kMaxFiles = 500;
constexpr uintmax_t kMaxBytes = 32 * 1024 * 1024;
constexpr std::string_view kLangMark = "{{lang}}";

// The match is case-sensitive, so "logo.PNG" goes out as application/octet-stream.
std::string TypeOf(const fs::path& p) {
  const std::string ext = p.extension().string();
  if (ext == ".html") return "text/html; charset=utf-8";
  if (ext == ".js") return "text/javascript; charset=utf-8";
  if (ext == ".css") return "text/css; charset=utf-8";
  if (ext == ".json") return "application/json; charset=utf-8";
  if (ext == ".png") return "image/png";
  if (ext == ".svg") return "image/svg+xml";
  if (ext == ".ico") return "image/x-icon";
  return "application/octet-stream";
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool IsOurs(std::string_view tag) {
  return std::any_of(std::begin(kWebLanguages), std::end(kWebLanguages),
                     [&](const char* l) { return tag == l; });
}

// Changes ASCII letters only, so the result does not depend on the process locale.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

WebSite WebSite::Load(const std::string& root) {
  const fs::path base(root);
  std::error_code ec;
  if (!fs::is_directory(base, ec)) throw std::runtime_error("web root " + root + " is not a folder");
  WebSite site;
  uintmax_t total = 0;
  // A failed step ends the loop with ec set, and the check after the loop turns that into an
  // exception. The calls without ec throw filesystem_error, which is a std::runtime_error too.
  for (auto it = fs::recursive_directory_iterator(base, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    if (site.files_.size() >= kMaxFiles) throw std::runtime_error("web root " + root + ": too many files");
    total += it->file_size();
    // Checked before ReadAll, so a file that breaks the limit is never read into memory.
    if (total > kMaxBytes) throw std::runtime_error("web root " + root + ": too large");
    // generic_string uses forward slashes on every platform, so keys such as "img/a.png" match URL
    // paths.
    const std::string rel = it->path().lexically_relative(base).generic_string();
    site.files_[rel] = WebFile{ReadAll(it->path()), TypeOf(it->path())};
  }
  if (ec) throw std::runtime_error("cannot list web root " + root + ": " + ec.message());
  const auto index = site.files_.find("index.html");
  if (index == site.files_.end()) throw std::runtime_error("web root " + root + " has no index.html");
  // The body is copied before erase destroys its entry. Afterwards Find("index.html") gives null,
  // so the unfilled template cannot be fetched as a plain file.
  site.index_ = index->second.body;
  site.files_.erase(index);  // served as the page, with its language filled in
  return site;
}

std::string WebSite::Page(std::string_view lang) const {
  std::string out = index_;
  // Each search restarts at the front, so `lang` must not contain the mark itself or the loop
  // would not end.
  for (size_t at; (at = out.find(kLangMark)) != std::string::npos;) {
    out.replace(at, kLangMark.size(), lang);
  }
  return out;
}

const WebFile* WebSite::Find(std::string_view relativePath) const {
  const auto it = files_.find(relativePath);
  return it == files_.end() ? nullptr : &it->second;
}

std::vector<std::string> WebSite::Paths() const {
  std::vector<std::string> out;
  out.reserve(files_.size());
  for (const auto& [path, file] : files_) out.push_back(path);
  return out;
}

std::string ChooseWebLanguage(std::string_view acceptLanguage, std::string_view requested) {
  if (IsOurs(requested)) return std::string(requested);
  std::string best = "en";
  // Starting at 0 with a strict comparison below means an entry with q=0 cannot win. For
  // "fr,ko-KR;q=0.8,en;q=0.8", fr is not ours, ko takes 0.8 and en does not beat it.
  double bestQ = 0;
  // "ko-KR,ko;q=0.9,en;q=0.5": the highest quality wins, earlier entries win ties.
  while (!acceptLanguage.empty()) {
    const size_t comma = acceptLanguage.find(',');
    std::string_view item = Trim(acceptLanguage.substr(0, comma));
    acceptLanguage = comma == std::string_view::npos ? std::string_view{} : acceptLanguage.substr(comma + 1);
    double q = 1;
    const size_t semi = item.find(';');
    if (semi != std::string_view::npos) {
      std::string_view param = Trim(item.substr(semi + 1));
      item = Trim(item.substr(0, semi));
      if (param.starts_with("q=")) {
        // strtod needs a terminated string, hence the copy. A value that is not a number to its
        // last character counts as 0, which drops the entry.
        const std::string value(param.substr(2));
        char* end = nullptr;
        q = std::strtod(value.c_str(), &end);
        if (end == value.c_str() || *end != '\0') q = 0;
      }
    }
    const std::string primary = Lower(item.substr(0, item.find('-')));
    if (q > bestQ && IsOurs(primary)) {
      best = primary;
      bestQ = q;
    }
  }
  return best;
}

std::string LeaderboardJson(const std::vector<PlayerRecord>& ranking) {
  using Json = nlohmann::ordered_json;
  Json rows = Json::array();
  int rank = 0;
  for (size_t k = 0; k < ranking.size(); ++k) {
    // Only the row before is compared, so the input must be sorted by tenseicount: 9, 7, 7, 3
    // gives ranks 1, 2, 2, 4.
    const PlayerSummary& s = ranking[k].summary;
    // Competition ranks, as the game's own ranking shows them.
    if (k == 0 || s.tenseicount != ranking[k - 1].summary.tenseicount) rank = static_cast<int>(k) + 1;
    Json row;
    row["rank"] = rank;
    row["name"] = s.name;
    row["avatar"] = s.heroimage;
    row["tensei"] = s.tenseicount;
    row["stage"] = s.mugenstage;
    row["wins"] = ranking[k].ShownWin();
    rows.push_back(std::move(row));
  }
  Json out;
  out["rows"] = std::move(rows);
  // Invalid UTF-8 in a player's name becomes a replacement character; the default handler would
  // throw and lose the whole answer.
  return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace orv::server
