#pragma once
// The mobile ad service behind the banner and the interstitial, as the game sees it. A phone build
// puts a vendor's service behind this; desktop builds use the house ads (house_ads.h).
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orv {

// A plain request: the game asks for no targeting.
struct AdRequest {
  std::vector<std::string> keywords;
};

enum class AdPosition { Bottom, Top };

// One interstitial. Events arrive on the game thread; destroying the object removes a shown ad.
class InterstitialAd {
 public:
  virtual ~InterstitialAd() = default;
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;

  std::function<void()> onAdFailedToLoad;
  std::function<void()> onAdClosed;
  std::function<void()> onAdLeavingApplication;
};

class BannerView {
 public:
  virtual ~BannerView() = default;
  virtual void LoadAd(const AdRequest& request) = 0;
};

class MobileAdService {
 public:
  virtual ~MobileAdService() = default;
  virtual void Initialize(const std::string& appId) = 0;
  virtual std::unique_ptr<InterstitialAd> NewInterstitial(const std::string& unitId) = 0;
  // A banner of the service's smart size (full width, height to suit the screen).
  virtual std::unique_ptr<BannerView> NewBanner(const std::string& unitId, AdPosition position) = 0;
};

}  // namespace orv
