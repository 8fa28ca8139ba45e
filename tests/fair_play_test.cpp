// The ways a player could get something for nothing, or lose progress, in the first hour, played
// on the headless game: time away counted once, luck not replayed, a beaten area boss gone for
// good, saves that come after their rewards, one avatar once, honest skill clocks and counters
// that stop at their maximum. Launches share one store, as restarts of one process share a disk;
// a "kill" keeps only what was flushed.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/backend/headless/harness.h"
#include "engine/net/fake_http_client.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_widgets.h"
#include "game/battle/characters.h"
#include "game/battle/hero.h"
#include "game/battle/main_panel.h"
#include "game/battle/skill_master.h"
#include "game/collections/boss_panel.h"
#include "game/core/preference_store.h"
#include "game/core/save_data.h"
#include "game/field/field_objects.h"
#include "game/field/touch_point.h"
#include "game/online/backend_master.h"
#include "game/scenes/game_scenes.h"
#include "game/ui/avatar_drop_item.h"
#include "game/ui/common_canvas.h"
#include "game/ui/dialog_panel.h"
#include "game/ui/footer_menus.h"
#include "game/ui/footer_panel.h"
#include "game/ui/header.h"
#include "game/ui/shop_panel.h"
#include "game/ui/skill_content.h"
#include "game_test_fixture.h"
#ifdef ORVANE_HAVE_SDL
#include "tests/desktop_window.h"
#endif

namespace orv {
namespace {

constexpr const char* kMyData = "http://127.0.0.1:8080/Orvane/mydata_get.php";
constexpr const char* kMenus = "CommonCanvas/Footer/FooterBar/MenuParent/Menus/";
constexpr const char* kShop = "CommonCanvas/DialogPanel/ShopPanel/";
constexpr const char* kBossPanel = "CommonCanvas/DialogPanel/BossPanel/";
constexpr const char* kTensei = "CommonCanvas/DialogPanel/TenseiPanel/";
constexpr std::int64_t kServerStart = 1'900'000'000;

class FairPlayTest : public GameTest {
 protected:
  void TearDown() override {
    Shutdown();
    SaveData::SetStore(nullptr);
  }
  void Shutdown() {
    fake_.reset();
    game_.reset();
  }

  // A new process on the stored record, on the title, with a game server whose clock runs on from
  // where the last run left it plus `closedSeconds`. An empty seed rolls as a launch without one.
  void Launch(double closedSeconds = 0, std::optional<std::uint64_t> seed = HarnessOptions::kSeed) {
    Shutdown();
    serverBase_ = serverEnd_ + closedSeconds;
    SaveData::SetStore(&store_);
    HarnessOptions options;
    options.engine = EngineOptions{};
    if (seed) options.engine.randomSeed = *seed;
    options.install = [this](Engine& e) {
      fake_ = std::make_unique<FakeHttpClient>(e);
      fake_->Route(kMyData, [this](const HttpRequest&) {
        return FakeHttpClient::Text(R"([{"uid":"x","name":"A","nowtime":)" + std::to_string(ServerNow()) + "}]");
      });
      InstallGame(e, settings_);
    };
    game_ = std::make_unique<GameHarness>(std::move(options));
    game_->backend().Services().language = "en-US";
    game_->Boot(kTitleScene);
    game_->RunFrames(1);
  }
  // The title's start button, then the map the record is on.
  void StartToMap() {
    Tap("TitleCanvas/StartButton");
    ASSERT_TRUE(game_->RunUntil([&] { return CommonCanvas::s_CommonCanvas != nullptr; }, 2));
    ReachMap(CommonCanvas::MapSceneName(SaveData::Instance().nowMapNumber), 4);
  }
  void LaunchToMap(double closedSeconds = 0) {
    Launch(closedSeconds);
    StartToMap();
  }
  // The window closed the way a player closes it; the server's clock keeps running.
  void Quit() {
    game_->backend().Push(AppEvent(InputEvent::Kind::Quit));
    game_->RunFrames(1);
    serverEnd_ = serverBase_ + game_->backend().realtimeSinceStartup();
    Shutdown();
  }
  // The process killed: only what was flushed survives.
  void Kill() {
    serverEnd_ = serverBase_ + game_->backend().realtimeSinceStartup();
    Shutdown();
    SaveData::SetStore(nullptr);
    const auto text = store_.Flushed(SaveData::kSaveKey);
    store_ = MemoryPreferenceStore{};
    if (text) store_.Set(SaveData::kSaveKey, *text);
    store_.Flush();
  }
  std::int64_t ServerNow() const {
    return static_cast<std::int64_t>(serverBase_ + (game_ ? game_->backend().realtimeSinceStartup() : 0));
  }

