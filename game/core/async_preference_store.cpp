#include "game/core/async_preference_store.h"

#include <utility>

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

AsyncPreferenceStore::Slot& AsyncPreferenceStore::SlotFor(std::string_view key) {
  auto it = slots_.find(key);
  if (it == slots_.end()) it = slots_.emplace(std::string(key), Slot{}).first;
  return it->second;
}

const AsyncPreferenceStore::Change* AsyncPreferenceStore::Find(std::string_view key) const {
  const auto it = slots_.find(key);
  if (it == slots_.end()) return nullptr;
  for (const Change* c : {&it->second.pending, &it->second.queued, &it->second.writing})
    if (c->kind != Change::Kind::None) return c;
  return nullptr;
}

std::optional<std::string> AsyncPreferenceStore::Get(std::string_view key) {
  {
    std::lock_guard lock(mutex_);
    if (const Change* c = Find(key)) {
      if (c->kind == Change::Kind::Delete) return std::nullopt;
      return c->text;
    }
  }
  // Not in any change: only a later Flush from this thread could change the stored text.
  std::lock_guard inner(innerMutex_);
  return inner_.Get(key);
}

bool AsyncPreferenceStore::Holds(std::string_view key, std::string_view text) {
  {
    std::lock_guard lock(mutex_);
    if (const Change* c = Find(key)) return c->kind == Change::Kind::Set && c->text == text;
  }
  std::lock_guard inner(innerMutex_);
  return inner_.Holds(key, text);
}

void AsyncPreferenceStore::Set(std::string_view key, std::string_view value) {
  std::lock_guard lock(mutex_);
  Change& c = SlotFor(key).pending;
  c.kind = Change::Kind::Set;
  c.text.assign(value);
}

void AsyncPreferenceStore::Delete(std::string_view key) {
  std::lock_guard lock(mutex_);
  Change& c = SlotFor(key).pending;
  c.kind = Change::Kind::Delete;
  c.text.clear();
}

bool AsyncPreferenceStore::Flush() {
  bool ok;
  {
    std::lock_guard lock(mutex_);
    for (auto& [key, slot] : slots_) {
      if (slot.pending.kind == Change::Kind::None) continue;
      if (slot.queued.kind == Change::Kind::None) ++queued_;
      // A handed-over text the writer has not reached yet is replaced; its string is kept.
      std::swap(slot.queued, slot.pending);
      slot.pending.kind = Change::Kind::None;
    }
    ok = !lastFailed_;
    lastFailed_ = false;
  }
  wake_.notify_one();
  return ok;
}

void AsyncPreferenceStore::Drain() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return queued_ == 0 && !busy_; });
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
    wake_.wait(lock, [this] { return stop_ || queued_ > 0; });
    if (queued_ == 0) break;  // stopping with nothing left to write
    writing_.clear();
    for (auto& [key, slot] : slots_) {
      if (slot.queued.kind == Change::Kind::None) continue;
      std::swap(slot.writing, slot.queued);
      slot.queued.kind = Change::Kind::None;
      writing_.emplace_back(&key, &slot);
      // The other two stages get room for a text of this size and then some, here on the writer
      // thread, so that the game thread's next texts of the key fit without allocating.
      const std::size_t room = slot.writing.text.size() + slot.writing.text.size() / 2;
      for (Change* c : {&slot.queued, &slot.pending})
        if (c->text.capacity() < room) c->text.reserve(room);
    }
    queued_ = 0;
    busy_ = true;
    lock.unlock();
    bool ok;
    {
      // Only this thread changes a slot's `writing`, and only under mutex_; reading it here is safe.
      std::lock_guard inner(innerMutex_);
      for (const auto& [key, slot] : writing_) {
        if (slot->writing.kind == Change::Kind::Set)
          inner_.Set(*key, slot->writing.text);
        else
          inner_.Delete(*key);
      }
      ok = inner_.Flush();
    }
    lock.lock();
    for (const auto& [key, slot] : writing_) {
      // Back to pending unless something newer is already there; the next Flush retries.
      if (!ok && slot->pending.kind == Change::Kind::None && slot->queued.kind == Change::Kind::None)
        std::swap(slot->pending, slot->writing);
      slot->writing.kind = Change::Kind::None;
    }
    if (!ok) lastFailed_ = true;
    busy_ = false;
    idle_.notify_all();
  }
  busy_ = false;
  idle_.notify_all();
}

}  // namespace orv
