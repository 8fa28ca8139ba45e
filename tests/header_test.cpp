// The header bar in the running game: idle gold, the video offer, the labels and bars the battle
// writes, the versus and boss buttons and the equipment stock, booted from an empty store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/backend/headless/harness.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_widgets.h"
#include "game/battle/characters.h"
#include "game/battle/damage_text_object.h"
#include "game/battle/main_panel.h"
#include "game/collections/soubi_stok.h"
#include "game/core/preference_store.h"
#include "game/core/save_data.h"
#include "game/online/backend_master.h"
#include "game/scenes/game_scenes.h"
#include "game/ui/common_canvas.h"
#include "game/ui/header.h"
#include "game/ui/header_video.h"
#include "game/ui/sound_manager.h"

namespace orv {
namespace {

using nlohmann::json;
using header_rules::ShowResult;

// Runs the game with its header bar and checks it from three sides: the objects on the canvas, the
// record in memory and the JSON flushed to the store. Every test goes through StartToMap first,
// then calls the header directly or taps it through paths below kUi. Videos never play: a fake
// service holds the callback until the test picks an outcome. Amounts are compared through Value,
// which turns a DamageSet into damage × 1000^rate, so DamageSet(1, 2.5) is 2500, with a tolerance
// where float rounding can creep in.
double Value(const DamageSet& d) { return static_cast<double>(d.damage) * std::pow(1000.0, d.rate); }

// A video service under the test's control: ready or not, and the video ends when the test says.
class FakeVideoAds : public RewardedVideoAds {
 public:
  bool ready = true;
  int shows = 0;
  std::function<void(ShowResult)> pending;
  // Only this placement name counts as ready, so a request under another name gets no video.
  bool IsReady(std::string_view placement) override { return ready && placement == "rewardedVideo"; }
  void Show(std::string_view, std::function<void(ShowResult)> onResult) override {
    ++shows;
    // Kept and not called, which holds the game in its video-playing state until End.
    pending = std::move(onResult);
  }
  // Show must have run first, since calling an empty std::function throws.
  void End(ShowResult r) {
    // The callback is taken out and the slot cleared before it runs, so a new Show made from
    // inside it would keep its own callback.
    auto cb = std::move(pending);
    pending = nullptr;
    cb(r);
  }
};

class HeaderTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The game goes first, while the store that it saves to is still attached.
    game_.reset();
    SaveData::SetStore(nullptr);
  }

  // Title → start → the first map, with `prepare` run on the record before the canvas starts.
  void StartToMap(const std::function<void(SaveData&)>& prepare = {}) {
    SaveData::SetStore(&store_);
    // The edits are made on the live record and are not saved beforehand, so nothing needs to be
    // in the store when the game starts.
    SaveData::Instance().tutorialBoolIntList.fill(1);  // a player past the first-start tutorials
    if (prepare) prepare(SaveData::Instance());
    HarnessOptions options;
    options.install = [this](Engine& e) {
      InstallGame(e, settings_);
      // Registered after InstallGame, so the fake is the video service that the game finds.
      e.SetService<RewardedVideoAds>(&ads_);
    };
    game_ = std::make_unique<GameHarness>(std::move(options));
    game_->backend().Services().language = "en-US";
    game_->Boot(kTitleScene);
    game_->RunFrames(1);
    TapObject("TitleCanvas/StartButton");
    ASSERT_TRUE(game_->RunUntil([&] { return CommonCanvas::s_CommonCanvas != nullptr; }, 2));
    const std::string map = CommonCanvas::MapSceneName(SaveData::Instance().nowMapNumber);
    ASSERT_TRUE(game_->RunUntil([&] { return game_->engine().Scenes().IsSceneLoaded(map); }, 2));
    // Until this cover is gone it would stand between a tap and the header.
    ASSERT_TRUE(game_->RunUntil([&] { return !game_->Get("CommonCanvas/TranditionPanel").ActiveSelf(); }, 2));
    ASSERT_NE(Header::s_header, nullptr);
  }

  void TapObject(const std::string& path) {
    const RectF r = ComputeUiFrame(game_->Get(path)).Rect();
    game_->Tap(r.x + r.w / 2, r.y + r.h / 2);
  }
  void TapHeader(const std::string& path) { TapObject(std::string(kUi) + path); }
  GameObject& HeaderObject(const std::string& path) { return game_->Get(std::string(kUi) + path); }
  std::string HeaderText(const std::string& path) { return game_->GetComponent<UiText>(std::string(kUi) + path).Text(); }

