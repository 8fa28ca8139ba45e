/*
 * Keeps one interstitial loading or ready and one banner at the bottom, through the ad service the
 * engine holds. The first manager to wake makes both requests; from then on the interstitial's own
 * events drive the work. A close or a leave brings a new request at once and a failed load a
 * delayed one, both by way of ReplaceInterstitial. Without an ad service the requests do nothing.
 */
#include "game/ads/ad_manager.h"

#include "game/ads/ad_rules.h"
#include "game/ui/common_canvas.h"

namespace orv {

MobileAdService* AdManager::Service() const { return GetEngine().Service<MobileAdService>(); }

void AdManager::Awake() {
  const GameSettings* settings = GetEngine().Service<GameSettings>();
  MobileAdService* service = Service();
  if (service) service->Initialize(settings ? settings->adAppId : std::string());
  // A second manager destroys itself before it registers or requests anything. OnDestroy then
  // returns early for it, so the first one's ads and registration stay.
  if (s_adManager && s_adManager != this) {
    Object().Destroy();
    return;
  }
  s_adManager = this;
  Object().DontDestroyOnLoad();
  if (settings) {
    Android_Interstitial = settings->adInterstitialId;
    ios_Interstitial = settings->adInterstitialIdIos;
    bannerUnit_ = settings->adBannerId;
  }
  // A test or another backend may already serve interstitials; the battle keeps using that one.
  if (!GetEngine().Service<InterstitialAds>()) GetEngine().SetService<InterstitialAds>(this);
  RequestInterstitial();
  RequestBanner();
}

void AdManager::OnDestroy() {
  if (s_adManager != this) return;
  s_adManager = nullptr;
  if (GetEngine().Service<InterstitialAds>() == this) GetEngine().SetService<InterstitialAds>(nullptr);
  interstitial.reset();
  retired_.reset();
  bannerView.reset();
}

void AdManager::RequestInterstitial() {
  MobileAdService* service = Service();
  if (!service) return;
  interstitial = service->NewInterstitial(Android_Interstitial);
  if (!interstitial) return;
  request = AdRequest{};
  // The callbacks are set before LoadAd so that an event raised during the load is not missed.
  // They capture this, which is why OnDestroy frees the ads that hold them.
  interstitial->onAdFailedToLoad = [this] { HandleInterstitialFailedToLoad(); };
  interstitial->onAdClosed = [this] { HandleInterstitialClosed(); };
  interstitial->onAdLeavingApplication = [this] { HandleInterstitialLeftApplication(); };
  interstitial->LoadAd(request);
}

void AdManager::RequestBanner() {
  MobileAdService* service = Service();
  if (!service) return;
  bannerView = service->NewBanner(bannerUnit_, AdPosition::Bottom);
  if (bannerView) bannerView->LoadAd(AdRequest{});
}

void AdManager::ShowInter() {
  if (IsLoaded()) interstitial->Show();
}

// The handlers run inside the interstitial's own callbacks, so it is kept until the next replacement.
void AdManager::ReplaceInterstitial(double delay) {
  // Cancels a retry that is still waiting, which would otherwise replace the newer ad later.
  StopSequence(retry_);
  retired_ = std::move(interstitial);  // frees the one retired before, whose events are long over
  if (delay <= 0)
    RequestInterstitial();
  else
    retry_ = Invoke([this] { RequestInterstitial(); }, delay);
}

void AdManager::HandleInterstitialClosed() {
  failedLoads = 0;
  ReplaceInterstitial(0);
}

void AdManager::HandleInterstitialFailedToLoad() {
  ++failedLoads;
  // The first failure waits 2 s, the sixth 64 s, and the seventh and later 120 s, since 128 is
  // over the cap.
  ReplaceInterstitial(ad_rules::InterstitialRetryDelay(failedLoads));
}

void AdManager::HandleInterstitialLeftApplication() {
  failedLoads = 0;
  ReplaceInterstitial(0);
}

}  // namespace orv
