/*
 * Serves the banner, the interstitial and the reward video from local layouts, in place of an ad
 * network. InstallHouseAds creates one persistent object and registers it for whichever of the two
 * services is missing. The ad objects it hands out belong to the caller but draw under this object
 * or the banner slot, so they hold it by Ref and check it before use. Presses on the banner or the
 * interstitial card open the store page.
 */
#include "game/ads/house_ads.h"

#include <cmath>
#include <cstdio>

#include "engine/core/engine.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_widgets.h"
#include "game/scenes/screen_text.h"
#include "game/ui/common_canvas.h"

namespace orv {
namespace {

// Above the game's canvas, as a vendor's ad view would be.
constexpr int kOverlaySortingOrder = 100;

// One request gives at most one showing. LoadAd sets the time from which the ad counts as loaded,
// Show builds the view and clears that time, and End removes the view and reports one event. A
// load at game time 10 with loadSeconds 1 is ready from 11. A negative readyAt_ means nothing is
// requested.
class HouseInterstitial : public InterstitialAd {
 public:
  explicit HouseInterstitial(HouseAds& owner) : owner_(owner.SelfRefAs<HouseAds>()), engine_(owner.GetEngine()) {}
  ~HouseInterstitial() override {
    if (GameObject* v = view_.get()) v->Destroy();
  }

  void LoadAd(const AdRequest&) override { readyAt_ = engine_.GameTime() + (owner_ ? owner_->loadSeconds : 0.0); }
  bool IsLoaded() const override { return readyAt_ >= 0 && engine_.GameTime() >= readyAt_ && !view_ && owner_; }

  void Show() override {
    if (!IsLoaded()) return;
    LayoutRefs ui = LoadLayoutRefs(engine_, "Layout/Ads/HouseInterstitial", &owner_->Object());
    ui.Button("Card", [this] {
      if (owner_) owner_->OpenStore();
      End(onAdLeavingApplication);
    });
    ui.Button("Card/CloseButton", [this] { End(onAdClosed); });
    AddLocalizeTexts(ui);
    view_ = ui.Root().SelfRef();
    readyAt_ = -1;  // shown once
  }

 private:
  // The event comes last because its handler may replace this ad. The reference points at a member
  // of this object, so the owner must keep the object alive until the call returns, as AdManager
  // does with retired_.
  void End(const std::function<void()>& event) {
    if (GameObject* v = view_.get()) v->Destroy();
    view_ = {};
    if (event) event();
  }

  Ref<HouseAds> owner_;
  Engine& engine_;
  double readyAt_ = -1;
  Ref<GameObject> view_;
};

class HouseBanner : public BannerView {
 public:
  HouseBanner(HouseAds& owner, GameObject* parent) : owner_(owner.SelfRefAs<HouseAds>()), parent_(parent), engine_(owner.GetEngine()) {}
  ~HouseBanner() override {
    if (GameObject* v = view_.get()) v->Destroy();
  }
  void LoadAd(const AdRequest&) override {
    // A banner already on screen stays; a repeated load does not stack a second view.
    if (view_ || !owner_) return;
    LayoutRefs ui = LoadLayoutRefs(engine_, "Layout/Ads/HouseBanner", parent_ ? parent_ : &owner_->Object());
    ui.Button("", [this] {
      if (owner_) owner_->OpenStore();
    });
    AddLocalizeTexts(ui);
    view_ = ui.Root().SelfRef();
  }

