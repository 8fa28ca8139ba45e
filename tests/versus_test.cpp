// The versus mode as a player meets it: the entry dialog (free or paid, the cooldown, a failed
// fetch), the versus base with other players' spots, and the 20-second battle with its result,
// on the headless game with a scripted server.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/backend/headless/harness.h"
#include "engine/net/fake_http_client.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_widgets.h"
#include "game/battle/ability.h"
#include "game/battle/hero.h"
#include "game/collections/boss_kakera.h"
#include "game/field/field_objects.h"
#include "game/core/preference_store.h"
#include "game/core/save_data.h"
#include "game/online/backend_master.h"
#include "game/online/taisen_kakunin_panel.h"
#include "game/online/taisen_master.h"
#include "game/online/taisen_panel.h"
#include "game/scenes/game_scenes.h"
#include "game/ui/common_canvas.h"
#include "game/ui/dialog_panel.h"

namespace orv {
namespace {

// These tests drive the whole game through its UI and compare what the player sees with the save
// data behind it. Boot fills the save, starts the game and waits for the first map; Enter scripts
// an opponent list and goes through the dialog; StartBattle opens a boss card and starts the
// fight. The helpers must be called in that order, because each relies on the scene the previous
// one reached. Saved progress, the canvas and the forced first opponent are globals, so a test
// sets the values it depends on itself.
const std::string kBase = "http://game.test";
const std::string kTaisen = kBase + "/Orvane/taisendata_get.php";
const std::string kResult = kBase + "/Orvane/taisendata_post.php";
const std::string kMyData = kBase + "/Orvane/mydata_get.php";
constexpr const char* kDialog = "CommonCanvas/DialogPanel/TaisenKakuninPanel/";
constexpr const char* kPanel = "CommonCanvas/TaisenPanel/TaisenPanelUI/";

// Opponents 0..n-1: boss 0 (a map boss) and `kakera` pieces, except opponent 3 with area boss 0.
std::string Opponents(int n) {
  // Every number is sent as a string, so the game's parsing of text fields is exercised too. The
  // uid and the name carry the index, which lets a test tell from "h2" or "P2" which entry reached
  // a spot.
  nlohmann::json list = nlohmann::json::array();
  for (int i = 0; i < n; ++i)
    list.push_back({{"uid", "h" + std::to_string(i)}, {"name", "P" + std::to_string(i)}, {"heroimage", "2"},
                    {"tenseicount", "1"}, {"mugenstage", "5"}, {"kakin", "0"}, {"tap", "9"},
                    {"boss", i == 3 ? "100" : "0"}, {"kakera", "10"}, {"crystal", "0"},
                    {"battle", "12"}, {"win", "8"}, {"lose", "4"}});
  return list.dump();
}

class VersusTest : public ::testing::Test {
 protected:
  // The fake client was built on the engine inside game_, so it has to go first. Left to
  // themselves the members would be destroyed in reverse order, game_ before fake_. The global
  // store pointer is cleared last, while store_ still exists.
  void TearDown() override {
    fake_.reset();
    game_.reset();
    SaveData::SetStore(nullptr);
  }

