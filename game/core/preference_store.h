#pragma once
// The key-value store the player record lives in: one text per key. Set and Delete change what Get
// sees at once; only Flush makes the change permanent.
//
// Damage is the record layer's call (only it can parse a text); the store only keeps the previous
// flushed text of every key as its last good copy, can read that copy, and can move a damaged copy
// aside so that it is never overwritten.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

enum class StoredCopy { Current, Backup };

class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;

  // The text under `key`; nullopt when nothing is stored (or it was deleted, flushed or not).
  virtual std::optional<std::string> Get(std::string_view key) = 0;
  // Whether Get(key) would return exactly `text`, without copying the stored text out.
  virtual bool Holds(std::string_view key, std::string_view text) {
    const std::optional<std::string> stored = Get(key);
    return stored && *stored == text;
  }
  virtual void Set(std::string_view key, std::string_view value) = 0;
  virtual void Delete(std::string_view key) = 0;
  // Makes every Set and Delete since the last flush permanent. False (and logged) on failure; the
  // changes stay pending and the permanent copies stay as they were.
  virtual bool Flush() = 0;

  // The text the key held before its latest flushed write, if any; nothing once the key is deleted
  // (flushed or not).
  virtual std::optional<std::string> GetBackup(std::string_view key) = 0;
  // Moves the stored copy aside under another name so nothing overwrites it. Returns where it went
  // (for the log), or nullopt when there was nothing to move or the move failed. After moving the
  // current copy the key reads as missing until it is Set again.
  virtual std::optional<std::string> Quarantine(std::string_view key, StoredCopy which) = 0;
};

// Keeps everything in memory; "permanent" means "survives until this object dies". Tests see both
// what Get returns and what a flush made permanent.
class MemoryPreferenceStore : public PreferenceStore {
 public:
  std::optional<std::string> Get(std::string_view key) override;
  bool Holds(std::string_view key, std::string_view text) override;
  void Set(std::string_view key, std::string_view value) override;
  void Delete(std::string_view key) override;
  bool Flush() override;
  std::optional<std::string> GetBackup(std::string_view key) override;
  std::optional<std::string> Quarantine(std::string_view key, StoredCopy which) override;

  // The flushed text under `key`, ignoring pending changes.
  std::optional<std::string> Flushed(std::string_view key) const;
  int flushCount() const { return flushCount_; }
  const std::vector<std::string>& quarantined() const { return quarantined_; }

 private:
  std::map<std::string, std::optional<std::string>, std::less<>> pending_;
  std::map<std::string, std::string, std::less<>> flushed_;
  std::map<std::string, std::string, std::less<>> backup_;
  std::vector<std::string> quarantined_;
  int flushCount_ = 0;
};

// One file per key in a data folder: "<name>.pref", its last good copy "<name>.pref.bak", damaged
// copies moved aside as "<name>.pref.bad-<time>" (or ".pref.bak.bad-<time>"). <name> is the key with
// every byte outside [A-Za-z0-9_-] written as %XX, so any key is a safe, distinct file name.
//
// A flush writes "<name>.pref.tmp", fsyncs it, hard-links the old file to the backup name, renames
// the temporary file over the old one and fsyncs the folder: at every moment the key's file is
// either the whole old text or the whole new one.
class FilePreferenceStore : public PreferenceStore {
 public:
  explicit FilePreferenceStore(std::filesystem::path folder);

  // Called before every file operation that could change what is on disk ("create", "write",
  // "fsync", "link", "rename", "unlink", "mkdir"), with the path it touches. Crash tests throw from
  // it to stop the store dead at that point, as a kill would; the store must then be dropped.
  using FileOpHook = std::function<void(std::string_view op, const std::filesystem::path& path)>;
  void SetFileOpHook(FileOpHook hook) { hook_ = std::move(hook); }

  std::optional<std::string> Get(std::string_view key) override;
  bool Holds(std::string_view key, std::string_view text) override;
  void Set(std::string_view key, std::string_view value) override;
  void Delete(std::string_view key) override;
  bool Flush() override;
  std::optional<std::string> GetBackup(std::string_view key) override;
  std::optional<std::string> Quarantine(std::string_view key, StoredCopy which) override;

  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path PathFor(std::string_view key) const;
  std::filesystem::path BackupPathFor(std::string_view key) const;
  static std::string FileNameFor(std::string_view key);

 private:
  struct Entry {
    std::optional<std::string> value;
    bool dirty = false;
  };
  Entry& Load(std::string_view key);
  bool WriteKey(const std::string& key, const std::string& value);
  bool DeleteKey(const std::string& key);

  void Before(std::string_view op, const std::filesystem::path& path) const {
    if (hook_) hook_(op, path);
  }
  bool WriteDurable(const std::filesystem::path& path, std::string_view data) const;
  bool SyncFolder() const;
  bool ReplaceWithCopyOf(const std::filesystem::path& from, const std::filesystem::path& to) const;

  std::filesystem::path folder_;
  std::map<std::string, Entry, std::less<>> entries_;
  FileOpHook hook_;
};

// The game's data folder: $XDG_DATA_HOME/orvane-rush when that is an absolute path, else
// $HOME/.local/share/orvane-rush (the home folder from the user database when HOME is unset).
std::filesystem::path DefaultDataFolder();

}  // namespace orv