  Header& header() { return *Header::s_header; }
  DamageSet HeroStep() { return CommonCanvas::s_CommonCanvas->characters->heroGoldSet; }
  // Reads what was flushed, not what is in memory. value() throws if nothing has been saved yet,
  // so a missing save ends the test.
  json Stored() { return json::parse(store_.Flushed(SaveData::kSaveKey).value()); }
  // Looks for the clip name anywhere in each played entry, so whatever surrounds it in the name
  // does not matter.
  int LongSEPlays(int n) {
    const std::string clip = "Sound/LongSE/" + std::to_string(n);
    const auto played = game_->backend().Audio().Played();
    return static_cast<int>(std::count_if(played.begin(), played.end(),
                                          [&](const std::string& p) { return p.find(clip) != std::string::npos; }));
  }

  static constexpr std::string_view kUi = "CommonCanvas/Header/HeaderUI/";
  MemoryPreferenceStore store_;
  GameSettings settings_;
  FakeVideoAds ads_;
  // Declared last and so destroyed first, before the ads, settings and store that the game points
  // to.
  std::unique_ptr<GameHarness> game_;
};

TEST_F(HeaderTest, IdleGoldOfferGrowsWithTheTimeAwayAndReplacesAnUnclaimedOne) {
  StartToMap();
  struct Case {
    std::int64_t seconds;
    int times;  // multiple of the hero's step price on offer; 0: no new offer
  };
  // 100 s is still too short, 101 s is the first time that pays. The offer is the same at 20000
  // and at 1000000 seconds, so it stops growing. A negative time, a clock that went backwards,
  // offers nothing.
  const std::vector<Case> cases = {{100, 0}, {101, 2}, {199, 2}, {200, 3}, {20000, 102}, {1000000, 102}, {-50, 0}};
  for (const Case& c : cases) {
    // Cleared before each case, so an offer left from the one before cannot pass for a new one.
    header().houchiGoldSet = DamageSet(0, 0);
    header().goldGetButton->SetActive(false);
    header().CalcHouchiGold(c.seconds);
    EXPECT_EQ(header().goldGetButton->ActiveSelf(), c.times != 0) << c.seconds;
    EXPECT_NEAR(Value(header().houchiGoldSet), Value(HeroStep()) * c.times, Value(HeroStep()) * 1e-5) << c.seconds;
  }

  // A second return without claiming: the smaller offer replaces the larger one.
  header().CalcHouchiGold(20000);
  // 150 s is worth × 2. Had the offers been added up the result would be × 104, and had the larger
  // one been kept, × 102.
  header().CalcHouchiGold(150);
  EXPECT_NEAR(Value(header().houchiGoldSet), Value(HeroStep()) * 2, Value(HeroStep()) * 1e-5);
}

TEST_F(HeaderTest, TakingIdleGoldPaysItOnceSavesAndHidesTheButton) {
  StartToMap();
  const double before = Value(SaveData::Instance().goldSet);
  header().CalcHouchiGold(450);  // × 4
  const double offer = Value(header().houchiGoldSet);
  const std::string shown = "+" + DamageCalcMaster::CalcTani(header().houchiGoldSet);
  ASSERT_GT(offer, 0);
  game_->RunFrames(1);
  // Taken before the tap, because the button is hidden once the gold is claimed.
  const RectF button = ComputeUiFrame(*header().goldGetButton).Rect();
  TapHeader("GoldGetButton");
  game_->RunFrames(1);

  // The gain floats up from the button.
  std::vector<DamageTextObject*> texts;
  game_->engine().FindObjectsOfType(texts, false);
  // Found by its text, as the battle may have damage numbers of its own on the screen.
  const auto gain = std::find_if(texts.begin(), texts.end(), [&](DamageTextObject* t) { return t->damageText->Text() == shown; });
  ASSERT_NE(gain, texts.end());
  const RectF at = ComputeUiFrame((*gain)->Object()).Rect();
  EXPECT_NEAR(at.x + at.w / 2, button.x + button.w / 2, 2);
  // The vertical tolerance is wider than the horizontal one because the text has already begun to
  // rise.
  EXPECT_NEAR(at.y + at.h / 2, button.y + button.h / 2, 30);

  EXPECT_FALSE(header().goldGetButton->ActiveSelf());
  // The offer is emptied together with the payment, so it cannot be paid a second time.
  EXPECT_EQ(Value(header().houchiGoldSet), 0);
  EXPECT_NEAR(Value(SaveData::Instance().goldSet), before + offer, (before + offer) * 1e-5);
  // The record keeps rate and damage as separate fields; they are put together again to compare
  // the amount itself.
  const DamageSet stored{Stored()["goldSet"]["rate"].get<float>(), Stored()["goldSet"]["damage"].get<float>()};
  EXPECT_NEAR(Value(stored), before + offer, (before + offer) * 1e-5);
  EXPECT_EQ(HeaderText("GoldText"), DamageCalcMaster::CalcTani(SaveData::Instance().goldSet));
  EXPECT_EQ(LongSEPlays(0), 1);
}

