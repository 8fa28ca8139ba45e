/*
 * Keeps one text per key, in maps or in one file per key, and holds changes back until a flush.
 * The memory store looks in pending_ before flushed_; the file store answers from entries_, which
 * it fills from disk on a key's first read. The file store's Flush hands each dirty entry to
 * WriteKey or DeleteKey and then syncs the folder once. A new text reaches its key's file only by
 * a rename, after its bytes were synced.
 */
#include "game/core/preference_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "game/core/log.h"

namespace orv {

// ---------------------------------------------------------------------------------------------
// MemoryPreferenceStore

std::optional<std::string> MemoryPreferenceStore::Get(std::string_view key) {
  // A pending nullopt marks a deletion and must win too, or the flushed text would show through.
  if (auto p = pending_.find(key); p != pending_.end()) return p->second;
  return Flushed(key);
}

bool MemoryPreferenceStore::Holds(std::string_view key, std::string_view text) {
  // The optional is tested before it is compared, so a pending deletion matches no text, not even
  // the empty one.
  if (auto p = pending_.find(key); p != pending_.end()) return p->second && *p->second == text;
  const auto f = flushed_.find(key);
  return f != flushed_.end() && f->second == text;
}

void MemoryPreferenceStore::Set(std::string_view key, std::string_view value) {
  pending_.insert_or_assign(std::string(key), std::string(value));
}

void MemoryPreferenceStore::Delete(std::string_view key) {
  pending_.insert_or_assign(std::string(key), std::nullopt);
}

bool MemoryPreferenceStore::Flush() {
  for (auto& [key, value] : pending_) {
    auto old = flushed_.find(key);
    if (value) {
      if (old != flushed_.end()) {
        // With "one" flushed and "two" pending, backup_ ends with "one" and flushed_ with "two".
        backup_.insert_or_assign(key, std::move(old->second));
        old->second = std::move(*value);
      } else {
        // Nothing is replaced here, so backup_ stays as it is: after the current copy was
        // quarantined, the older good copy must outlive this write.
        flushed_.emplace(key, std::move(*value));
      }
    } else {
      if (old != flushed_.end()) flushed_.erase(old);
      if (auto b = backup_.find(key); b != backup_.end()) backup_.erase(b);
    }
  }
  pending_.clear();
  ++flushCount_;
  return true;
}

std::optional<std::string> MemoryPreferenceStore::GetBackup(std::string_view key) {
  if (auto p = pending_.find(key); p != pending_.end() && !p->second) return std::nullopt;  // deleted
  if (auto b = backup_.find(key); b != backup_.end()) return b->second;
  return std::nullopt;
}

// Looks only at flushed copies: a key with nothing but pending text gives nullopt and keeps that
// text.
std::optional<std::string> MemoryPreferenceStore::Quarantine(std::string_view key,
                                                             StoredCopy which) {
  auto& from = which == StoredCopy::Current ? flushed_ : backup_;
  auto it = from.find(key);
  if (it == from.end()) return std::nullopt;
  quarantined_.push_back(std::move(it->second));
  from.erase(it);
  if (which == StoredCopy::Current) {
    // Get would otherwise still answer from the pending change, and the key would not read as
    // missing.
    if (auto p = pending_.find(key); p != pending_.end()) pending_.erase(p);
  }
  return "memory #" + std::to_string(quarantined_.size() - 1);
}

std::optional<std::string> MemoryPreferenceStore::Flushed(std::string_view key) const {
  if (auto f = flushed_.find(key); f != flushed_.end()) return f->second;
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// FilePreferenceStore

namespace {

// Reads errno, so it has to run before any call that may set it again, such as close.
std::string ErrnoText(std::string_view what, const std::filesystem::path& path) {
  std::string s(what);
  s += ' ';
  s += path.string();
  s += ": ";
  s += std::strerror(errno);
  return s;
}

// nullopt when the file does not exist. A file that exists but cannot be read is logged, sets
// `*failed` and reads as its bytes so far: the record layer then finds it damaged and moves it aside
// instead of taking the key for empty and overwriting it.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path,
                                         bool* failed = nullptr) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    Log::Error(ErrnoText("preference store: cannot open", path));
    if (failed) *failed = true;
    return std::string();
  }
  std::string text;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) text.reserve(static_cast<std::size_t>(st.st_size));
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      text.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      Log::Error(ErrnoText("preference store: cannot read", path));
      if (failed) *failed = true;
      break;
    }
  }
  ::close(fd);
  return text;
}

// write may take less than it is offered: if it accepts 4 of 10 bytes, the next round offers the
// other 6.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Closes on every way out, including a crash test's exception from the file-operation hook.
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
  // Leaves -1 behind so that the destructor does not close the descriptor a second time.
  int release() { return std::exchange(fd, -1); }
};