  MainPanel& Battle() { return *Canvas().mainPanel; }
  Header& TheHeader() { return *Header::s_header; }
  SkillMaster& Skills() { return *Canvas().skillMaster; }
  Skill& S(int n) { return Skills().skillList.at(static_cast<std::size_t>(n)); }
  SkillContent& Row(int n) {
    auto& menu = *game_->Get(std::string(kMenus) + "Menu0").GetComponent<FooterMenu0>();
    return *menu.skillContentList.at(static_cast<std::size_t>(n));
  }
  TouchPoint& Touch() { return *Hero::s_hero->touchPoint; }
  // The hero walks into `target` from just below it.
  void WalkInto(GameObject& target) {
    Hero::s_hero->Object().SetWorldPosition(target.WorldPosition() - Vec2{0, 0.6f});
    Touch().vec = target.WorldPosition();
    game_->RunFrames(3);
  }
  void TapObject(GameObject& obj) {
    const RectF r = ComputeUiFrame(obj).Rect();
    game_->Tap(r.x + r.w / 2, r.y + r.h / 2);
  }
  void TapEnemy() { Tap("CommonCanvas/MainPanel/Battle/TapArea"); }
  // Taps until the current enemy falls (a defeat stops the taps until the next enemy is up).
  void TapUntilDefeat(int maxTaps = 600) {
    for (int i = 0; i < maxTaps; ++i) {
      ASSERT_TRUE(game_->RunUntil([] { return MainPanel::isTapEnable; }, 3));
      TapEnemy();
      if (!MainPanel::isTapEnable) return;
    }
    FAIL() << "no defeat in " << maxTaps << " taps";
  }
  // Uses skill `n` from its row in the hero menu.
  void UseSkill(int n) {
    OpenTab(0);
    // The hero menu's list is short: scrolled to the row, as a player would.
    game_->Get(std::string(kMenus) + "Menu0").GetComponent<FooterMenu0>()->skillList->SetScrollOffset(
        Row(n).Object().transform.position.y);
    game_->RunFrames(1);
    ASSERT_TRUE(Row(n).useButton->Pressable());
    TapObject(Row(n).useButton->Object());
    ASSERT_TRUE(S(n).isUsing);
  }

  // A returning player whose last run ended when the server's clock starts: no idle gold is due.
  void Record(const Prepare& prepare) {
    SaveRecord([&](SaveData& r) {
      ReturningPlayer(r);
      r.oldPlayTime = static_cast<int>(kServerStart);
      prepare(r);
    });
  }

  static void WithSkill0(SaveData& r) {
    r.heroLevel = 10;
    r.skillDataList[0]->skillLevel = 1;
  }

