#pragma once
// The interstitial the battle shows after a lost area-boss fight. Minimal until the ads issue: the
// game asks the engine service `InterstitialAds` (none installed: nothing is shown).
#include "engine/core/engine.h"

namespace orv {

// What an ad backend offers the game for interstitials.
class InterstitialAds {
 public:
  virtual ~InterstitialAds() = default;
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;
};

struct AdManager {
  // Shows the interstitial if one is loaded; otherwise does nothing.
  static void ShowInter(Engine& engine) {
    InterstitialAds* ads = engine.Service<InterstitialAds>();
    if (ads && ads->IsLoaded()) ads->Show();
  }
};

}  // namespace orv
