#include "game/core/async_preference_store.h"

namespace orv {

AsyncPreferenceStore::AsyncPreferenceStore(PreferenceStore& inner) : inner_(inner), writer_([this] { Run(); }) {}

AsyncPreferenceStore::~AsyncPreferenceStore() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  writer_.join();
}

const std::optional<std::string>* AsyncPreferenceStore::Find(std::string_view key) const {
  for (const Changes* c : {&pending_, &queued_, &writing_})
    if (auto it = c->find(key); it != c->end()) return &it->second;
  return nullptr;
}

std::optional<std::string> AsyncPreferenceStore::Get(std::string_view key) {
  {
    std::lock_guard lock(mutex_);
    if (const std::optional<std::string>* v = Find(key)) return *v;
  }
  // Not in any change: only a later Flush from this thread could change the stored text.
  std::lock_guard inner(innerMutex_);
  return inner_.Get(key);
}

void AsyncPreferenceStore::Set(std::string_view key, std::string_view value) {
  std::lock_guard lock(mutex_);
  pending_.insert_or_assign(std::string(key), std::string(value));
}

void AsyncPreferenceStore::Delete(std::string_view key) {
  std::lock_guard lock(mutex_);
  pending_.insert_or_assign(std::string(key), std::nullopt);
}

bool AsyncPreferenceStore::Flush() {
  bool ok;
  {
    std::lock_guard lock(mutex_);
    for (auto& [key, value] : pending_) queued_.insert_or_assign(key, std::move(value));
    pending_.clear();
    ok = !lastFailed_;
    lastFailed_ = false;
  }
  wake_.notify_one();
  return ok;
}

void AsyncPreferenceStore::Drain() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return queued_.empty() && !busy_; });
}

std::optional<std::string> AsyncPreferenceStore::GetBackup(std::string_view key) {
  Drain();
  std::lock_guard inner(innerMutex_);
  return inner_.GetBackup(key);
}

std::optional<std::string> AsyncPreferenceStore::Quarantine(std::string_view key, StoredCopy which) {
  Drain();
  std::lock_guard inner(innerMutex_);
  return inner_.Quarantine(key, which);
}

void AsyncPreferenceStore::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !queued_.empty(); });
    if (queued_.empty()) break;  // stopping with nothing left to write
    writing_.swap(queued_);
    busy_ = true;
    lock.unlock();
    bool ok;
    {
      std::lock_guard inner(innerMutex_);
      for (const auto& [key, value] : writing_) {
        if (value)
          inner_.Set(key, *value);
        else
          inner_.Delete(key);
      }
      ok = inner_.Flush();
    }
    lock.lock();
    if (!ok) {
      // Back to pending unless something newer is already there; the next Flush retries.
      lastFailed_ = true;
      for (auto& [key, value] : writing_)
        if (!pending_.contains(key) && !queued_.contains(key)) pending_.emplace(key, std::move(value));
    }
    writing_.clear();
    busy_ = false;
    idle_.notify_all();
  }
  busy_ = false;
  idle_.notify_all();
}

}  // namespace orv