 private:
  Ref<HouseAds> owner_;
  GameObject* parent_;
  Engine& engine_;
  Ref<GameObject> view_;
};

}  // namespace

void HouseAds::OnDestroy() {
  Engine& engine = GetEngine();
  // Each service is cleared only if this object holds it, since InstallHouseAds may have filled
  // just one of them.
  if (engine.Service<MobileAdService>() == this) engine.SetService<MobileAdService>(nullptr);
  if (engine.Service<RewardedVideoAds>() == this) engine.SetService<RewardedVideoAds>(nullptr);
}

std::unique_ptr<InterstitialAd> HouseAds::NewInterstitial(const std::string&) {
  return std::make_unique<HouseInterstitial>(*this);
}

std::unique_ptr<BannerView> HouseAds::NewBanner(const std::string&, AdPosition) {
  return std::make_unique<HouseBanner>(*this, bannerParent);
}

bool HouseAds::IsReady(std::string_view placement) {
  return placement == header_rules::kRewardedVideoPlacement && !video_;
}

void HouseAds::Show(std::string_view placement, std::function<void(header_rules::ShowResult)> onResult) {
  if (!IsReady(placement)) {
    // A refused request still answers, at once and from inside this call, so the caller is not
    // left waiting for a result.
    if (onResult) onResult(header_rules::ShowResult::Failed);
    return;
  }
  LayoutRefs ui = LoadLayoutRefs(GetEngine(), "Layout/Ads/HouseVideo", &Object());
  auto& view = ui.Root().AddComponent<HouseVideoView>();
  view.progressBar = &ui.Object("Bar/Fill");
  view.timeText = &ui.Get<UiText>("TimeText");
  view.skipButton = &ui.Object("SkipButton");
  view.closeButton = &ui.Object("CloseButton");
  view.length = videoSeconds;
  view.onResult = std::move(onResult);
  ui.Button("SkipButton", [&view] { view.Finish(header_rules::ShowResult::Skipped); });
  ui.Button("CloseButton", [&view] { view.Finish(header_rules::ShowResult::Finished); });
  view.closeButton->SetActive(false);
  AddLocalizeTexts(ui);
  // Nothing resets video_ by hand: IsReady relies on the Ref going empty once the video's object
  // is destroyed.
  video_ = ui.Root().SelfRef();
}

void HouseAds::OpenStore() { GetEngine().GetBackend().services().openUrl(storeUrl); }

void HouseVideoView::Update() {
  // Once the end is reached later frames stop here, so the swap of the two buttons runs once.
  if (elapsed >= length) return;
  elapsed += static_cast<float>(GetEngine().DeltaTime());
  const float f = elapsed >= length ? 1.0f : elapsed / length;
  if (progressBar) progressBar->transform.scale = {f, 1};
  // Rounded up, so the count reaches 0 only at the end: with length 6 and 2.5 s elapsed, 3.5 s
  // remain and the text says 4.
  const int left = static_cast<int>(std::ceil(length - (elapsed < length ? elapsed : length)));
  // The text is rebuilt only when the whole second changes; the starting value -1 makes the first
  // update write it.
  if (timeText && left != shownSeconds_) {
    shownSeconds_ = left;
    char buffer[16];
    const int n = std::snprintf(buffer, sizeof buffer, "%d", left);
    timeText->SetText(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
  if (elapsed >= length) {
    if (skipButton) skipButton->SetActive(false);
    if (closeButton) closeButton->SetActive(true);
  }
}

void HouseVideoView::Finish(header_rules::ShowResult result) {
  // The callback is taken out before the object is destroyed, so it outlives the view during the
  // call, and a second Finish finds nothing to report.
  auto done = std::move(onResult);
  onResult = nullptr;
  Object().Destroy();
  if (done) done(result);
}

HouseAds* InstallHouseAds(Engine& engine, GameObject* bannerParent) {
  const bool needAds = !engine.Service<MobileAdService>(), needVideo = !engine.Service<RewardedVideoAds>();
  if (!needAds && !needVideo) return nullptr;
  LayoutRefs ui = LoadLayoutRefs(engine, "Layout/Ads/HouseAds", nullptr);
  ui.Root().AddComponent<UiCanvas>().sortingOrder = kOverlaySortingOrder;
  HouseAds& house = ui.Root().AddComponent<HouseAds>();
  ui.Root().DontDestroyOnLoad();
  house.bannerParent = bannerParent;
  house.loadSeconds = ui.Number("loadSeconds");
  house.videoSeconds = ui.Number("videoSeconds");
  if (const GameSettings* settings = engine.Service<GameSettings>()) house.storeUrl = settings->storeUrl;
  // Registered last, when the fields are filled in, so that a user of the service finds it fully
  // set up.
  if (needAds) engine.SetService<MobileAdService>(&house);
  if (needVideo) engine.SetService<RewardedVideoAds>(&house);
  return &house;
}

}  // namespace orv