TEST_F(HeaderTest, StartUpOffersIdleGoldOnlyWithTheServersClock) {
  StartToMap();
  SaveData::Instance().oldPlayTime = 1000;
  BackendMaster::s_BackEndMaster->userData.nowtime = 1450;  // 450 s away: × 4

  BackendMaster::isServerDataGot = false;
  // Start is called again by hand, now that both times are set, to repeat the start-up decision.
  // Without the server's answer the 450 s must not count, even though both numbers are there.
  header().Start();
  EXPECT_FALSE(header().goldGetButton->ActiveSelf());

  BackendMaster::isServerDataGot = true;
  header().Start();
  EXPECT_TRUE(header().goldGetButton->ActiveSelf());
  EXPECT_NEAR(Value(header().houchiGoldSet), Value(HeroStep()) * 4, Value(HeroStep()) * 1e-5);
}

TEST_F(HeaderTest, LabelsAndBarsShowWhatTheBattleWrites) {
  StartToMap();
  // The share only scales the bar's width, its height stays 1. The amount arrives already
  // formatted and the header adds the unit.
  header().SetEnemyHpBar(0.25f, "1.50K");
  EXPECT_FLOAT_EQ(HeaderObject("HpFrame/EnemyHpBar").transform.scale.x, 0.25f);
  EXPECT_FLOAT_EQ(HeaderObject("HpFrame/EnemyHpBar").transform.scale.y, 1.0f);
  EXPECT_EQ(HeaderText("HpFrame/EnemyHpText"), "1.50K HP");

  header().SetTimeBar(0.75f, 7.5f);
  EXPECT_FLOAT_EQ(HeaderObject("TimeBG/TimeBar").transform.scale.x, 0.75f);
  EXPECT_EQ(HeaderText("TimeBG/TimeText"), "7.50");
  // The seconds are shown with two decimals, so 0.004 reads 0.00.
  header().SetTimeBar(0.0f, 0.004f);
  EXPECT_EQ(HeaderText("TimeBG/TimeText"), "0.00");

  header().SetStage("15/ ???", "Slime");
  EXPECT_EQ(HeaderText("StageText"), "15/ ???");
  EXPECT_EQ(HeaderText("EnemyNameText"), "Slime");

  SaveData::Instance().goldSet = DamageSet(1, 2.5f);
  header().SetGold();
  EXPECT_EQ(HeaderText("GoldText"), DamageCalcMaster::CalcTani(DamageSet(1, 2.5f)));
}

TEST_F(HeaderTest, MapNameSwitchesToTheDefaultFontInChineseAndKoreanAndKeepsIt) {
  StartToMap();
  // These two must come before language 3: once the default font is in place it stays, and the
  // inequality could no longer hold.
  for (int language : {0, 1}) {
    CommonCanvas::LOCALIZE_NUMBER = language;
    header().SetMapNameText("Meadow");
    EXPECT_NE(header().mapNameFont, header().defaultFont) << language;
  }
  CommonCanvas::LOCALIZE_NUMBER = 3;
  header().SetMapNameText("초원");
  EXPECT_EQ(header().mapNameFont, header().defaultFont);
  EXPECT_EQ(HeaderText("MapNameText"), "초원");
  CommonCanvas::LOCALIZE_NUMBER = 1;
  header().SetMapNameText("Meadow");
  EXPECT_EQ(header().mapNameFont, header().defaultFont);
}

TEST_F(HeaderTest, VideoOfferComesAfterFiveMinutesAndWaitsWhileShown) {
  StartToMap();
  GameObject& button = *header().dougaButton;
  EXPECT_FALSE(button.ActiveSelf());
  // GameTime already includes the boot, so it is taken off: after a boot of 4 s this runs 294 s
  // and stops at 298. The next 3 s then cross the 300 s mark.
  game_->RunSeconds(300 - game_->engine().GameTime() - 2);
  EXPECT_FALSE(button.ActiveSelf());
  game_->RunSeconds(3);
  EXPECT_TRUE(button.ActiveSelf());
  EXPECT_EQ(LongSEPlays(6), 1);
  // The next wait is already drawn when the button appears, somewhere from 400 to 1000 s, so only
  // its range can be checked.
  const float next = header().dougaTimer;
  EXPECT_GE(next, 400.0f);
  EXPECT_LE(next, 1000.0f);
  game_->RunSeconds(5);
  EXPECT_FLOAT_EQ(header().dougaTimer, next);  // stands still while the button is up
}