bool Exists(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Gives 15 characters of local time, which change once a second; Quarantine adds a number when a
// name is taken.
std::string TimeStamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

}  // namespace

FilePreferenceStore::FilePreferenceStore(std::filesystem::path folder)
    : folder_(std::move(folder)) {}

// Writes `data` to `path` (replacing it) and fsyncs it.
bool FilePreferenceStore::WriteDurable(const std::filesystem::path& path, std::string_view data) const {
  Before("create", path);
  FdCloser fd{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
  if (fd.fd < 0) {
    Log::Error(ErrnoText("preference store: cannot create", path));
    return false;
  }
  Before("write", path);
  bool ok = WriteAll(fd.fd, data);
  if (ok) {
    Before("fsync", path);
    // Without this, the later rename could reach the disk before the bytes, and a power cut could
    // leave a cut-off file under the final name.
    ok = ::fsync(fd.fd) == 0;
  }
  if (!ok) Log::Error(ErrnoText("preference store: cannot write", path));
  // Closed by hand because close can report a write error, which the destructor would drop.
  if (::close(fd.release()) != 0 && ok) {
    Log::Error(ErrnoText("preference store: cannot close", path));
    ok = false;
  }
  return ok;
}

// Renames and unlinks change the folder, not the file, so its own fsync is what makes them last.
bool FilePreferenceStore::SyncFolder() const {
  FdCloser fd{::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (fd.fd < 0) {
    Log::Error(ErrnoText("preference store: cannot open folder", folder_));
    return false;
  }
  Before("fsync", folder_);
  bool ok = ::fsync(fd.fd) == 0;
  if (!ok) Log::Error(ErrnoText("preference store: cannot sync folder", folder_));
  return ok;
}

// Makes `to` name the same bytes as `from`, atomically replacing any old `to`: a hard link where
// the file system has them, else a durable copy.
bool FilePreferenceStore::ReplaceWithCopyOf(const std::filesystem::path& from,
                                            const std::filesystem::path& to) const {
  std::filesystem::path staging = to;
  staging += ".tmp";
  // link fails when its target exists, so a staging file left by an interrupted run has to go
  // first.
  Before("unlink", staging);
  ::unlink(staging.c_str());
  Before("link", staging);
  if (::link(from.c_str(), staging.c_str()) != 0) {
    bool failed = false;
    auto bytes = ReadWholeFile(from, &failed);
    if (!bytes || failed || !WriteDurable(staging, *bytes)) return false;
  }
  Before("rename", to);
  if (::rename(staging.c_str(), to.c_str()) != 0) {
    Log::Error(ErrnoText("preference store: cannot rename", staging));
    ::unlink(staging.c_str());
    return false;
  }
  return true;
}

// '%' and '.' are escaped as well, so "a.b" gives a%2Eb.pref while the key "a%2Eb" gives
// a%252Eb.pref, and no key's name can end in .bak or .tmp. The empty key gives just .pref.
std::string FilePreferenceStore::FileNameFor(std::string_view key) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string name;
  name.reserve(key.size() + 5);
  for (unsigned char c : key) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '_' || c == '-';
    if (plain) {
      name += static_cast<char>(c);
    } else {
      name += '%';
      name += kHex[c >> 4];
      name += kHex[c & 15];
    }
  }
  name += ".pref";
  return name;
}

std::filesystem::path FilePreferenceStore::PathFor(std::string_view key) const {
  return folder_ / FileNameFor(key);
}

std::filesystem::path FilePreferenceStore::BackupPathFor(std::string_view key) const {
  std::filesystem::path p = PathFor(key);
  p += ".bak";
  return p;
}

// Reads the file on a key's first use and remembers a missing one too, so later changes made by
// others are not seen. The reference survives the adding of other keys, since map nodes do not
// move.
FilePreferenceStore::Entry& FilePreferenceStore::Load(std::string_view key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    it = entries_.emplace(std::string(key), Entry{ReadWholeFile(PathFor(key)), false}).first;
  }
  return it->second;
}

std::optional<std::string> FilePreferenceStore::Get(std::string_view key) {
  return Load(key).value;
}

bool FilePreferenceStore::Holds(std::string_view key, std::string_view text) {
  const Entry& e = Load(key);
  return e.value && *e.value == text;
}

void FilePreferenceStore::Set(std::string_view key, std::string_view value) {
  auto it = entries_.find(key);
  // The file is not read first: its text is about to be replaced, and WriteKey takes the backup
  // from disk, not from this entry.
  if (it == entries_.end()) it = entries_.emplace(std::string(key), Entry{}).first;
  // Into the text already there: the writer saves the same key again and again.
  if (it->second.value)
    it->second.value->assign(value);
  else
    it->second.value.emplace(value);
  it->second.dirty = true;
}

