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
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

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
  void Set(std::string_view key, std::string_view value) override;
  void Delete(std::string_view key) override;
  bool Flush() override;
  std::optional<std::string> GetBackup(std::string_view key) override;
  std::optional<std::string> Quarantine(std::string_view key, StoredCopy which) override;

  // Returns once everything handed over has been written (or has failed).
  void Drain();

 private:
  using Changes = std::map<std::string, std::optional<std::string>, std::less<>>;
  void Run();
  // Newest first: not yet handed over, handed over, being written.
  const std::optional<std::string>* Find(std::string_view key) const;

  PreferenceStore& inner_;
  std::mutex innerMutex_;  // the wrapped store is touched by one thread at a time
  std::mutex mutex_;       // everything below
  std::condition_variable wake_, idle_;
  Changes pending_, queued_, writing_;
  bool busy_ = false;
  bool lastFailed_ = false;
  bool stop_ = false;
  std::thread writer_;
};

}  // namespace orv
