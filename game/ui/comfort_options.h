#pragma once
// The player's comfort choices: how big numbers read and calm mode (no screen shakes or flashes,
// short pop-ins). Each lives in its own preference entry beside the record, whose form other
// programs read, and takes effect at once. Left alone, nothing in the game looks or moves
// differently.
#include <string_view>

#include "game/core/big_number.h"

namespace orv {

class ComfortOptions {
 public:
  static constexpr std::string_view kNotationKey = "OptionNumberNotation";
  static constexpr std::string_view kCalmModeKey = "OptionCalmMode";

  // Reads both entries from the record's store and applies them; an unknown or missing value
  // reads as the default.
  static void Load();
  // Apply and store at once (its own entry, so nothing of the record is written with it).
  static void SetNotation(NumberNotation notation);
  static void SetCalmMode(bool calm);
  // The defaults, in memory only (a new run before its store is read).
  static void ResetInMemory() {
    DamageCalcMaster::SetNotation(NumberNotation::Suffix);
    calm_ = false;
  }

  static NumberNotation Notation() { return DamageCalcMaster::Notation(); }
  static NumberNotation NextNotation(NumberNotation n);
  static std::string_view NotationName(NumberNotation n);  // the stored word
  static bool CalmMode() { return calm_; }

  // How long a pop-in the caller would run `seconds` lasts: shortened in calm mode.
  static double PopInSeconds(double seconds) { return calm_ ? seconds * calmPopInFactor : seconds; }
  // Whether shakes and flashes play.
  static bool Shakes() { return !calm_; }

  static inline float calmPopInFactor = 0.25f;  // from Data/comfort.json

 private:
  static inline bool calm_ = false;
};

}  // namespace orv
