// Ads, sharing and the review prompt in the running game: the interstitial's request cycle, the
// house ads, the video offer popup, the share sequence and the one-time review prompt.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/backend/headless/harness.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_widgets.h"
#include "game/ads/ad_manager.h"
#include "game/ads/ad_rules.h"
#include "game/ads/ad_service.h"
#include "game/ads/house_ads.h"
#include "game/battle/main_panel.h"
#include "game/core/preference_store.h"
#include "game/core/save_data.h"
#include "game/scenes/game_scenes.h"
#include "game/ui/common_canvas.h"
#include "game/ui/header.h"
#include "game/ui/sound_manager.h"

namespace orv {
namespace {

using nlohmann::json;

// An ad service under the test's control: it records requests, and each interstitial loads,
// fails or closes when the test says.
class FakeAdService : public MobileAdService {
 public:
  // Counts into the service, not into itself, because the game may destroy an ad before the test
  // looks at the numbers. Nothing here fires an event: the test sets `loaded` and calls the
  // inherited onAd callbacks by hand.
  class Ad : public InterstitialAd {
   public:
    explicit Ad(FakeAdService& s) : service(s) {}
    ~Ad() override { ++service.destroyed; }
    void LoadAd(const AdRequest&) override { ++service.loads; }
    bool IsLoaded() const override { return loaded; }
    void Show() override { ++service.shows; }
    FakeAdService& service;
    bool loaded = false;
  };
  class Banner : public BannerView {
   public:
    explicit Banner(FakeAdService& s) : service(s) {}
    void LoadAd(const AdRequest&) override { ++service.bannerLoads; }
    FakeAdService& service;
  };

  void Initialize(const std::string& appId) override { appIds.push_back(appId); }
  // The caller owns the ad; `current` is a plain pointer to the newest one, so tests must read it
  // again after anything that makes the game request another.
  std::unique_ptr<InterstitialAd> NewInterstitial(const std::string& unitId) override {
    units.push_back(unitId);
    auto ad = std::make_unique<Ad>(*this);
    current = ad.get();
    return ad;
  }
  std::unique_ptr<BannerView> NewBanner(const std::string& unitId, AdPosition position) override {
    bannerUnits.push_back(unitId);
    EXPECT_EQ(position, AdPosition::Bottom);
    return std::make_unique<Banner>(*this);
  }

  std::vector<std::string> appIds, units, bannerUnits;
  Ad* current = nullptr;
  int loads = 0, shows = 0, destroyed = 0, bannerLoads = 0;
};

class AdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so tests running side by side in separate processes do
    // not delete each other's files.
    folder_ = std::filesystem::temp_directory_path() /
              ("orvane-ads-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(folder_);
    settings_.dataFolder = folder_.string();
    settings_.storeUrl = "https://store.test/BrenwickGame/redirect_orvane.html";
    settings_.adInterstitialId = "inter-unit";
    settings_.adBannerId = "banner-unit";
    settings_.adAppId = "app-id";
  }
  void TearDown() override {
    // The game goes first, while its store is still in place. Clearing the store then keeps
    // SaveData from pointing at store_ once the fixture is gone.
    game_.reset();
    SaveData::SetStore(nullptr);
    std::filesystem::remove_all(folder_);
  }