TEST_F(HeaderTest, NoVideoReadyOffersNothingUntilTheNextExpiry) {
  ads_.ready = false;
  StartToMap();
  game_->RunSeconds(301);
  EXPECT_FALSE(header().dougaButton->ActiveSelf());
  // The expiry drew a new wait of at least 400 s; the 2 s allow for the time it has been running
  // since.
  EXPECT_GE(header().dougaTimer, 400.0f - 2);  // restarted and running
  EXPECT_EQ(LongSEPlays(6), 0);
  ads_.ready = true;
  // Runs the rest of that wait and a little more, so the second expiry finds a video ready.
  game_->RunSeconds(header().dougaTimer + 0.5);
  EXPECT_TRUE(header().dougaButton->ActiveSelf());
}

TEST_F(HeaderTest, WatchedVideoPaysThirtyCrystalsAndEveryEndRestoresTapsAndMusic) {
  struct Case {
    ShowResult result;
    int crystals;
  };
  for (const Case& c : {Case{ShowResult::Finished, 30}, Case{ShowResult::Skipped, 0}, Case{ShowResult::Failed, 0}}) {
    SCOPED_TRACE(static_cast<int>(c.result));
    // No game is alive at this point, so the fake can be replaced to start again with no shows and
    // no held callback.
    ads_ = FakeVideoAds{};
    StartToMap();
    const int crystal = SaveData::Instance().crystal;
    // Shown by hand to skip the five-minute wait.
    header().dougaButton->SetActive(true);
    game_->RunFrames(1);
    TapHeader("DougaButton");
    game_->RunSeconds(1);
    TapObject("CommonCanvas/DougaPanelPrefab/ChildPanel/WatchButton");  // the video offer popup
    game_->RunFrames(1);
    ASSERT_EQ(ads_.shows, 1);
    EXPECT_FALSE(header().dougaButton->ActiveSelf());
    // While the video is up, taps on the battle are off and the music is stopped. Each outcome
    // below has to undo both, not just the paid one.
    EXPECT_FALSE(MainPanel::isTapEnable);
    EXPECT_FALSE(SoundManager::Instance().BGMsource->isPlaying());
    // The number of locks so far, so that the check after the end proves a new one was made and
    // does not read an old entry.
    const auto locks = game_->backend().Services().orientationLocks.size();

    ads_.End(c.result);
    EXPECT_EQ(SaveData::Instance().crystal, crystal + c.crystals);
    if (c.crystals) {
      EXPECT_EQ(Stored()["crystal"], crystal + c.crystals);
    }
    EXPECT_TRUE(MainPanel::isTapEnable);
    EXPECT_TRUE(SoundManager::Instance().BGMsource->isPlaying());
    ASSERT_GT(game_->backend().Services().orientationLocks.size(), locks);
    EXPECT_TRUE(game_->backend().Services().orientationLocks.back());
    // Ends this game before the next round boots another with a fresh fake.
    game_.reset();
  }
}

TEST_F(HeaderTest, VersusAndRankingOpenOnlyOnceVersusIsUnlocked) {
  StartToMap();
  EXPECT_FALSE(header().rankingButton->ActiveSelf());
  EXPECT_FALSE(header().taisenButton->Pressable());
  game_.reset();

  StartToMap([](SaveData& r) { r.isTaisenEnableBoolInt = 1; });
  EXPECT_TRUE(header().rankingButton->ActiveSelf());
  EXPECT_TRUE(header().taisenButton->Pressable());
  // Being unlocked is not enough: inside the versus scene the button is off, and it comes back
  // with the normal scene.
  header().SetTaisenScene();
  EXPECT_FALSE(header().taisenButton->Pressable());
  header().SetNormalScene();
  EXPECT_TRUE(header().taisenButton->Pressable());
}

