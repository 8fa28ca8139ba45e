#pragma once
// A record kept as one process-wide instance, loaded on first access from the preference store and
// written back as one text by Save().
//
// T supplies:
//   static constexpr std::string_view kSaveKey;          the storage key
//   void WriteJson(std::string& out) const;             the stored text, into `out` (replacing it)
//   bool FromJson(std::string_view text, std::string& why);  fills a default T; false if damaged
//
// A stored text that is not a record is never overwritten: it is moved aside, the store's last good
// copy is used instead (and written back at once), and only with no readable copy does the player
// start over. Origin() tells the interface which of these happened, so it can tell the player.
#include <memory>
#include <string>
#include <string_view>

#include "game/core/log.h"
#include "game/core/preference_store.h"

namespace orv {

enum class RecordOrigin {
  NotLoaded,       // not loaded yet
  New,             // nothing was stored: defaults
  Stored,          // the stored text
  LastGoodCopy,    // the stored text was damaged; the last good copy was used
  NewAfterDamage,  // the stored text was damaged and no good copy was left: defaults
};

namespace detail {
// Used when the game installed no store: keeps the record for this run only, and says so once.
PreferenceStore& FallbackPreferenceStore();
}  // namespace detail

template <class T>
class SavableSingleton {
 public:
  // The record; the first access loads it.
  static T& Instance() {
    if (!instance_) instance_ = Load();
    return *instance_;
  }

  // Stores the record and flushes the store. False (already logged) if the flush failed.
  static bool Save() {
    PreferenceStore& store = Store();
    Instance().WriteJson(text_);
    store.Set(GetSaveKey(), text_);
    return store.Flush();
  }

  // Saves only when the record's text differs from the stored one; true when it saved (a failed
  // flush is logged and retried by the next one).
  static bool SaveIfChanged() {
    PreferenceStore& store = Store();
    Instance().WriteJson(text_);
    if (store.Holds(GetSaveKey(), text_)) return false;
    store.Set(GetSaveKey(), text_);
    store.Flush();
    return true;
  }

  // Deletes the stored record (without flushing) and drops the one in memory.
  static void Reset() {
    Store().Delete(GetSaveKey());
    DropInstance();
  }

  static std::string_view GetSaveKey() { return T::kSaveKey; }

  // The game installs its store once at start; tests install a fresh one per case. Drops the record
  // in memory, which belonged to the previous store.
  static void SetStore(PreferenceStore* store) {
    store_ = store;
    DropInstance();
  }
  static PreferenceStore& Store() { return store_ ? *store_ : detail::FallbackPreferenceStore(); }

  // Forgets the record in memory so the next access loads it again, as a fresh start would.
  static void DropInstance() {
    instance_.reset();
    origin_ = RecordOrigin::NotLoaded;
  }

  static RecordOrigin Origin() { return origin_; }

 private:
  // Every step leaves the files in a state from which the next start reaches the same record: the
  // damaged text is moved aside before anything is written, and the good copy is written back as
  // the current text without touching the backup, so a missing current text with a backup beside
  // it always means "recover from the backup".
  static std::unique_ptr<T> Load() {
    PreferenceStore& store = Store();
    const std::string_view key = GetSaveKey();
    std::string why;
    bool movedAside = true;  // nothing in the way of writing the good copy back
    bool damaged = false;
    if (std::optional<std::string> text = store.Get(key)) {
      if (auto record = Parse(*text, why)) {
        origin_ = RecordOrigin::Stored;
        return record;
      }
      damaged = true;
      movedAside = SetAside(store, StoredCopy::Current, why);
    }

    std::optional<std::string> backup = store.GetBackup(key);
    if (!backup) {
      if (!damaged) {
        origin_ = RecordOrigin::New;
        return std::make_unique<T>();
      }
    } else if (auto record = Parse(*backup, why)) {
      // Written back at once, so a crash before the next save does not start the player over.
      // Not while the damaged text still sits there: the write would make it the backup.
      if (movedAside) {
        store.Set(key, *backup);
        store.Flush();
      }
      Log::Warning(std::string(key) + (damaged ? ": using the last good copy"
                                           : ": no stored record, using the last good copy"));
      origin_ = RecordOrigin::LastGoodCopy;
      return record;
    } else {
      SetAside(store, StoredCopy::Backup, why);
    }
    Log::Error(std::string(key) + ": no readable copy left, starting a new record");
    origin_ = RecordOrigin::NewAfterDamage;
    return std::make_unique<T>();
  }

  static std::unique_ptr<T> Parse(std::string_view text, std::string& why) {
    auto record = std::make_unique<T>();
    if (text.empty()) {
      why = "empty text";
      return nullptr;
    }
    if (!record->FromJson(text, why)) return nullptr;
    return record;
  }

  static bool SetAside(PreferenceStore& store, StoredCopy which, const std::string& why) {
    std::string message(GetSaveKey());
    message += which == StoredCopy::Current ? ": stored record" : ": last good copy";
    message += " is unreadable (" + why + ")";
    auto where = store.Quarantine(GetSaveKey(), which);
    message += where ? "; kept aside as " + *where : "; could not move it aside";
    Log::Error(message);
    return where.has_value();
  }

  static inline std::unique_ptr<T> instance_;
  static inline std::string text_;  // kept between saves for its room; saves run in frames
  static inline PreferenceStore* store_ = nullptr;
  static inline RecordOrigin origin_ = RecordOrigin::NotLoaded;
};

}  // namespace orv