  // Title → start → a field map, on a record prepared by `prepare`; `fakeAds` replaces the house ads.
  void StartToMap(const std::string& language = "en-US", const std::function<void(SaveData&)>& prepare = {},
                  bool fakeAds = false) {
    // The store must be set before the record is first touched, so that the record belongs to
    // store_. `prepare` runs last and can override the tutorial flags.
    SaveData::SetStore(&store_);
    SaveData::Instance().tutorialBoolIntList.fill(1);
    if (prepare) prepare(SaveData::Instance());
    HarnessOptions options;
    options.install = [this, fakeAds](Engine& e) {
      InstallGame(e, settings_);
      // Comes after InstallGame so that the fake takes the place of the service registered there.
      if (fakeAds) e.SetService<MobileAdService>(&fake_);
    };
    game_ = std::make_unique<GameHarness>(std::move(options));
    game_->backend().Services().language = language;
    game_->Boot(kTitleScene);
    game_->RunFrames(1);
    Tap("TitleCanvas/StartButton");
    // Waits follow the order of the start: the common canvas, the map scene named by the record,
    // then the transition panel switching off. A failed ASSERT here leaves only this helper; the
    // calling test carries on.
    ASSERT_TRUE(game_->RunUntil([&] { return CommonCanvas::s_CommonCanvas != nullptr; }, 2));
    const std::string map = CommonCanvas::MapSceneName(SaveData::Instance().nowMapNumber);
    ASSERT_TRUE(game_->RunUntil([&] { return game_->engine().Scenes().IsSceneLoaded(map); }, 2));
    ASSERT_TRUE(game_->RunUntil([&] { return !game_->Get("CommonCanvas/TranditionPanel").ActiveSelf(); }, 2));
  }

  // Presses the middle of the element's computed frame: x = 100 and w = 40 gives 120. The press
  // goes through the harness as a position, not as a direct call to the button.
  void Tap(const std::string& path) {
    const RectF r = ComputeUiFrame(game_->Get(path)).Rect();
    game_->Tap(r.x + r.w / 2, r.y + r.h / 2);
  }
  // A missing object counts as not shown, so EXPECT_FALSE(Shown(...)) also passes for a destroyed
  // panel or a mistyped path.
  bool Shown(const std::string& path) {
    GameObject* o = game_->Find(path);
    return o && o->ActiveInHierarchy();
  }
  // An area-boss fight started and given up.
  void LoseAreaBossFight() {
    MainPanel& battle = *CommonCanvas::s_CommonCanvas->mainPanel;
    battle.CreateAreaBoss(0);
    // Gives the fight time to begin; the assertion below makes sure BossLose ends a running
    // battle.
    game_->RunSeconds(3);
    ASSERT_TRUE(MainPanel::isAreaBossBattle);
    battle.BossLose();
    game_->RunFrames(1);
  }
  RecordingServices& platform() { return game_->backend().Services(); }
  // Reads what was flushed to the store, not the record in memory, so it proves that a change was
  // really saved.
  json Stored() { return json::parse(store_.Flushed(SaveData::kSaveKey).value()); }

