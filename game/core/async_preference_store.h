#pragma once
// A preference store whose flushes leave the game thread: Flush hands the finished texts to a
// writer thread, which applies them to the wrapped store and flushes it (so durability is the
// wrapped store's: temporary file, fsync, rename, last good copy). Get sees every Set at once,
// written yet or not. Texts handed over before the writer got to them are replaced by newer ones
// (the newest text wins); Drain and the destructor wait until everything handed over is written.
//
// A background flush that fails is logged by the wrapped store; its changes go back to pending,
// so the next Flush hands them over again, and that Flush returns false to say the last one failed.
//
// GetBackup and Quarantine are start-up work (reading a damaged record): they wait for the writer.
//
// Each key's texts pass through three kept strings (not handed over, handed over, being written)
// that swap places instead of being copied or freed: once each has held a text of the record's
// size, saving the same key again makes no allocation on the game thread.
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "game/core/preference_store.h"

namespace orv {

class AsyncPreferenceStore : public PreferenceStore {
 public:
  // `inner` must outlive this store and is used only through it from now on.
  explicit AsyncPreferenceStore(PreferenceStore& inner);
  ~AsyncPreferenceStore() override;  // waits for the writer
  AsyncPreferenceStore(const AsyncPreferenceStore&) = delete;
  AsyncPreferenceStore& operator=(const AsyncPreferenceStore&) = delete;

  std::optional<std::string> Get(std::string_view key) override;
  bool Holds(std::string_view key, std::string_view text) override;
  void Set(std::string_view key, std::string_view value) override;
  void Delete(std::string_view key) override;
  bool Flush() override;
  std::optional<std::string> GetBackup(std::string_view key) override;
  std::optional<std::string> Quarantine(std::string_view key, StoredCopy which) override;

  // Returns once everything handed over has been written (or has failed).
  void Drain();

 private:
  struct Change {
    enum class Kind : std::uint8_t { None, Set, Delete };
    Kind kind = Kind::None;
    std::string text;  // keeps its room while empty
  };
  struct Slot {
    Change pending, queued, writing;  // newest first: not yet handed over, handed over, being written
  };
  void Run();
  Slot& SlotFor(std::string_view key);
  // The newest change of the key, or nothing.
  const Change* Find(std::string_view key) const;

  PreferenceStore& inner_;
  std::mutex innerMutex_;  // the wrapped store is touched by one thread at a time
  std::mutex mutex_;       // everything below
  std::condition_variable wake_, idle_;
  // Slots are never removed, so the writer can hold on to them while the game thread adds keys.
  std::map<std::string, Slot, std::less<>> slots_;
  int queued_ = 0;  // slots with a handed-over change
  std::vector<std::pair<const std::string*, Slot*>> writing_;  // the writer's batch, kept for its room
  bool busy_ = false;
  bool lastFailed_ = false;
  bool stop_ = false;
  std::thread writer_;
};

}  // namespace orv