// No value with dirty set tells Flush to remove the files; no value without it only means that
// nothing is stored.
void FilePreferenceStore::Delete(std::string_view key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) it = entries_.emplace(std::string(key), Entry{}).first;
  it->second.value.reset();
  it->second.dirty = true;
}

// The backup has to be made between writing the temporary file and renaming it: after the rename,
// `path` would already hold the new text, and the old one would be lost.
bool FilePreferenceStore::WriteKey(const std::string& key, const std::string& value) {
  const auto path = PathFor(key);
  auto tmp = path;
  tmp += ".tmp";
  if (!WriteDurable(tmp, value)) {
    Before("unlink", tmp);
    ::unlink(tmp.c_str());
    return false;
  }
  // The file being replaced becomes the last good copy. Failing to keep it is not worth losing the
  // new text over, so it is only logged.
  if (Exists(path) && !ReplaceWithCopyOf(path, BackupPathFor(key))) {
    Log::Warning("preference store: could not keep the last good copy of " + path.string());
  }
  Before("rename", path);
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    Log::Error(ErrnoText("preference store: cannot rename", tmp));
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

bool FilePreferenceStore::DeleteKey(const std::string& key) {
  // The backup goes first: stopped half-way, the key still reads as it was instead of falling back
  // to an older copy.
  bool ok = true;
  for (const auto& p : {BackupPathFor(key), PathFor(key)}) {
    Before("unlink", p);
    // A file already gone counts as deleted, so a key that never reached the disk, or a retry
    // after a partial failure, succeeds.
    if (::unlink(p.c_str()) != 0 && errno != ENOENT) {
      Log::Error(ErrnoText("preference store: cannot delete", p));
      ok = false;
    }
  }
  return ok;
}

bool FilePreferenceStore::Flush() {
  bool any = false;
  for (const auto& [key, entry] : entries_) any = any || entry.dirty;
  if (!any) return true;

  std::error_code ec;
  if (!Exists(folder_)) Before("mkdir", folder_);
  std::filesystem::create_directories(folder_, ec);
  if (ec) {
    Log::Error("preference store: cannot create folder " + folder_.string() + ": " + ec.message());
    return false;
  }
  bool ok = true;
  for (auto& [key, entry] : entries_) {
    if (!entry.dirty) continue;
    bool done = entry.value ? WriteKey(key, *entry.value) : DeleteKey(key);
    // A failed key stays dirty for the next flush, and the loop goes on, so one bad key does not
    // hold back the others.
    if (done) entry.dirty = false;
    ok = ok && done;
  }
  // SyncFolder stands first so that it runs even when a key failed: the keys that got through
  // still need it.
  return SyncFolder() && ok;
}

std::optional<std::string> FilePreferenceStore::GetBackup(std::string_view key) {
  if (auto it = entries_.find(key); it != entries_.end() && it->second.dirty && !it->second.value) {
    return std::nullopt;  // deleted
  }
  // Not cached, because WriteKey replaces this file without touching entries_.
  return ReadWholeFile(BackupPathFor(key));
}

std::optional<std::string> FilePreferenceStore::Quarantine(std::string_view key,
                                                           StoredCopy which) {
  const auto from = which == StoredCopy::Current ? PathFor(key) : BackupPathFor(key);
  if (!Exists(from)) return std::nullopt;
  auto base = from;
  base += ".bad-" + TimeStamp();
  auto to = base;
  // rename would silently replace an existing target, so a free name is looked for: <time>, then
  // <time>-1, then <time>-2.
  for (int n = 1; Exists(to); ++n) {
    to = base;
    to += "-" + std::to_string(n);
  }
  Before("rename", to);
  if (::rename(from.c_str(), to.c_str()) != 0) {
    Log::Error(ErrnoText("preference store: cannot move aside", from));
    return std::nullopt;
  }
  SyncFolder();
  // Get would otherwise go on returning the cached text that was just moved aside. A change
  // pending for the key is dropped with it.
  if (which == StoredCopy::Current) entries_.insert_or_assign(std::string(key), Entry{});
  return to.string();
}

// ---------------------------------------------------------------------------------------------

std::filesystem::path DefaultDataFolder() {
  static constexpr const char* kName = "orvane-rush";
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    return std::filesystem::path(xdg) / kName;
  }
  const char* home = std::getenv("HOME");
  if (!home || !home[0]) {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  }
  // An empty HOME counts as unset. With no home folder from the user database either, the result
  // is relative to the working directory: ./.local/share/orvane-rush.
  std::filesystem::path base = home && home[0] ? home : ".";
  return base / ".local" / "share" / kName;
}

}  // namespace orv