  static constexpr std::string_view kDouga = "CommonCanvas/DougaPanelPrefab";
  static constexpr std::string_view kInter = "HouseAds/HouseInterstitial";
  std::filesystem::path folder_;
  MemoryPreferenceStore store_;
  GameSettings settings_;
  FakeAdService fake_;
  // Declared last and so destroyed first: ads still held by the game write to fake_ in their
  // destructors.
  std::unique_ptr<GameHarness> game_;
};

TEST(AdRules, FailedInterstitialLoadsWaitLongerEachTimeUpToTwoMinutes) {
  // The wait doubles with each failure, 2^n seconds, until the cap: 6 gives 64, while 7 would give
  // 128 and is cut to 120. The case of 40 checks that a long run of failures stays at the cap.
  const std::vector<std::pair<int, double>> cases = {{1, 2}, {2, 4}, {3, 8}, {6, 64}, {7, 120}, {40, 120}};
  for (const auto& [failures, delay] : cases) EXPECT_DOUBLE_EQ(ad_rules::InterstitialRetryDelay(failures), delay) << failures;
}

TEST_F(AdsTest, ManagerRequestsBannerAndInterstitialWithTheSettingsIds) {
  StartToMap("en-US", {}, true);
  EXPECT_EQ(fake_.appIds, std::vector<std::string>{"app-id"});
  // Comparing whole lists checks the id and also that exactly one ad object was requested.
  EXPECT_EQ(fake_.units, std::vector<std::string>{"inter-unit"});
  EXPECT_EQ(fake_.bannerUnits, std::vector<std::string>{"banner-unit"});
  EXPECT_EQ(fake_.loads, 1);
  EXPECT_EQ(fake_.bannerLoads, 1);
}

TEST_F(AdsTest, LossBeforeAnyLoadShowsNothingButCountsAndALoadedOneShows) {
  StartToMap("en-US", {}, true);
  const int before = SaveData::Instance().koukokuAmount;
  LoseAreaBossFight();
  EXPECT_EQ(fake_.shows, 0);
  EXPECT_EQ(SaveData::Instance().koukokuAmount, before + 1);

  // No load event is fired; the flag alone must be enough, as the ad is asked through IsLoaded
  // when the fight is lost.
  fake_.current->loaded = true;
  LoseAreaBossFight();
  EXPECT_EQ(fake_.shows, 1);
  EXPECT_EQ(SaveData::Instance().koukokuAmount, before + 2);
}

TEST_F(AdsTest, ClosingOrLeavingReplacesTheInterstitialAtOnceAndFailuresBackOff) {
  StartToMap("en-US", {}, true);
  // Closing and leaving the application: a fresh request in the same moment.
  for (auto event : {&InterstitialAd::onAdClosed, &InterstitialAd::onAdLeavingApplication}) {
    const int loads = fake_.loads;
    // Saved before the callback, because the callback itself makes the game request a new ad and
    // moves `current`.
    FakeAdService::Ad* old = fake_.current;
    (old->*event)();
    EXPECT_EQ(fake_.loads, loads + 1);
    EXPECT_NE(fake_.current, old);
  }
  // Failed loads: the next request waits 2 s, then 4 s.
  for (double delay : {2.0, 4.0}) {
    const int loads = fake_.loads;
    fake_.current->onAdFailedToLoad();
    // Looks just before and just after the due time: 1.8 s and 2.2 s for the first failure, 3.8 s
    // and 4.2 s for the second. The second failure is reported by the replacement ad, which is why
    // the count goes on.
    game_->RunSeconds(delay - 0.2);
    EXPECT_EQ(fake_.loads, loads) << delay;
    game_->RunSeconds(0.4);
    EXPECT_EQ(fake_.loads, loads + 1) << delay;
  }
  // A shown ad resets the back-off.
  fake_.current->onAdClosed();
  // Read after the close, which makes a request of its own. Without the reset this would be the
  // third failure in a row with a wait of 8 s, and 2.2 s would show no new load.
  const int loads = fake_.loads;
  fake_.current->onAdFailedToLoad();
  game_->RunSeconds(2.2);
  EXPECT_EQ(fake_.loads, loads + 1);
  EXPECT_LE(fake_.destroyed + 2, fake_.loads);  // at most the current one and one retired are alive
}

TEST_F(AdsTest, HouseInterstitialShowsClosesAndTheNextOneLoadsLater) {
  StartToMap();
  EXPECT_TRUE(Shown("CommonCanvas/Footer/FooterBar/BannerSlot/HouseBanner"));
  // House interstitials take a moment to load as well; the same wait is used again after the close
  // below.
  game_->RunSeconds(1.5);
  ASSERT_TRUE(AdManager::s_adManager->IsLoaded());
  LoseAreaBossFight();
  ASSERT_TRUE(Shown(std::string(kInter)));
  // Showing uses the ad up, so it no longer counts as loaded even while it is on screen.
  EXPECT_FALSE(AdManager::s_adManager->IsLoaded());

  Tap(std::string(kInter) + "/Card/CloseButton");
  game_->RunFrames(1);
  EXPECT_FALSE(Shown(std::string(kInter)));
  EXPECT_TRUE(platform().openedUrls.empty());
  EXPECT_FALSE(AdManager::s_adManager->IsLoaded());  // the next one is loading
  game_->RunSeconds(1.5);
  EXPECT_TRUE(AdManager::s_adManager->IsLoaded());

  // Pressing the ad itself goes to the store page.
  LoseAreaBossFight();
  Tap(std::string(kInter) + "/Card");
  game_->RunFrames(1);
  EXPECT_FALSE(Shown(std::string(kInter)));
  // Exactly one address in the list: the close button earlier added none and the press on the card
  // added one.
  EXPECT_EQ(platform().openedUrls, std::vector<std::string>{settings_.storeUrl});
}

TEST_F(AdsTest, VideoPopupLocksItsBackgroundForASecondAndClosingRestoresEverything) {
  StartToMap();
  // Switched on by hand, so the test does not depend on when the game offers the video.
  Header::s_header->dougaButton->SetActive(true);
  game_->RunFrames(1);
  Tap("CommonCanvas/Header/HeaderUI/DougaButton");
  game_->RunFrames(1);
  ASSERT_TRUE(Shown(std::string(kDouga)));
  EXPECT_FALSE(Header::s_header->dougaButton->ActiveSelf());
  ASSERT_FALSE(platform().orientationLocks.empty());
  EXPECT_FALSE(platform().orientationLocks.back());  // free to rotate for the video

  // The popup has been open for about 0.6 s here, inside the one-second lock, so the tap must do
  // nothing. The later tap comes after another 0.5 s, just past the lock, and closes it.
  game_->RunSeconds(0.6);
  game_->Tap(20, 400);  // the background, outside the card
  game_->RunFrames(1);
  EXPECT_TRUE(Shown(std::string(kDouga)));

  // Pressing watch with no video ready leaves taps and music off until the popup closes.
  HouseAds& house = *game_->FindObjectOfType<HouseAds>();
  // With no rewarded video service the watch press finds nothing to play. HouseAds is put back
  // afterwards, before the popup closes.
  game_->engine().SetService<RewardedVideoAds>(nullptr);
  Tap(std::string(kDouga) + "/ChildPanel/WatchButton");
  game_->RunFrames(1);
  EXPECT_FALSE(MainPanel::isTapEnable);
  EXPECT_FALSE(SoundManager::Instance().BGMsource->isPlaying());
  EXPECT_FALSE(game_->GetComponent<UiButton>(std::string(kDouga) + "/ChildPanel/WatchButton").Pressable());
  game_->engine().SetService<RewardedVideoAds>(&house);

  game_->RunSeconds(0.5);
  game_->Tap(20, 400);
  game_->RunFrames(1);
  EXPECT_FALSE(Shown(std::string(kDouga)));
  EXPECT_TRUE(platform().orientationLocks.back());
  EXPECT_TRUE(MainPanel::isTapEnable);
  EXPECT_TRUE(SoundManager::Instance().BGMsource->isPlaying());
}

TEST_F(AdsTest, HouseVideoPaysOnlyWhenWatchedToTheEnd) {
  struct Case {
    bool skip;
    int crystals;
  };
  // Both cases play the same video; only the way out differs. Skipping pays nothing and closing
  // after the end pays 30 crystals.
  for (const Case& c : {Case{true, 0}, Case{false, 30}}) {
    SCOPED_TRACE(c.skip);
    StartToMap();
    const int crystal = SaveData::Instance().crystal;
    Header::s_header->dougaButton->SetActive(true);
    game_->RunFrames(1);
    Tap("CommonCanvas/Header/HeaderUI/DougaButton");
    game_->RunSeconds(1);
    Tap(std::string(kDouga) + "/ChildPanel/WatchButton");
    game_->RunFrames(1);
    ASSERT_TRUE(Shown("HouseAds/HouseVideo"));
    // The two buttons take turns: only skip is offered while the video runs, and after 6.1 s skip
    // is gone and close can be pressed.
    EXPECT_FALSE(Shown("HouseAds/HouseVideo/CloseButton"));
    if (c.skip) {
      Tap("HouseAds/HouseVideo/SkipButton");
    } else {
      game_->RunSeconds(6.1);
      EXPECT_FALSE(Shown("HouseAds/HouseVideo/SkipButton"));
      Tap("HouseAds/HouseVideo/CloseButton");
    }
    game_->RunFrames(1);
    EXPECT_FALSE(Shown("HouseAds/HouseVideo"));
    EXPECT_EQ(SaveData::Instance().crystal, crystal + c.crystals);
    // The popup stays with its watch button spent.
    EXPECT_TRUE(Shown(std::string(kDouga)));
    EXPECT_FALSE(game_->GetComponent<UiButton>(std::string(kDouga) + "/ChildPanel/WatchButton").Pressable());
    // The second case needs a new game on an empty store, or the crystals and state of the first
    // would carry over. The game is destroyed before its store is detached and emptied.
    game_.reset();
    SaveData::SetStore(nullptr);
    store_ = MemoryPreferenceStore{};
  }
}

TEST_F(AdsTest, ShareCapturesThenSendsTheTapCountAndStorePageASecondLater) {
  StartToMap("ko-KR", [](SaveData& r) { r.totalTapCount = 777; });
  CommonCanvas::s_CommonCanvas->PressTweet();
  const std::string image = (folder_ / "image.png").string();
  // No frame has run since the press, so the capture must be requested within PressTweet itself.
  EXPECT_EQ(platform().captures, std::vector<std::string>{image});
  game_->RunSeconds(0.9);
  EXPECT_TRUE(platform().shares.empty());
  game_->RunSeconds(0.3);
  ASSERT_EQ(platform().shares.size(), 1u);
  // The device language is Korean, yet the Japanese sentence is expected: the shared text does not
  // follow the language.
  EXPECT_EQ(platform().shares[0].text, "Orvane Rush 現在のタップ数は 777回!! #OrvaneRush ");
  EXPECT_EQ(platform().shares[0].url, settings_.storeUrl);
  EXPECT_EQ(platform().shares[0].imagePath, image);
  EXPECT_TRUE(std::filesystem::exists(image));
}

TEST_F(AdsTest, ReviewPromptAsksJapanesePlayersOnceEver) {
  const std::string panel = "CommonCanvas/ReviewPanel";
  auto onMapOne = [](SaveData& r) { r.nowMapNumber = 1; };
  for (const auto& [language, shown] :
       std::vector<std::pair<std::string, bool>>{{"ja-JP", true}, {"en-US", false}, {"zh-CN", false}, {"ko-KR", false}}) {
    SCOPED_TRACE(language);
    // Japanese runs first and saves reviewBoolInt as 1. Without an empty store the other languages
    // would hide the panel for that reason and prove nothing about the language rule.
    store_ = MemoryPreferenceStore{};
    StartToMap(language, onMapOne);
    EXPECT_EQ(Shown(panel), shown);
    EXPECT_EQ(SaveData::Instance().reviewBoolInt, shown ? 1 : 0);
    if (shown) {
      EXPECT_EQ(Stored()["reviewBoolInt"], 1);  // saved before the player does anything
      game_->RunSeconds(1);
      Tap(panel + "/ChildPanel/ReviewButton");
      game_->RunFrames(1);
      EXPECT_EQ(platform().openedUrls, std::vector<std::string>{settings_.storeUrl});
      // Going to the store page leaves the panel open; it takes the close button to dismiss it.
      EXPECT_TRUE(Shown(panel));
      Tap(panel + "/ChildPanel/CloseButton");
      game_->RunFrames(1);
      EXPECT_FALSE(Shown(panel));
    }
    game_.reset();
    SaveData::SetStore(nullptr);
  }

  // Closed once (from the stored record): the next start does not ask again.
  store_ = MemoryPreferenceStore{};
  // This start and the one below share one store, which is detached in between but not emptied.
  // `prepare` sets only the map number, so the flag that stops the second prompt has to come from
  // the saved record.
  StartToMap("ja-JP", onMapOne);
  game_->RunSeconds(1);
  Tap(panel + "/ChildPanel/CloseButton");
  game_->RunFrames(1);
  ASSERT_FALSE(Shown(panel));
  game_.reset();
  SaveData::SetStore(nullptr);
  StartToMap("ja-JP", onMapOne);
  EXPECT_FALSE(Shown(panel));
}

}  // namespace
}  // namespace orv