  // Leaves the player on Map0 with the tutorial done and versus unlocked. `prepare` runs after
  // those defaults and before the game is created, so it can override them and the title scene
  // already starts from the result. ASSERT macros need a void function, which is why Boot and
  // Enter return nothing.
  void Boot(const std::function<void(SaveData&)>& prepare = {}) {
    settings_.serverUrl = kBase;
    SaveData::SetStore(&store_);
    SaveData& r = SaveData::Instance();
    r.tutorialBoolIntList.fill(1);
    r.isTaisenEnableBoolInt = 1;
    if (prepare) prepare(r);
    SaveData::Save();
    SaveData::SetStore(&store_);
    HarnessOptions options;
    options.install = [this](Engine& e) {
      fake_ = std::make_unique<FakeHttpClient>(e);
      InstallGame(e, settings_);
    };
    game_ = std::make_unique<GameHarness>(std::move(options));
    game_->backend().Services().language = "en-US";
    game_->Boot(kTitleScene);
    game_->RunFrames(1);
    Tap("TitleCanvas/StartButton");
    // The waits follow the start-up order: the shared canvas appears, the map loads, then the
    // transition panel goes away. The header is tapped only after all three.
    ASSERT_TRUE(game_->RunUntil([] { return CommonCanvas::s_CommonCanvas != nullptr; }, 2));
    ASSERT_TRUE(game_->RunUntil([&] { return game_->engine().Scenes().IsSceneLoaded("Map0"); }, 3));
    ASSERT_TRUE(game_->RunUntil([&] { return !game_->Get("CommonCanvas/TranditionPanel").ActiveSelf(); }, 3));
    game_->RunSeconds(0.5);
  }

  // Computes the widget's current rectangle and taps its centre, so the press takes the same input
  // route as a player's finger instead of calling the handler.
  void Tap(const std::string& path) {
    const RectF r = ComputeUiFrame(game_->Get(path)).Rect();
    game_->Tap(r.x + r.w / 2, r.y + r.h / 2);
  }
  // Looks at the whole parent chain: an active widget under a hidden panel counts as not shown.
  bool Shown(const std::string& path) { return game_->Get(path).ActiveInHierarchy(); }
  std::string Text(const std::string& path) { return game_->GetComponent<UiText>(path).Text(); }

  void OpenDialog() {
    Tap("CommonCanvas/Header/HeaderUI/TaisenButton");
    game_->RunSeconds(0.6);  // popped in, background unlocked
  }
  // Enters the versus base through the dialog's free (0) or paid (1) button.
  void Enter(int button, int opponents = 12) {
    // The answer is scripted before the dialog opens, so it is ready whenever the game asks for
    // the list.
    fake_->Answer(kTaisen, Opponents(opponents));
    OpenDialog();
    Tap(std::string(kDialog) + (button == 0 ? "FreeButton" : "CoolDownBG/CoolButton"));
    ASSERT_TRUE(game_->RunUntil([&] { return game_->engine().Scenes().IsSceneLoaded("Taisen"); }, 3));
    game_->RunFrames(2);
  }
  // The battle against spot `spot`'s opponent, from the boss card's start button.
  TaisenPanel& StartBattle(int spot) {
    // at() throws for a spot that does not exist. The boss is hit by a direct call, which spares
    // walking the hero there; the start button is then tapped for real.
    auto* set = game_->FindObjectOfType<TaisenMaster>()->playerList.at(static_cast<std::size_t>(spot));
    set->HitBoss();
    game_->RunFrames(1);
    Tap("CommonCanvas/BossStatusPrefab/Card/TaisenStartButton");
    return *CommonCanvas::s_CommonCanvas->taisenPanel;
  }
  double Clock() { return game_->engine().RealtimeSinceStartup(); }

