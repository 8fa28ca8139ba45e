#pragma once
// The desktop "house ads": our own banner, a closable full-screen interstitial and a short skippable
// reward video, all pointing at the store page, behind the same services a phone build would give
// to a vendor's ads. One persistent object with its own canvas above the game's.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/object.h"
#include "game/ads/ad_service.h"
#include "game/ui/header_video.h"

namespace orv {

class Engine;
class UiButton;
class UiText;

class HouseAds : public Component, public MobileAdService, public RewardedVideoAds {
 public:
  GameObject* bannerParent = nullptr;  // where the banner draws (the footer's slot); else this canvas
  std::string storeUrl;
  float loadSeconds = 1.0f;  // an interstitial is ready this long after its request
  float videoSeconds = 6.0f;

  void OnDestroy() override;

  void Initialize(const std::string& appId) override { appId_ = appId; }
  std::unique_ptr<InterstitialAd> NewInterstitial(const std::string& unitId) override;
  std::unique_ptr<BannerView> NewBanner(const std::string& unitId, AdPosition position) override;

  bool IsReady(std::string_view placement) override;
  void Show(std::string_view placement, std::function<void(header_rules::ShowResult)> onResult) override;
  bool VideoShowing() const { return static_cast<bool>(video_); }

  void OpenStore();

 private:
  std::string appId_;
  Ref<GameObject> video_;
};

// Plays the house video: a progress bar over `length` seconds, skippable at any time; at the end
// the close button takes the place of the skip button.
class HouseVideoView : public Component {
 public:
  GameObject* progressBar = nullptr;  // drawn by its horizontal scale
  UiText* timeText = nullptr;
  GameObject* skipButton = nullptr;
  GameObject* closeButton = nullptr;
  float length = 6.0f;
  float elapsed = 0.0f;
  std::function<void(header_rules::ShowResult)> onResult;

  void Update() override;
  void Finish(header_rules::ShowResult result);

 private:
  int shownSeconds_ = -1;
};

// Puts the house ads up as the engine's ad services where none is installed yet.
HouseAds* InstallHouseAds(Engine& engine, GameObject* bannerParent);

}  // namespace orv