  std::unique_ptr<FakeHttpClient> fake_;
  double serverBase_ = 0;
  double serverEnd_ = static_cast<double>(kServerStart);
};

// ---- time away --------------------------------------------------------------------------------

TEST_F(FairPlayTest, QuitAndRestartsPayIdleGoldOnlyForTheTimeClosed) {
  Record([](SaveData& r) {
    r.oldPlayTime = static_cast<int>(kServerStart - 500);
  });
  for (int run = 0; run < 4; ++run) {
    SCOPED_TRACE(run);
    LaunchToMap(run == 0 ? 0 : 500);  // closed 500 s before each start: × 4 the step price
    if (HasFatalFailure()) return;
    ASSERT_TRUE(TheHeader().goldGetButton->ActiveSelf());
    const DamageSet step = Canvas().characters->heroGoldSet;
    EXPECT_NEAR(Value(TheHeader().houchiGoldSet), Value(step) * 4, Value(step) * 1e-4);
    game_->RunSeconds(40);  // played, not claimed
    Quit();
    SaveData::SetStore(&store_);
    EXPECT_NEAR(SaveData::Instance().oldPlayTime, serverEnd_, 2) << "the quit writes the idle reference";
  }
}

TEST_F(FairPlayTest, MinimisedTheGameStandsStillAndTheTimeAwayIsPaidOnce) {
  Record([](SaveData& r) {
    WithSkill0(r);
    r.friendDataList[0]->friendLevel = 300;  // an ally that fells an enemy every few hits
  });
  LaunchToMap();
  if (HasFatalFailure()) return;
  UseSkill(0);
  game_->RunSeconds(31);  // active time over: cooling down
  ASSERT_TRUE(S(0).isWaiting);

  SaveData& record = SaveData::Instance();
  const int defeatsBefore = record.zakoGekihaCount;
  game_->RunSeconds(5);
  ASSERT_GT(record.zakoGekihaCount, defeatsBefore) << "the ally fights while the window is shown";

  HeadlessBackend& backend = game_->backend();
  const int defeats = record.zakoGekihaCount;
  const float wait = S(0).waitTimer;
  const DamageSet gold = record.goldSet;
  backend.Push(AppEvent(InputEvent::Kind::Background));
  game_->RunSeconds(150);  // minimised: the desktop keeps running frames
  EXPECT_EQ(record.zakoGekihaCount, defeats) << "no ally hits while away";
  EXPECT_FALSE(TheHeader().goldGetButton->ActiveSelf());
  backend.Push(AppEvent(InputEvent::Kind::Foreground));
  game_->RunFrames(1);

  EXPECT_EQ(record.zakoGekihaCount, defeats);
  EXPECT_EQ(Value(record.goldSet), Value(gold));
  // One offer for 150 s away (× 2), and the cooldown moved by those 150 s once.
  ASSERT_TRUE(TheHeader().goldGetButton->ActiveSelf());
  const DamageSet step = Canvas().characters->heroGoldSet;
  EXPECT_NEAR(Value(TheHeader().houchiGoldSet), Value(step) * 2, Value(step) * 1e-4);
  EXPECT_NEAR(S(0).waitTimer, wait - 150, 0.5);
  game_->RunSeconds(2);
  EXPECT_GT(record.zakoGekihaCount, defeats) << "and the battle goes on after";
}

#ifdef ORVANE_HAVE_SDL
TEST_F(FairPlayTest, LosingFocusAloneChangesNothing) {
  Record([](SaveData& r) {
    r.friendDataList[0]->friendLevel = 300;
  });
  LaunchToMap();
  if (HasFatalFailure()) return;
  // The desktop window's own events, as the SDL backend turns them into the game's.
  DesktopWindow desktop;
  auto window = [&](DesktopWindow::Change change) {
    for (InputEvent& ev : desktop.Translate(change)) game_->backend().Push(std::move(ev));
  };
  SaveData& record = SaveData::Instance();
  const int defeats = record.zakoGekihaCount;
  const int idleReference = record.oldPlayTime;
  window(DesktopWindow::Change::FocusLost);
  game_->RunSeconds(150);
  window(DesktopWindow::Change::FocusGained);
  game_->RunFrames(1);
  EXPECT_GT(record.zakoGekihaCount, defeats + 10) << "the battle runs beside other windows";
  EXPECT_FALSE(TheHeader().goldGetButton->ActiveSelf()) << "no idle gold for time played";
  EXPECT_EQ(record.oldPlayTime, idleReference) << "nor an idle reference for it";
}
#endif

// ---- luck --------------------------------------------------------------------------------------

TEST_F(FairPlayTest, LaunchesRollFromTheSystemUnlessASeedIsGiven) {
  Record([](SaveData& r) {
    r.friendDataList[0]->friendLevel = 300;
  });
  const MemoryPreferenceStore stored = store_;
  // The pictures of the first 24 enemies an ally fells: four per map, chosen by the generator.
  // Every launch starts from the same record.
  auto enemies = [&](std::optional<std::uint64_t> seed) {
    store_ = stored;
    Launch(0, seed);
    StartToMap();
    std::string seen;
    MainPanel& battle = Battle();
    const int start = SaveData::Instance().zakoGekihaCount;
    int last = -1;
    while (seen.size() < 24 && game_->backend().realtimeSinceStartup() < 120) {
      game_->RunFrames(1);
      const int count = SaveData::Instance().zakoGekihaCount - start;
      if (count == last || !MainPanel::isTapEnable) continue;
      last = count;
      char c = '?';
      for (std::size_t i = 0; i < battle.enemyImageList.size(); ++i)
        if (battle.enemyImage->sprite == battle.enemyImageList[i]) c = static_cast<char>('0' + i);
      seen += c;
    }
    Kill();
    return seen;
  };
  const std::string a = enemies(std::nullopt), b = enemies(std::nullopt);
  ASSERT_EQ(a.size(), 24u);
  EXPECT_NE(a, b);
  const std::string c = enemies(1234), d = enemies(1234);
  EXPECT_EQ(c, d);
}

// ---- bosses ------------------------------------------------------------------------------------

TEST_F(FairPlayTest, AWonAreaBossLeavesTheFieldForGoodEvenIfTheGameIsKilledRightAfter) {
  Record([](SaveData& r) {
    r.nowMapNumber = 1;
    r.stageNumberList[0] = 50;
    r.stageNumberList[1] = 80;  // map 1 cleared: its area boss may be fought
    r.heroLevel = 400;  // enough to beat boss 1 (it absorbs only fire) in time
  });
  LaunchToMap();
  if (HasFatalFailure()) return;
  const int bossNumber = Canvas().bossMasterTable.All()[1].BossNumber;
  GameObject* field = game_->Find("BossObject1");
  ASSERT_NE(field, nullptr);
  WalkInto(*field);
  game_->RunSeconds(0.6);
  Tap(std::string(kBossPanel) + "StartButton");
  ASSERT_TRUE(game_->RunUntil([] { return MainPanel::isAreaBossBattle && MainPanel::isTapEnable; }, 3));
  TapUntilDefeat();
  game_->RunFrames(2);
  ASSERT_EQ(SaveData::Instance().areaBossGekihaCount, 1);
  EXPECT_EQ(game_->Find("BossObject1"), nullptr) << "gone from the field at once";

  // Killed right after the victory: the stones and the win flag came in one save.
  const int stones = SaveData::Instance().preStageStone;
  ASSERT_GT(stones, 0);
  Kill();
  LaunchToMap();
  if (HasFatalFailure()) return;
  EXPECT_EQ(SaveData::Instance().preStageStone, stones);
  EXPECT_EQ(SaveData::Instance().bossWinList[static_cast<std::size_t>(bossNumber)], 1);
  EXPECT_EQ(game_->Find("BossObject1"), nullptr);

  // Walking away and back does not bring it back either.
  game_->engine().Scenes().LoadScene(CommonCanvas::MapSceneName(0));
  game_->RunFrames(2);
  game_->engine().Scenes().LoadScene(CommonCanvas::MapSceneName(1));
  game_->RunFrames(2);
  EXPECT_EQ(game_->Find("BossObject1"), nullptr);
  EXPECT_NE(game_->Find("MoveFloor"), nullptr);  // the map itself is there
}

TEST_F(FairPlayTest, AKillRightAfterAMapBossDefeatKeepsItsGoldAndStage) {
  Record([](SaveData& r) {
    r.stageNumberList[0] = 9;  // entered one stage before the boss
    r.heroLevel = 60;
  });
  LaunchToMap();
  if (HasFatalFailure()) return;
  TapUntilDefeat();  // the stage enemy; the boss comes next
  ASSERT_TRUE(game_->RunUntil([] { return MainPanel::isBossBattle && MainPanel::isTapEnable; }, 2));
  TapUntilDefeat();
  ASSERT_EQ(SaveData::Instance().bossGekihaCount, 1);
  const int stage = SaveData::Instance().stageNumberList[0];
  const double gold = Value(SaveData::Instance().goldSet);
  ASSERT_EQ(stage, 10);
  Kill();
  SaveData::SetStore(&store_);
  const SaveData& kept = SaveData::Instance();
  EXPECT_EQ(kept.bossGekihaCount, 1);
  EXPECT_EQ(kept.stageNumberList[0], 10);
  EXPECT_NEAR(Value(kept.goldSet), gold, gold * 1e-5);
}

// ---- avatars -----------------------------------------------------------------------------------

class AvatarTwiceTest : public FairPlayTest {
 protected:
  // On map 12, with its shopkeeper and pickup 12 (group 2, avatars 17 to 24): everything up to
  // 24 owned but 17, so the pickup holds 17 and the shop offers it first.
  void BootMap12() {
    Record([](SaveData& r) {
      r.nowMapNumber = 12;
      for (int a = 0; a <= 24; ++a) r.heroAvatarGetBoolIntList[static_cast<std::size_t>(a)] = a == 17 ? 0 : 1;
      r.getAvatarAmount = 24;
      r.whiteBall = 1000;
    });
    LaunchToMap();
  }
  AvatarDropItem* Pickup() { return game_->FindObjectOfType<AvatarDropItem>(); }
  ShopPanel& Shop() { return game_->GetComponent<ShopPanel>("CommonCanvas/DialogPanel/ShopPanel"); }
  void OpenShop() {
    ShopNPC* npc = game_->FindObjectOfType<ShopNPC>();
    ASSERT_NE(npc, nullptr);
    WalkInto(npc->Object());
    game_->RunSeconds(0.6);
    ASSERT_TRUE(Shop().Object().ActiveSelf());
  }
  void CloseShop() {
    Canvas().dialogPanel->CloseDialogPanel();
    game_->RunSeconds(0.5);
  }
  // Presses the shop's first avatar slot and says yes when asked.
  void BuyFirstAvatar() {
    ShopAvatarContent& slot = *Shop().avatarList[0];
    ASSERT_EQ(slot.shopContent.contentNum, 17);
    TapObject(slot.Object());
    game_->RunFrames(1);
    if (game_->Get(std::string(kShop) + "KakuninPanel").ActiveSelf()) {
      Tap(std::string(kShop) + "KakuninPanel/Box/YesButton");
      game_->RunFrames(1);
    }
  }
  void ExpectOwnedOnce() {
    const SaveData& r = SaveData::Instance();
    EXPECT_EQ(r.heroAvatarGetBoolIntList[17], 1);
    int owned = 0;
    for (int f : r.heroAvatarGetBoolIntList) owned += f != 0;
    EXPECT_EQ(owned, 25);
    EXPECT_EQ(r.getAvatarAmount, owned);
  }
};

TEST_F(AvatarTwiceTest, BoughtInTheShopThenThePickupGivesNothing) {
  BootMap12();
  if (HasFatalFailure()) return;
  ASSERT_NE(Pickup(), nullptr);
  ASSERT_EQ(Pickup()->getAvatarNum, 17);
  OpenShop();
  if (HasFatalFailure()) return;
  BuyFirstAvatar();
  EXPECT_EQ(SaveData::Instance().whiteBall, 1000 - 17 * 17);
  CloseShop();
  GameObject& pickup = Pickup()->Object();
  WalkInto(pickup);
  game_->RunFrames(1);
  ExpectOwnedOnce();
  EXPECT_EQ(SaveData::Instance().dropAvatorItemList[12], 0) << "a complete group leaves the pickup untaken";
}

TEST_F(AvatarTwiceTest, TakenFromTheFieldThenTheShopNoLongerSellsIt) {
  BootMap12();
  if (HasFatalFailure()) return;
  OpenShop();  // offers rolled with 17 among them
  if (HasFatalFailure()) return;
  CloseShop();
  WalkInto(Pickup()->Object());
  game_->RunSeconds(0.5);
  ASSERT_EQ(SaveData::Instance().dropAvatorItemList[12], 1);
  game_->Tap(225, 400);  // the new-avatar popup
  game_->RunSeconds(0.3);
  OpenShop();
  if (HasFatalFailure()) return;
  EXPECT_FALSE(Shop().avatarList[0]->button->Pressable());
  BuyFirstAvatar();
  EXPECT_EQ(SaveData::Instance().whiteBall, 1000) << "nothing paid for an avatar already owned";
  ExpectOwnedOnce();
}

// ---- skill clocks ------------------------------------------------------------------------------

TEST_F(FairPlayTest, TimeOnTheTitleDoesNotLengthenAStoredCooldown) {
  Record([](SaveData& r) {
    WithSkill0(r);
  });
  Launch();
  game_->RunSeconds(60);  // the player lingers on the title
  StartToMap();
  if (HasFatalFailure()) return;
  UseSkill(0);
  const double usedAt = ServerNow();
  game_->RunSeconds(40);  // active 30 s, then 10 s of the 300 s cooldown
  Quit();
  LaunchToMap();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(S(0).isWaiting);
  const double end = usedAt + 30 + 300;
  EXPECT_NEAR(S(0).waitTimer, end - ServerNow(), 2);
}

TEST_F(FairPlayTest, ASkillQuitWhileActiveComesBackWaitingForTheRestOfItsActiveTimeToo) {
  Record([](SaveData& r) {
    WithSkill0(r);
  });
  LaunchToMap();
  if (HasFatalFailure()) return;
  UseSkill(0);
  game_->RunSeconds(10);
  ASSERT_TRUE(S(0).isUsing);
  Quit();
  LaunchToMap();
  if (HasFatalFailure()) return;
  EXPECT_FALSE(S(0).isUsing);
  ASSERT_TRUE(S(0).isWaiting);
  // 20 s of active time were left, then the 300 s cooldown.
  EXPECT_NEAR(S(0).waitTimer, 320, 2);
  OpenTab(0);
  game_->RunFrames(1);
  EXPECT_FALSE(Row(0).useButton->Pressable());
}

TEST_F(FairPlayTest, AfterAReincarnationAResetSkillShowsNoOldCooldown) {
  Record([](SaveData& r) {
    WithSkill0(r);
    r.bossWinList[3] = 1;  // the gate to reincarnation is open
  });
  LaunchToMap();
  if (HasFatalFailure()) return;
  UseSkill(0);
  game_->RunSeconds(31);
  ASSERT_TRUE(Row(0).waitingLabel->ActiveSelf());
  game_->Get(std::string(kMenus) + "Menu0").GetComponent<FooterMenu0>()->skillList->ScrollToTop();
  game_->RunFrames(1);
  Tap(std::string(kMenus) + "Menu0/Menu0Content/SkillList/Content/TenseiContent/TenseiButton");
  game_->RunSeconds(0.5);
  Tap(std::string(kTensei) + "TenseiButton");
  game_->RunSeconds(3);
  ASSERT_EQ(SaveData::Instance().preStageCount, 1);
  OpenTab(0);
  game_->RunSeconds(1);
  EXPECT_FALSE(Row(0).waitingLabel->ActiveSelf());
  EXPECT_EQ(Row(0).waitingTimeText->Text(), "");
}

TEST_F(FairPlayTest, TheSkillResetSellsOnlyARunningCooldown) {
  Record([](SaveData& r) {
    WithSkill0(r);
    r.crystal = 100;
  });
  LaunchToMap();
  if (HasFatalFailure()) return;
  const std::string reset = std::string(kMenus) + "Menu5/Menu5Content/List/Content/SkillRow/Button";
  OpenTab(5);
  EXPECT_FALSE(Button(reset).Pressable()) << "nothing is cooling down";
  Tap(reset);
  EXPECT_EQ(SaveData::Instance().crystal, 100);

  UseSkill(0);
  OpenTab(5);
  game_->RunFrames(1);
  EXPECT_FALSE(Button(reset).Pressable()) << "active, not yet cooling down";
  game_->RunSeconds(31);
  EXPECT_TRUE(Button(reset).Pressable()) << "the menu follows the cooldown as it starts";
  Tap(reset);
  EXPECT_EQ(SaveData::Instance().crystal, 80);
  EXPECT_FALSE(S(0).isWaiting);
  game_->RunFrames(1);
  EXPECT_FALSE(Button(reset).Pressable());
}

// ---- counters ----------------------------------------------------------------------------------

TEST_F(FairPlayTest, TapAndDefeatCountersStopAtTheirMaximum) {
  Record([](SaveData& r) {
    r.totalTapCount = INT_MAX;
    r.zakoGekihaCount = INT_MAX;
    r.heroLevel = 60;
  });
  LaunchToMap();
  if (HasFatalFailure()) return;
  TapUntilDefeat();
  EXPECT_EQ(SaveData::Instance().totalTapCount, INT_MAX);
  EXPECT_EQ(SaveData::Instance().zakoGekihaCount, INT_MAX);
  // Stored as they stand.
  game_->backend().Push(AppEvent(InputEvent::Kind::Quit));
  game_->RunFrames(1);
  const std::string stored = store_.Flushed(SaveData::kSaveKey).value();
  EXPECT_NE(stored.find("\"totalTapCount\":2147483647"), std::string::npos);
  EXPECT_NE(stored.find("\"zakoGekihaCount\":2147483647"), std::string::npos);
  EXPECT_EQ(stored.find("-2147483648"), std::string::npos);
}

}  // namespace
}  // namespace orv