  MemoryPreferenceStore store_;
  GameSettings settings_;
  std::unique_ptr<FakeHttpClient> fake_;
  std::unique_ptr<GameHarness> game_;
};

TEST_F(VersusTest, FreeEntrySetsTheCooldownAndPaidEntryCostsCrystals) {
  Boot([](SaveData& r) { r.crystal = 25; });
  const std::int64_t now = BackendMaster::s_BackEndMaster->userData.nowtime;
  Enter(0);
  SaveData& r = SaveData::Instance();
  // The free entry blocks the next one for an hour of server time. With nowtime 1000 and a clock
  // of 4.7 the expected value is 1000 + 4 + 3600 = 4604, and the tolerance of 2 covers the dropped
  // fraction and the time that passed during entry.
  EXPECT_NEAR(r.taisenPlayTime, now + static_cast<std::int64_t>(Clock()) + 3600, 2);
  EXPECT_EQ(r.crystal, 25);
  EXPECT_EQ(r.isTaisenEndBoolInt, 0);
  EXPECT_FALSE(CommonCanvas::s_CommonCanvas->dialogPanel->IsOpen());
  EXPECT_EQ(Text("CommonCanvas/Header/HeaderUI/MapNameText"), "Battle field");

  // Out through the exit floor and in again: the free entry is cooling down, the paid one costs 10.
  const int playTime = r.taisenPlayTime;
  EXPECT_FALSE(game_->GetComponent<UiButton>("CommonCanvas/Header/HeaderUI/TaisenButton").Pressable());
  // Calls the trigger directly with the hero's object instead of walking onto the floor.
  game_->FindObjectOfType<TaisenMoveFloor>()->OnTriggerEnter(Hero::s_hero->Object());
  ASSERT_TRUE(game_->RunUntil([&] { return game_->engine().Scenes().IsSceneLoaded("Map0"); }, 3));
  ASSERT_TRUE(game_->RunUntil([&] { return !game_->Get("CommonCanvas/TranditionPanel").ActiveSelf(); }, 3));
  fake_->Answer(kTaisen, Opponents(12));
  OpenDialog();
  EXPECT_TRUE(Shown(std::string(kDialog) + "CoolDownBG"));
  // 3600 seconds less the few spent leaving, say 5, is 3595, which reads 59:55; only the minutes
  // are compared.
  const std::string left = Text(std::string(kDialog) + "CoolDownBG/CoolTimeText");
  EXPECT_EQ(left.substr(0, 3), "59:") << left;  // a few seconds went by on the way out
  EXPECT_TRUE(game_->GetComponent<UiButton>(std::string(kDialog) + "CoolDownBG/CoolButton").Pressable());
  Tap(std::string(kDialog) + "CoolDownBG/CoolButton");
  ASSERT_TRUE(game_->RunUntil([&] { return game_->engine().Scenes().IsSceneLoaded("Taisen"); }, 3));
  EXPECT_EQ(r.crystal, 15);
  EXPECT_EQ(r.taisenPlayTime, playTime);
}

TEST_F(VersusTest, PaidEntryNeedsTenCrystalsAndAFailedFetchPaysNothing) {
  Boot([](SaveData& r) {
    // One crystal below the price, so the paid button must be disabled.
    r.crystal = 9;
    r.taisenPlayTime = 2000000000;  // far in the future: cooling down
  });
  OpenDialog();
  EXPECT_TRUE(Shown(std::string(kDialog) + "CoolDownBG"));
  EXPECT_FALSE(game_->GetComponent<UiButton>(std::string(kDialog) + "CoolDownBG/CoolButton").Pressable());

  // Exactly the price, which must be enough: the tap below has to get as far as the fetch.
  SaveData::Instance().crystal = 10;
  CommonCanvas::s_CommonCanvas->dialogPanel->CloseDialogPanel();
  // Valid JSON that holds no list; the dialog must treat it as a failed fetch and leave crystals,
  // cooldown and scene alone.
  fake_->Answer(kTaisen, "null");
  OpenDialog();
  Tap(std::string(kDialog) + "CoolDownBG/CoolButton");
  game_->RunFrames(3);
  EXPECT_FALSE(Shown(std::string(kDialog) + "LoadingPanel")) << "\"Connecting…\" would show through";
  EXPECT_TRUE(Shown(std::string(kDialog) + "ErrorPanel"));
  EXPECT_EQ(SaveData::Instance().crystal, 10);
  EXPECT_EQ(SaveData::Instance().taisenPlayTime, 2000000000);
  EXPECT_FALSE(game_->engine().Scenes().IsSceneLoaded("Taisen"));

  CommonCanvas::s_CommonCanvas->dialogPanel->CloseDialogPanel();
  OpenDialog();  // reopening hides both
  EXPECT_FALSE(Shown(std::string(kDialog) + "LoadingPanel"));
  EXPECT_FALSE(Shown(std::string(kDialog) + "ErrorPanel"));
}

TEST_F(VersusTest, TheBaseShowsOpponentsFromTheChosenOffsetAndTheirProfiles) {
  Boot();
  // Has to be set before Enter, since the spots are filled on entry. It is static and outlives the
  // fixture.
  TaisenMaster::forcedFirstOpponent = 2;
  Enter(0);
  TaisenMaster* master = game_->FindObjectOfType<TaisenMaster>();
  ASSERT_NE(master, nullptr);
  // Without this an empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(master->playerList.empty());
  for (std::size_t i = 0; i < master->playerList.size(); ++i)
    EXPECT_EQ(master->playerList[i]->d.uid, "h" + std::to_string(2 + i));

  master->playerList[0]->HitPlayer();
  game_->RunFrames(1);
  EXPECT_EQ(Text("CommonCanvas/TaisenPlayerPrefab/Card/SeisekiText"), "12BATTLE 8-4");
  EXPECT_EQ(Text("CommonCanvas/TaisenPlayerPrefab/Card/NameText"), "P2");
}

TEST_F(VersusTest, AShortOpponentListLeavesSpotsEmpty) {
  Boot();
  // The offset is not wrapped round: spot 2 would need entry 5 + 2 = 7, past the last index 6, so
  // it stays in playerList but inactive.
  TaisenMaster::forcedFirstOpponent = 5;
  Enter(0, 7);  // entries 5 and 6 only
  TaisenMaster* master = game_->FindObjectOfType<TaisenMaster>();
  ASSERT_GE(master->playerList.size(), 3u);
  EXPECT_TRUE(master->playerList[0]->Object().ActiveSelf());
  EXPECT_TRUE(master->playerList[1]->Object().ActiveSelf());
  EXPECT_FALSE(master->playerList[2]->Object().ActiveSelf());
}

TEST_F(VersusTest, WinningPaysWhiteBallsCountsTheRecordAndTellsTheServer) {
  Boot();
  SaveData::Instance().getAvatarAmount = 4;
  SaveData::Instance().preStageCount = 2;
  SaveData::Instance().whiteBall = 1;
  TaisenMaster::forcedFirstOpponent = 1;
  Enter(0);
  TaisenPanel& panel = StartBattle(0);  // opponent h1: map boss 0 with 10 pieces
  ASSERT_TRUE(panel.isTaisenNow);
  // The entry is used up when the battle starts, not when its result is known.
  EXPECT_EQ(SaveData::Instance().isTaisenEndBoolInt, 1);
  const int h = static_cast<int>(CommonCanvas::s_CommonCanvas->enemyMasterTable.All()[0].TaisenBossHpRate);
  // The 10 pieces raise the health: with a rate of 2 it is 2 * (310 + 1000) + 1000 = 3620.
  EXPECT_EQ(panel.bossMaxHp, h * (10 * 31 + 1000) + 1000);
  panel.rollSource = [] { return 100.0f; };  // never critical

  Tap(std::string(kPanel) + "Boss/TapArea");  // during the intro: nothing
  EXPECT_EQ(panel.tapCount, 0);
  game_->RunSeconds(2.6);
  ASSERT_TRUE(panel.isTapEnable);
  Tap(std::string(kPanel) + "Boss/TapArea");
  EXPECT_EQ(panel.totalDamage, 28);
  // A roll of 0 is a critical hit, worth ten times the normal 28, so the total becomes 308.
  panel.rollSource = [] { return 0.0f; };
  Tap(std::string(kPanel) + "Boss/TapArea");
  EXPECT_EQ(panel.totalDamage, 28 + 280);

  // Less than one normal hit, so the next tap overshoots (10 - 28) and health must stop at 0.
  panel.bossHp = 10;
  panel.rollSource = [] { return 100.0f; };
  Tap(std::string(kPanel) + "Boss/TapArea");
  EXPECT_EQ(panel.bossHp, 0);
  EXPECT_FALSE(panel.isTapEnable);
  EXPECT_EQ(Text(std::string(kPanel) + "Result/Card/Title"), "WIN");
  EXPECT_EQ(Text(std::string(kPanel) + "Result/Card/NokoriHp"), "");
  EXPECT_EQ(Text(std::string(kPanel) + "Result/Card/Ball"), "x " + std::to_string(h));
  // The balls are paid at the winning tap, before the wait for the result card. The reward equals
  // the boss's health rate.
  EXPECT_EQ(SaveData::Instance().whiteBall, 1 + h);
  Tap(std::string(kPanel) + "Boss/TapArea");  // after the end: nothing
  // The normal, critical and final taps count; those during the intro and after the end do not.
  EXPECT_EQ(panel.tapCount, 3);

  game_->RunSeconds(1.7);
  EXPECT_TRUE(Shown(std::string(kPanel) + "Result"));
  // Index 0 counts battles, 1 wins and 2 losses, as this test and the time-up test show between
  // them.
  const auto& pvp = SaveData::Instance().pvpResultList;
  EXPECT_EQ(pvp[0], 1);
  EXPECT_EQ(pvp[1], 1);
  EXPECT_EQ(pvp[2], 0);
  EXPECT_EQ(Text(std::string(kPanel) + "Result/Card/TapCount"), "Tap Count : 3");
  // The result goes out for the opponent's handle (its record is read first).
  ASSERT_FALSE(fake_->SentTo(kMyData).empty());
  EXPECT_EQ(fake_->SentTo(kMyData).back().url, kMyData + "?uid=h1");

  Tap(std::string(kPanel) + "Result/Card/CloseButton");
  game_->RunFrames(1);
  EXPECT_FALSE(panel.isTaisenNow);
  EXPECT_FALSE(Shown("CommonCanvas/TaisenPanel"));

  // One battle per entry: the card's start button stays hidden.
  game_->FindObjectOfType<TaisenMaster>()->playerList[1]->HitBoss();
  game_->RunFrames(1);
  EXPECT_FALSE(Shown("CommonCanvas/BossStatusPrefab/Card/TaisenStartButton"));
}

TEST_F(VersusTest, TimeUpLosesWithTheRemainingHp) {
  Boot();
  // Boot starts in English, so this comes after it; 0 selects the Japanese texts expected below.
  CommonCanvas::LOCALIZE_NUMBER = 0;
  TaisenMaster::forcedFirstOpponent = 1;
  Enter(0);
  TaisenPanel& panel = StartBattle(0);
  game_->RunSeconds(2.6);
  // Nobody taps from here on, so exactly this amount must appear as the remaining health.
  panel.bossHp = 500;
  // Just over the 20 seconds of the battle; the timer must then rest at exactly 0 and not go
  // negative.
  game_->RunSeconds(20.1);
  EXPECT_FALSE(panel.isTapEnable);
  EXPECT_EQ(panel.bossTimer, 0);
  EXPECT_EQ(Text(std::string(kPanel) + "Result/Card/Title"), "敗北");
  EXPECT_EQ(Text(std::string(kPanel) + "Result/Card/NokoriHp"), "残りHP : 500");
  EXPECT_EQ(Text(std::string(kPanel) + "Result/Card/Ball"), "x 0");
  game_->RunSeconds(1.7);
  const auto& pvp = SaveData::Instance().pvpResultList;
  EXPECT_EQ(pvp[0], 1);
  EXPECT_EQ(pvp[1], 0);
  EXPECT_EQ(pvp[2], 1);
  EXPECT_EQ(Text(std::string(kPanel) + "Result/Card/TapCount"), "タップ回数 : 0回");
}

}  // namespace
}  // namespace orv
