/*
 * Loads, applies and stores two display preferences. Load reads both entries from the record's
 * preference store, while the setters change the live value first and then write and flush a
 * single entry. The notation in force is held by DamageCalcMaster; calm mode is held by this
 * class.
 */
#include "game/ui/comfort_options.h"

#include <array>
#include <string>

#include "game/core/save_data.h"

namespace orv {
namespace {

// A name's position is its NumberNotation value: Load casts the index back to the enum, so the
// order here must follow it.
constexpr std::array<std::string_view, 3> kNotationNames = {"suffix", "scientific", "engineering"};

void Store(std::string_view key, std::string_view value) {
  PreferenceStore& store = SaveData::Store();
  store.Set(key, value);
  store.Flush();
}

}  // namespace

void ComfortOptions::Load() {
  PreferenceStore& store = SaveData::Store();
  NumberNotation notation = NumberNotation::Suffix;
  if (auto text = store.Get(kNotationKey)) {
    for (std::size_t i = 0; i < kNotationNames.size(); ++i)
      if (*text == kNotationNames[i]) notation = static_cast<NumberNotation>(i);
  }
  DamageCalcMaster::SetNotation(notation);
  calm_ = store.Get(kCalmModeKey).value_or("0") == "1";
}

void ComfortOptions::SetNotation(NumberNotation notation) {
  DamageCalcMaster::SetNotation(notation);
  Store(kNotationKey, NotationName(notation));
}

void ComfortOptions::SetCalmMode(bool calm) {
  calm_ = calm;
  Store(kCalmModeKey, calm ? "1" : "0");
}

// Steps through the table and wraps: 0 gives 1, 1 gives 2, and 2 gives (2 + 1) % 3 = 0.
NumberNotation ComfortOptions::NextNotation(NumberNotation n) {
  return static_cast<NumberNotation>((static_cast<std::size_t>(n) + 1) % kNotationNames.size());
}

std::string_view ComfortOptions::NotationName(NumberNotation n) {
  const auto i = static_cast<std::size_t>(n);
  // A value past the table reads as "suffix", so the stored word is one that Load recognises.
  return i < kNotationNames.size() ? kNotationNames[i] : kNotationNames[0];
}

}  // namespace orv