TEST_F(HeaderTest, BossButtonsRetreatFromTheBossAndChallengeItAgain) {
  StartToMap([](SaveData& r) { r.stageNumberList[0] = 9; });  // the map's first boss stage
  MainPanel& battle = *CommonCanvas::s_CommonCanvas->mainPanel;
  // The battle takes hits only once taps are enabled, so the damage below must wait for it.
  ASSERT_TRUE(game_->RunUntil([] { return MainPanel::isTapEnable; }, 2));
  EXPECT_FALSE(header().bossLoseButton->ActiveSelf());
  EXPECT_FALSE(header().bossBattleButton->ActiveSelf());
  EXPECT_FALSE(header().timeBG->ActiveSelf());
  battle.d = DamageSet(0, 1);  // the stage before the boss falls to one tap
  battle.TapDamage();
  ASSERT_TRUE(game_->RunUntil([] { return MainPanel::isBossBattle && MainPanel::isTapEnable; }, 3));
  // Gives the header time to show the boss state and the clock time to drop below full.
  game_->RunFrames(2);
  ASSERT_TRUE(header().bossLoseButton->ActiveSelf());
  EXPECT_TRUE(header().timeBG->ActiveSelf());
  EXPECT_LT(HeaderObject("TimeBG/TimeBar").transform.scale.x, 1.0f);  // the clock runs

  TapHeader("BossLoseButton");
  game_->RunFrames(1);
  EXPECT_FALSE(MainPanel::isBossBattle);
  // Retreating does not end the matter: the battle remembers that the boss is waiting, and that is
  // what brings up the challenge button.
  EXPECT_TRUE(battle.isWaitBossBattle);
  EXPECT_FALSE(header().timeBG->ActiveSelf());
  // The two buttons take turns. The challenge button may come a little later than the retreat,
  // hence the wait.
  ASSERT_TRUE(game_->RunUntil([&] { return header().bossBattleButton->ActiveSelf(); }, 2));
  EXPECT_FALSE(header().bossLoseButton->ActiveSelf());

  TapHeader("BossBattleButton");
  game_->RunFrames(1);
  EXPECT_FALSE(battle.isWaitBossBattle);
  ASSERT_TRUE(game_->RunUntil([] { return MainPanel::isBossBattle; }, 2));
  EXPECT_TRUE(header().bossLoseButton->ActiveSelf());
  EXPECT_FALSE(header().bossBattleButton->ActiveSelf());
}

TEST_F(HeaderTest, StockCollectsTheOldestEquipmentFirstAndHidesWhenEmpty) {
  StartToMap();
  SoubiStok& stok = *header().soubiStok;
  EXPECT_FALSE(stok.Object().ActiveSelf());

  stok.GetSoubiStok(4);
  stok.GetSoubiStok(7);
  EXPECT_TRUE(stok.Object().ActiveSelf());
  EXPECT_TRUE(stok.button->Pressable());
  EXPECT_EQ(HeaderText("SoubiStok/StokAmountText"), "2");
  // Saved in the order of arrival as each piece comes in; the tap below takes from the front, so 4
  // goes before 7.
  EXPECT_EQ(Stored()["soubiStokList"], json::array({4, 7}));

  game_->RunFrames(1);
  TapHeader("SoubiStok");
  game_->RunFrames(1);
  const auto& owned = SaveData::Instance().soubiDataList;
  ASSERT_TRUE(owned[4].has_value());
  EXPECT_EQ(owned[4]->level, 1);
  // A piece not owned may have no entry or one at level 0, and either will do here.
  EXPECT_FALSE(owned[7].has_value() && owned[7]->level > 0);
  EXPECT_EQ(HeaderText("SoubiStok/StokAmountText"), "1");
  EXPECT_EQ(Stored()["soubiStokList"], json::array({7}));

  game_->RunSeconds(0.35);  // the acquisition popup's lock, then a tap closes it
  // The popup lies over the header, so the second piece can be collected only after it has closed.
  game_->Tap(225, 400);
  game_->RunFrames(1);
  TapHeader("SoubiStok");
  game_->RunFrames(1);
  EXPECT_EQ(SaveData::Instance().soubiDataList[7]->level, 1);
  EXPECT_FALSE(stok.Object().ActiveSelf());
  EXPECT_TRUE(SaveData::Instance().soubiStokList.empty());
}

TEST_F(HeaderTest, StockKeptInTheRecordShowsAtStart) {
  // The same piece twice counts twice: the label shows 3 for two different numbers.
  StartToMap([](SaveData& r) { r.soubiStokList = {2, 2, 9}; });
  EXPECT_TRUE(header().soubiStok->Object().ActiveSelf());
  EXPECT_EQ(HeaderText("SoubiStok/StokAmountText"), "3");
}

}  // namespace
}  // namespace orv
