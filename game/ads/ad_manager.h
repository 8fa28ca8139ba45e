#pragma once
// The ad controller on the persistent canvas: the bottom banner and the interstitial shown after a
// lost area-boss fight. The battle reaches it through the engine service `InterstitialAds`.
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "game/ads/ad_service.h"

namespace orv {

// What an ad backend offers the game for interstitials.
class InterstitialAds {
 public:
  virtual ~InterstitialAds() = default;
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;
};

class AdManager : public Component, public InterstitialAds {
 public:
  static inline AdManager* s_adManager = nullptr;

  std::string Android_Interstitial;  // the interstitial unit requested on every platform
  std::string ios_Interstitial;      // kept as a setting; not requested
  std::unique_ptr<InterstitialAd> interstitial;
  AdRequest request;
  std::unique_ptr<BannerView> bannerView;

  // Failed loads in a row; the next request waits longer after each (reset by a show).
  int failedLoads = 0;

  void Awake() override;
  void OnDestroy() override;

  void RequestInterstitial();
  void RequestBanner();

  bool IsLoaded() const override { return interstitial && interstitial->IsLoaded(); }
  void Show() override { ShowInter(); }
  void ShowInter();

  void HandleInterstitialClosed();
  void HandleInterstitialFailedToLoad();
  void HandleInterstitialLeftApplication();

  // Shows the interstitial if one is loaded; otherwise does nothing.
  static void ShowInter(Engine& engine) {
    InterstitialAds* ads = engine.Service<InterstitialAds>();
    if (ads && ads->IsLoaded()) ads->Show();
  }

 private:
  MobileAdService* Service() const;
  void ReplaceInterstitial(double delay);
  std::string bannerUnit_;
  std::unique_ptr<InterstitialAd> retired_;
  SequenceHandle retry_;
};

}  // namespace orv
