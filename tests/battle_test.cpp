// The tap battle as a player meets it: the real game booted headless from an empty store to a
// field map, then driven by taps on the battle area, the header's boss buttons and the clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/backend/headless/harness.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_widgets.h"
#include "game/ads/ad_manager.h"
#include "game/battle/ability.h"
#include "game/battle/battle_effects.h"
#include "game/battle/characters.h"
#include "game/battle/damage_text_object.h"
#include "game/battle/friend_image.h"
#include "game/battle/main_panel.h"
#include "game/battle/skill_master.h"
#include "game/core/preference_store.h"
#include "game/core/save_data.h"
#include "game/online/taisen_panel.h"
#include "game/scenes/game_scenes.h"
#include "game/ui/common_canvas.h"
#include "game/ui/header.h"
#include "game/ui/notice.h"

namespace orv {
namespace {

// Plays the part of the ad service for the game under test. A case sets loaded to decide whether
// an ad can be had and reads shown to count how often the game asked for one on screen.
class FakeInterstitial : public InterstitialAds {
 public:
  bool loaded = true;
  int shown = 0;
  bool IsLoaded() const override { return loaded; }
  void Show() override { ++shown; }
};

// b / a (both big numbers), for comparing values that went through float steps.
double Value(const DamageSet& d) { return static_cast<double>(d.damage) * std::pow(1000.0, static_cast<double>(d.rate)); }
// The first argument is the reference, so the result is the second over the first: 2 at rate 1 is
// 2000 and 500 at rate 0 is 500, which gives 0.25. A reference of zero gives no usable number.
float Ratio(const DamageSet& a, const DamageSet& b) { return static_cast<float>(Value(b) / Value(a)); }

// A case calls Start, which boots the game and fills panel_, and only then uses the helpers, since
// they reach into the running game. Health, flags and rolls are then set by hand, so that each
// outcome is fixed before the tap that triggers it.
class BattleTest : public ::testing::Test {
 protected:
  // The game goes first, while the store is still attached, and the store is detached after it.
  // Cases that loop call this themselves after each round and the framework calls it once more at
  // the end, so it has to bear running twice.
  void TearDown() override {
    game_.reset();
    SaveData::SetStore(nullptr);
  }

  // A fresh game whose record was prepared by `prepare` (after the first-run set-up), on its map.
  void Start(int map = 0, int stageIndex = 0) {
    store_ = std::make_unique<MemoryPreferenceStore>();  // each case starts from an empty store
    // The store is attached before the record is first asked for, and the record is edited before
    // the boot, so the game starts from these values.
    SaveData::SetStore(store_.get());
    SaveData& record = SaveData::Instance();
    for (int& seen : record.tutorialBoolIntList) seen = 1;  // no first-start tutorial over the battle
    record.nowMapNumber = map;
    // Stage indices count from zero while the header counts from one: index 18 reads as stage 19.
    record.stageNumberList[static_cast<std::size_t>(map)] = stageIndex;
    HarnessOptions options;
    // The fake ad service is registered right after the game's own installation, so it is in place
    // before the first scene boots.
    options.install = [this](Engine& e) {
      InstallGame(e, settings_);
      e.SetService<InterstitialAds>(&ads_);
    };
    game_ = std::make_unique<GameHarness>(std::move(options));
    // Set before the boot because the cases compare English enemy names and messages.
    game_->backend().Services().language = "en-US";
    game_->Boot(kTitleScene);
    game_->RunFrames(1);
    TapObject("TitleCanvas/StartButton");
    ASSERT_TRUE(game_->RunUntil([&] { return CommonCanvas::s_CommonCanvas != nullptr; }, 2));
    ASSERT_TRUE(game_->RunUntil([&] { return game_->engine().Scenes().IsSceneLoaded(CommonCanvas::MapSceneName(map)); }, 3));
    panel_ = CommonCanvas::s_CommonCanvas->mainPanel;
    ASSERT_NE(panel_, nullptr);
    // Scripted rolls are used up from the front in the order the panel asks for them. The panel
    // exists only once the map is up, so rolls made before this point do not come from rolls_.
    panel_->rollSource = [this] {
      if (rolls_.empty()) return 100.0f;  // no rare enemy, no drop, no critical
      const float r = rolls_.front();
      rolls_.pop_front();
      return r;
    };
    // Waits for the cover to go and for taps to be on, so the first tap of a case reaches the
    // battle.
    ASSERT_TRUE(game_->RunUntil([&] { return !Cover().ActiveSelf() && MainPanel::isTapEnable; }, 3));
  }

  void TapObject(const std::string& path) {
    // Aims at the middle of the laid-out rectangle, so the tap follows the layout instead of fixed
    // coordinates.
    const RectF r = ComputeUiFrame(game_->Get(path)).Rect();
    game_->Tap(r.x + r.w / 2, r.y + r.h / 2);
  }
  // Goes through the harness's input, so the tap must find its way to the tap area. Cases that
  // need two hits within one frame call the panel's TapDamage directly instead.
  void TapEnemy() { TapObject("CommonCanvas/MainPanel/Battle/TapArea"); }
  // Leaves the enemy one hit from death, taps it, and waits for the next one to be up.
  void Defeat() {
    // Only the current health is lowered; maxD stays, so a case can still compare full health
    // before and after.
    panel_->d = DamageSet(0, 0.001f);
    TapEnemy();
    // Both conditions must hold before a case goes on; otherwise its checks could read the enemy
    // while it is still being replaced.
    ASSERT_TRUE(game_->RunUntil([&] { return MainPanel::isTapEnable && !panel_->cor; }, 2));
  }
  // An enemy of 200 hero taps at full health, so a few taps neither finish it nor vanish in rounding.
  void Tough() {
    // CalcBairitu multiplies by one plus its second argument, so 199 gives 200 hits. The hero's
    // damage is read at the moment of the call, so call this after any change that affects it.
    panel_->maxD = DamageCalcMaster::CalcBairitu(HeroDamage(), 199);
    panel_->d = panel_->maxD;
  }

  GameObject& Cover() { return game_->Get("CommonCanvas/TranditionPanel"); }
  Header& TheHeader() { return *Header::s_header; }
  std::string StageText() { return TheHeader().stageText->Text(); }
  std::string EnemyName() { return TheHeader().enemyNameText->Text(); }
  int Stage() { return SaveData::Instance().stageNumberList[static_cast<std::size_t>(SaveData::Instance().nowMapNumber)]; }
  const EnemyMaster& Row() { return *panel_->enemyMaster; }
  // Returns a reference, so cases switch a skill on by writing its fields. An index past the list
  // throws.
  Skill& SkillN(int n) { return CommonCanvas::s_CommonCanvas->skillMaster->skillList.at(static_cast<std::size_t>(n)); }
  // The lookup includes inactive objects, because a pool keeps its unused numbers as inactive
  // children; the filter then leaves those on show. The order is that of the lookup, which callers
  // rely on when they take the first or last entry.
  std::vector<DamageTextObject*> ActiveTexts(const std::string& pool) {
    std::vector<DamageTextObject*> all, active;
    game_->Get("CommonCanvas/MainPanel/Battle/" + pool).GetComponentsInChildren(all, true);
    for (DamageTextObject* t : all)
      if (t->Object().ActiveSelf()) active.push_back(t);
    return active;
  }
  // This is what a tap deals with no critical and no skill, the unit in which the cases measure
  // damage.
  DamageSet HeroDamage() { return CommonCanvas::s_CommonCanvas->characters->CalcHeroDamage(); }

  std::unique_ptr<MemoryPreferenceStore> store_;
  GameSettings settings_;
  FakeInterstitial ads_;
  // Declared after the store, settings and ads it uses, so that it is also destroyed before them.
  std::unique_ptr<GameHarness> game_;
  MainPanel* panel_ = nullptr;
  // A killing tap takes its rolls in this order: critical, equipment, then the piece for a stage
  // boss or the next enemy's kind for a stage enemy. Start does not clear the list, so a looping
  // case assigns a whole new one each round.
  std::deque<float> rolls_;
};

// ---- stages and bosses -------------------------------------------------------------------------

TEST_F(BattleTest, EnteringOnABossStageFightsTheStageBeforeItThenTheBoss) {
  // Index 19 is a boss stage. Entering there steps back to 18, so that the boss can be built from
  // a stage enemy's values.
  Start(0, 19);
  EXPECT_EQ(Stage(), 18);
  EXPECT_EQ(StageText(), "19/" + std::to_string(Row().MaxStage));
  EXPECT_EQ(EnemyName(), "");
  EXPECT_FALSE(MainPanel::isBossBattle);
  EXPECT_FALSE(TheHeader().timeBG->ActiveSelf());
  // Copied now because the defeat below replaces maxD with the boss's health.
  const DamageSet stageHp = panel_->maxD;

  Defeat();
  EXPECT_EQ(Stage(), 19);
  EXPECT_TRUE(MainPanel::isBossBattle);
  EXPECT_EQ(StageText(), "20/" + std::to_string(Row().MaxStage));
  EXPECT_EQ(EnemyName(), "Giant Slime King");
  EXPECT_TRUE(TheHeader().timeBG->ActiveSelf());
  EXPECT_TRUE(TheHeader().bossLoseButton->ActiveSelf());
  EXPECT_FALSE(TheHeader().bossBattleButton->ActiveSelf());
  // The boss stage adds no growth of its own: the boss is the stage enemy times (1 + BossRate).
  EXPECT_NEAR(Ratio(DamageCalcMaster::CalcBairitu(stageHp, Row().BossRate), panel_->maxD), 1.0f, 1e-4f);
  EXPECT_NEAR(Ratio(panel_->maxD, panel_->d), 1.0f, 1e-6f);
}

// Losing a stage boss puts the stage index back by one and sets isWaitBossBattle. While that is
// set, defeats pay gold without advancing; the challenge button clears it and brings the boss
// back.
TEST_F(BattleTest, ALostBossIsFarmedBelowUntilTheChallengeButton) {
  Start(0, 28);
  Defeat();
  ASSERT_TRUE(MainPanel::isBossBattle);
  ASSERT_EQ(Stage(), 29);
  Tough();

  // Half a second more than the boss's ten.
  game_->RunSeconds(10.5);  // the clock runs out
  ASSERT_TRUE(game_->RunUntil([&] { return MainPanel::isTapEnable; }, 1));
  EXPECT_FALSE(MainPanel::isBossBattle);
  Notice& notice = *game_->engine().FindObjectOfType<Notice>();
  EXPECT_TRUE(notice.IsShown());
  EXPECT_EQ(notice.ShownText(), "Time up! Tap \"Fight boss\" to try again");
  EXPECT_TRUE(panel_->isWaitBossBattle);
  EXPECT_EQ(Stage(), 28);
  EXPECT_EQ(StageText(), "29/50");
  EXPECT_TRUE(TheHeader().bossBattleButton->ActiveSelf());
  EXPECT_FALSE(TheHeader().bossLoseButton->ActiveSelf());
  EXPECT_FALSE(TheHeader().timeBG->ActiveSelf());

  // Farming the stage before the boss pays its gold but stays put.
  const DamageSet farmHp = panel_->maxD;
  // Several rounds are needed to show that farming neither moves the stage nor grows the enemy
  // step by step. The gold is read anew each time, so every single defeat has to pay.
  for (int i = 0; i < 3; ++i) {
    const DamageSet before = SaveData::Instance().goldSet;
    Defeat();
    EXPECT_EQ(Stage(), 28);
    EXPECT_GT(Ratio(before, SaveData::Instance().goldSet), 1.0f);
    EXPECT_NEAR(Ratio(farmHp, panel_->maxD), 1.0f, 1e-6f);
    EXPECT_TRUE(TheHeader().bossBattleButton->ActiveSelf());
  }
  // The taps above landed while the message lay over the battle; it goes away by itself.
  game_->RunSeconds(2.5);
  EXPECT_FALSE(notice.IsShown());

  TheHeader().PressBossBattleButton();
  // Taps go off within the press itself, before any frame runs, and come back when the boss is up.
  EXPECT_FALSE(MainPanel::isTapEnable);
  ASSERT_TRUE(game_->RunUntil([&] { return MainPanel::isTapEnable; }, 1));
  EXPECT_EQ(Stage(), 29);
  EXPECT_TRUE(MainPanel::isBossBattle);
  EXPECT_FALSE(panel_->isWaitBossBattle);
  EXPECT_EQ(StageText(), "30/50");
  // The clock starts again from its full ten seconds; the tolerance covers the frames run while
  // waiting.
  EXPECT_NEAR(panel_->bossTimer, 10.0f, 0.1f);
}

// The index goes 8, 9 (boss), back to 8 on the retreat, 9 again on the challenge, then 10 on the
// win. The gold of stage 8 is the reference for both outcomes.
TEST_F(BattleTest, GivingUpAndBeatingTheBossRestoreTheStageEnemy) {
  Start(0, 8);
  const DamageSet stageGold = panel_->addGold;
  Defeat();
  ASSERT_TRUE(MainPanel::isBossBattle);
  TheHeader().PressBossLoseButton();
  ASSERT_TRUE(game_->RunUntil([&] { return MainPanel::isTapEnable; }, 1));
  EXPECT_EQ(Stage(), 8);
  EXPECT_FALSE(game_->engine().FindObjectOfType<Notice>()->IsShown());  // a retreat is not a time-up
  EXPECT_NEAR(Ratio(stageGold, panel_->addGold), 1.0f, 1e-6f);  // the boss stage itself adds no growth

  TheHeader().PressBossBattleButton();
  ASSERT_TRUE(game_->RunUntil([&] { return MainPanel::isTapEnable; }, 1));
  ASSERT_TRUE(MainPanel::isBossBattle);
  const int bosses = SaveData::Instance().bossGekihaCount;
  Defeat();
  EXPECT_FALSE(MainPanel::isBossBattle);
  // A win moves on from the boss's own index, 9, not from the stage that was farmed.
  EXPECT_EQ(Stage(), 10);
  EXPECT_EQ(SaveData::Instance().bossGekihaCount, bosses + 1);
  EXPECT_FALSE(TheHeader().timeBG->ActiveSelf());
  // Past the boss the values grow from the stage enemy's, not the boss's.
  EXPECT_NEAR(Ratio(DamageCalcMaster::CalcBairitu(stageGold, Row().GoldUpRate), panel_->addGold), 1.0f, 1e-4f);
}

// The map has 50 stages with indices 0 to 49, so index 50 means that all are done. Further defeats
// must leave the index there and bring the same enemy back at full health without growth.
TEST_F(BattleTest, AClearedMapKeepsSendingTheLastStagesEnemy) {
  Start(0, 50);
  EXPECT_EQ(StageText(), "CLEAR!");
  EXPECT_EQ(EnemyName(), "");
  EXPECT_FALSE(MainPanel::isBossBattle);
  const DamageSet hp = panel_->maxD;
  for (int i = 0; i < 2; ++i) {
    Defeat();
    EXPECT_EQ(Stage(), 50);
    EXPECT_EQ(StageText(), "CLEAR!");
    EXPECT_NEAR(Ratio(hp, panel_->maxD), 1.0f, 1e-6f);
    EXPECT_NEAR(Ratio(panel_->maxD, panel_->d), 1.0f, 1e-6f);
  }
}

TEST_F(BattleTest, TheEndlessMapShowsNoTotal) {
  Start(14, 14);
  EXPECT_EQ(StageText(), "15/ ???");
  Defeat();
  EXPECT_EQ(StageText(), "16/ ???");

  // A lost boss on the endless map: the waiting label loses its blank.
  SaveData::Instance().stageNumberList[14] = 18;
  // The index was written straight into the record, so this one defeat steps from 18 to the boss
  // at 19.
  Defeat();
  ASSERT_TRUE(MainPanel::isBossBattle);
  TheHeader().PressBossLoseButton();
  ASSERT_TRUE(game_->RunUntil([&] { return MainPanel::isTapEnable; }, 1));
  EXPECT_EQ(StageText(), "19/???");
}

TEST_F(BattleTest, TheBossClockStandsStillWhileTapsAreOffOrAVersusRuns) {
  Start(0, 8);
  Defeat();
  ASSERT_TRUE(MainPanel::isBossBattle);
  Tough();
  game_->RunSeconds(1);
  // About nine seconds are left after one; the window allows for frames that passed before the
  // measured second.
  const float running = panel_->bossTimer;
  EXPECT_LT(running, 9.1f);
  EXPECT_GT(running, 8.8f);

  MainPanel::isTapEnable = false;  // as the video panel does
  game_->RunSeconds(3);
  // Exact equality is meant: the clock must not lose even one frame's time while taps are off.
  EXPECT_FLOAT_EQ(panel_->bossTimer, running);
  MainPanel::isTapEnable = true;

  // Taps are on again here, so this flag alone has to hold the clock.
  CommonCanvas::s_CommonCanvas->taisenPanel->isTaisenNow = true;
  game_->RunSeconds(3);
  EXPECT_FLOAT_EQ(panel_->bossTimer, running);
  CommonCanvas::s_CommonCanvas->taisenPanel->isTaisenNow = false;

  game_->RunSeconds(0.5);
  // The clock goes on from where it stopped. Half a second is run and a little less is asked for,
  // to allow for frame steps.
  EXPECT_LT(panel_->bossTimer, running - 0.4f);
  // The bar's width scale is the share of the ten seconds left: 8.5 seconds give 0.85.
  EXPECT_NEAR(TheHeader().timeBar->transform.scale.x, panel_->bossTimer / 10.0f, 0.01f);
}

TEST_F(BattleTest, TheBossHitPointCutStopsAtOnePercent) {
  struct Case {
    // The value written to ability 12, the share cut from the boss's health.
    float t12;
    // The share left, the larger of 1 - t12 and 0.01: a cut of 0.5 leaves 0.5, while a cut of 5
    // would leave -4 and is held at 0.01.
    float kept;
  };
  for (const Case c : {Case{0, 1}, Case{0.5f, 0.5f}, Case{0.99f, 0.01f}, Case{5, 0.01f}}) {
    SCOPED_TRACE(c.t12);
    Start(0, 8);
    const DamageSet stageHp = panel_->maxD;
    // Must be set before the defeat, because the boss gets its health when it replaces the stage
    // enemy.
    Ability::totalAbilityList[12] = c.t12;
    Defeat();
    ASSERT_TRUE(MainPanel::isBossBattle);
    EXPECT_NEAR(Ratio(DamageCalcMaster::CalcBairitu(stageHp, Row().BossRate), panel_->maxD), c.kept, 1e-4f);
    // Start runs again in the next round, so the game and its store link are taken down here.
    TearDown();
  }
}

TEST_F(BattleTest, BossPiecesDropAlwaysFirstOnMap0AndByChanceElsewhere) {
  struct Case {
    int map;
    int held;
    float roll;
    // A chance is met only by a roll strictly below it: against 10, a 9.9 drops and a 10 does not;
    // against 1, a 0.9 drops and a 1 does not. The first piece on map 0 drops even on a roll of
    // 100.
    bool drops;
  };
  // First pieces: 100 % on map 0, 10 % elsewhere; later ones T10 + 1 = 1 %.
  for (const Case c : {Case{0, 0, 100, true}, Case{1, 0, 9.9f, true}, Case{1, 0, 10, false},
                       Case{0, 1, 0.9f, true}, Case{0, 1, 1, false}}) {
    SCOPED_TRACE(testing::Message() << "map " << c.map << " held " << c.held << " roll " << c.roll);
    Start(c.map, 8);
    SaveData::Instance().bossKakeraList[static_cast<std::size_t>(c.map)]->kakera = c.held;
    Defeat();
    ASSERT_TRUE(MainPanel::isBossBattle);
    // Filled only after the boss is up, since the defeat that brings it would use these rolls up.
    rolls_ = {100, 100, c.roll};  // no critical, no equipment, then the piece roll
    Defeat();
    EXPECT_EQ(SaveData::Instance().bossKakeraList[static_cast<std::size_t>(c.map)]->kakera, c.held + (c.drops ? 1 : 0));
    EXPECT_EQ(game_->engine().FindObjectOfType<BossKakeraEffect>() != nullptr, c.drops);
    // The record is saved either way.
    const auto stored = store_->Flushed(SaveData::kSaveKey);
    ASSERT_TRUE(stored);
    // The record is fresh, so one boss win must read as exactly 1 in the stored text, whether or
    // not a piece dropped.
    EXPECT_EQ(nlohmann::json::parse(*stored)["bossGekihaCount"], 1);
    TearDown();
  }
}

TEST_F(BattleTest, EachEnemyKindPaysItsGoldAndCountsItsDefeat) {
  struct Case {
    float kindRoll;
    float t22;
    // A pointer to member lets one loop read a different counter of the record for each kind.
    int SaveData::*counter;
    float bairitu;  // reward = G × (1 + bairitu)
  };
  for (const Case c : {Case{50, 0, &SaveData::zakoGekihaCount, 0}, Case{0.5f, 0, &SaveData::rareGekihaCount, 10},
                       Case{0.05f, 0, &SaveData::superRareGekihaCount, 100},
                       Case{0.01f, 0.05f, &SaveData::ultraRareGekihaCount, 1000}}) {
    SCOPED_TRACE(c.kindRoll);
    Start(0, 3);
    Ability::totalAbilityList[22] = c.t22;
    // These rolls belong to the defeat that ends the ordinary enemy; the third fixes the kind of
    // the one that follows. Counter and gold are therefore read after it, and the second defeat is
    // the one measured.
    rolls_ = {100, 100, c.kindRoll};  // no critical, no equipment, then the next enemy's kind
    Defeat();
    const int before = SaveData::Instance().*c.counter;
    const DamageSet gold = SaveData::Instance().goldSet;
    // The gold before the kind's bonus; with a bairitu of 10 the reward is eleven times this.
    const DamageSet g = panel_->addGold;
    Defeat();
    EXPECT_EQ(SaveData::Instance().*c.counter, before + 1);
    const DamageSet expected = DamageCalcMaster::CalcPlus(gold, DamageCalcMaster::CalcBairitu(g, c.bairitu));
    EXPECT_NEAR(Ratio(expected, SaveData::Instance().goldSet), 1.0f, 1e-4f);
    // The list is used up by now, so the next kind roll is 100 and an ordinary enemy follows.
    EXPECT_EQ(MainPanel::isRareEnemyBoolInt, 0);
    TearDown();
  }
}

TEST_F(BattleTest, AnEquipmentDropGoesIntoTheStock) {
  Start(0, 3);
  const std::size_t stocked = SaveData::Instance().soubiStokList.size();
  rolls_ = {100, 0.05f};  // no critical, then the drop roll below T9 + 0.1
  Defeat();
  EXPECT_EQ(SaveData::Instance().soubiStokList.size(), stocked + 1);
  EXPECT_NE(game_->engine().FindObjectOfType<ItemGetEffect>(), nullptr);
  // The effect removes itself; the extra tenth of a second takes the clock past the end of its
  // life.
  game_->RunSeconds(ItemGetEffect::kLifeTime + 0.1);
  EXPECT_EQ(game_->engine().FindObjectOfType<ItemGetEffect>(), nullptr);
}

// ---- area bosses -------------------------------------------------------------------------------

TEST_F(BattleTest, AnAreaBossWinAdvancesTheStageAndIsRecorded) {
  Start(0, 3);
  int wonBoss = -1;
  float usedSeconds = -1;
  // Both variables start at -1, a value a win does not report, so the checks below also prove that
  // the callback ran.
  panel_->onAreaBossWin = [&](int boss, float seconds) {
    wonBoss = boss;
    usedSeconds = seconds;
  };
  const DamageSet stageHp = panel_->maxD;
  panel_->CreateAreaBoss(1);
  EXPECT_TRUE(MainPanel::isAreaBossBattle);
  EXPECT_FALSE(MainPanel::isTapEnable);
  EXPECT_EQ(StageText(), "AREA BOSS");
  EXPECT_EQ(EnemyName(), "Toadstool Queen");
  EXPECT_NE(game_->Find("CommonCanvas/DangerPanel"), nullptr);
  // The warning plays before the fight: no clock, no taps.
  game_->RunSeconds(1.0);
  EXPECT_FALSE(MainPanel::isTapEnable);
  // The clock stands at its full value through the warning, so the warning takes nothing from the
  // player's time.
  EXPECT_FLOAT_EQ(panel_->bossTimer, panel_->maxBossTime);
  ASSERT_TRUE(game_->RunUntil([&] { return MainPanel::isTapEnable; }, 1));
  EXPECT_FLOAT_EQ(panel_->maxBossTime, 30.0f);
  game_->RunSeconds(2);
  EXPECT_EQ(game_->Find("CommonCanvas/DangerPanel"), nullptr) << "the warning closes itself";

  Defeat();
  EXPECT_FALSE(MainPanel::isAreaBossBattle);
  EXPECT_EQ(Stage(), 4);
  EXPECT_EQ(wonBoss, 1);
  // Only the two seconds run after taps came on count as used, not the warning before them.
  EXPECT_NEAR(usedSeconds, 2.0f, 0.2f);
  EXPECT_EQ(SaveData::Instance().areaBossGekihaCount, 1);
  EXPECT_EQ(SaveData::Instance().bossWinList[1], 1);
  EXPECT_FALSE(TheHeader().timeBG->ActiveSelf());
  // Back to the stage enemy, one stage further.
  EXPECT_NEAR(Ratio(DamageCalcMaster::CalcBairitu(stageHp, Row().HpUpRate), panel_->maxD), 1.0f, 1e-4f);
}

TEST_F(BattleTest, AnAreaBossLossShowsAnInterstitialAndKeepsTheStage) {
  Start(0, 3);
  panel_->CreateAreaBoss(1);
  ASSERT_TRUE(game_->RunUntil([&] { return MainPanel::isTapEnable; }, 2));
  Tough();
  // One second more than the area boss's thirty.
  game_->RunSeconds(31);
  EXPECT_FALSE(MainPanel::isAreaBossBattle);
  EXPECT_EQ(Stage(), 3);
  // Unlike a lost stage boss, a lost area boss leaves nothing to retry and the stage is not held
  // back.
  EXPECT_FALSE(panel_->isWaitBossBattle);
  // Every loss is counted, even when no ad can be shown, so this and the number of ads shown part
  // ways below.
  EXPECT_EQ(SaveData::Instance().koukokuAmount, 1);
  EXPECT_EQ(ads_.shown, 1);

  ads_.loaded = false;  // nothing loaded: nothing shown, still counted
  panel_->CreateAreaBoss(1);
  ASSERT_TRUE(game_->RunUntil([&] { return MainPanel::isTapEnable; }, 2));
  // Giving up counts as a loss just like running out of time, and it is handled within the press:
  // no frame runs before the checks.
  TheHeader().PressBossLoseButton();
  EXPECT_EQ(SaveData::Instance().koukokuAmount, 2);
  EXPECT_EQ(ads_.shown, 1);
}

TEST_F(BattleTest, LeavingTheMapEndsAnAreaBossFight) {
  Start(0, 3);
  panel_->CreateAreaBoss(1);
  ASSERT_TRUE(game_->RunUntil([&] { return MainPanel::isTapEnable; }, 2));
  // Init has to drop the running area boss, its flag and its clock. The defeat afterwards must
  // count as an ordinary enemy's, not as the boss's.
  panel_->Init();  // the next field map's controller restarts the panel
  ASSERT_TRUE(game_->RunUntil([&] { return MainPanel::isTapEnable; }, 1));
  EXPECT_FALSE(MainPanel::isAreaBossBattle);
  EXPECT_FALSE(TheHeader().timeBG->ActiveSelf());
  Defeat();
  EXPECT_EQ(SaveData::Instance().areaBossGekihaCount, 0);
  EXPECT_EQ(SaveData::Instance().zakoGekihaCount, 1);
}

TEST_F(BattleTest, AnAbsorbingAreaBossHealsUpToFullUnlessSkill5) {
  Start(0, 3);
  panel_->CreateAreaBoss(0);  // absorbs element 5, the hero's
  ASSERT_TRUE(game_->RunUntil([&] { return MainPanel::isTapEnable; }, 2));
  const DamageSet full = panel_->maxD;
  // Health is set half a hit below full, so a heal of one whole hit would overshoot by half a hit
  // and has to be cut off at maxD.
  panel_->d = DamageCalcMaster::CalcMainasu(full, DamageCalcMaster::CalcBairitu(HeroDamage(), -0.5f));
  TapEnemy();
  game_->RunFrames(1);
  EXPECT_FALSE(DamageCalcMaster::CalcBool(panel_->maxD, panel_->d)) << "healed past full";
  EXPECT_NEAR(Ratio(full, panel_->d), 1.0f, 1e-6f);
  const auto healTexts = ActiveTexts("DamageTextPool");
  ASSERT_FALSE(healTexts.empty());
  EXPECT_EQ(healTexts.back()->damageText->Outline(), panel_->heelColor);

  // Flag and timer are set together; thirty seconds keep the skill on through the tap and the
  // frame after it.
  SkillN(5).isUsing = true;
  SkillN(5).usingTimer = 30;
  TapEnemy();
  game_->RunFrames(1);
  // With the skill on, the same tap that healed now takes health away.
  EXPECT_LT(Ratio(full, panel_->d), 1.0f);
}

// ---- taps --------------------------------------------------------------------------------------

TEST_F(BattleTest, The201stTapFindsFiveCrystals) {
  Start(0, 0);
  SaveData& record = SaveData::Instance();
  // A fresh record asks for 200 taps, and the find comes on the tap that goes beyond that number,
  // the 201st.
  ASSERT_EQ(record.crystalGetCount, 200);
  const int crystals = record.crystal;
  for (int i = 0; i < 200; ++i) {
    // Health is refilled before each tap so that no enemy falls and every tap is handled alike.
    Tough();
    TapEnemy();
  }
  EXPECT_EQ(record.crystal, crystals);
  EXPECT_EQ(record.tapCount, 200);
  Tough();
  TapEnemy();
  EXPECT_EQ(record.crystal, crystals + 5);
  // Only the count towards the next find starts over; the lifetime total goes on. The new goal
  // lies from 300 up to, but not including, 2000.
  EXPECT_EQ(record.tapCount, 0);
  EXPECT_EQ(record.totalTapCount, 201);
  EXPECT_GE(record.crystalGetCount, 300);
  EXPECT_LT(record.crystalGetCount, 2000);
  EXPECT_NE(game_->engine().FindObjectOfType<ItemGetEffect>(), nullptr);
}

TEST_F(BattleTest, ATapWhileTheEnemyIsReplacedCountsButDealsNothing) {
  Start(0, 3);
  SkillN(1).isUsing = true;
  SkillN(1).usingTimer = 30;
  Tough();
  // Puts the panel in the state it has between two enemies, without waiting for a real
  // replacement.
  MainPanel::isTapEnable = false;
  const DamageSet hp = panel_->d;
  const DamageSet gold = SaveData::Instance().goldSet;
  const int taps = SaveData::Instance().totalTapCount;
  TapEnemy();
  EXPECT_EQ(SaveData::Instance().totalTapCount, taps + 1);
  EXPECT_NEAR(Ratio(hp, panel_->d), 1.0f, 1e-6f);
  EXPECT_GT(Ratio(gold, SaveData::Instance().goldSet), 1.0f) << "skill 1 pays even now";
  // The tap's sound must be the last one played, so a tap without damage is still heard.
  EXPECT_TRUE(game_->backend().Audio().Played().back().ends_with("Sound/SE/2.wav"));
}

TEST_F(BattleTest, ACriticalTapDealsElevenTimes) {
  struct Case {
    float roll;
    float t8;
    // Expected damage in plain hits. With t8 at 0 a roll of 0.1 still hits and 0.11 misses; with
    // t8 at 4.9 the limit is 5, so 4.99 hits.
    float times;
  };
  // The chance is T8 + 0.1, hit when the roll is at or below it.
  for (const Case c : {Case{0.1f, 0, 11}, Case{0.11f, 0, 1}, Case{4.99f, 4.9f, 11}, Case{100, 0, 1}}) {
    SCOPED_TRACE(c.roll);
    Start(0, 3);
    Ability::totalAbilityList[8] = c.t8;
    // Eleven hits fit well within 200, so the damage can be read from the health left.
    Tough();
    const DamageSet hp = panel_->d;
    const DamageSet hero = HeroDamage();
    rolls_ = {c.roll};
    TapEnemy();
    const DamageSet dealt = DamageCalcMaster::CalcMainasu(hp, panel_->d);
    // The tolerance grows with the multiplier: 0.001 for a plain hit, 0.011 for a critical.
    EXPECT_NEAR(Ratio(hero, dealt), c.times, 1e-3f * c.times);
    // A hit shows its number from one pool or the other, never from both.
    EXPECT_EQ(ActiveTexts("CriticalDamageTextPool").size(), c.times > 1 ? 1u : 0u);
    EXPECT_EQ(ActiveTexts("DamageTextPool").size(), c.times > 1 ? 0u : 1u);
    TearDown();
  }
}

TEST_F(BattleTest, Skill2StrikesOneTapAndEnds) {
  Start(0, 3);
  Skill& s2 = SkillN(2);
  s2.isUsing = true;
  s2.usingTimer = 30;
  // Power adds to the plain hit: 1 + 4 makes the boosted tap five times as strong.
  s2.skillPower = 4;
  Tough();
  const DamageSet hero = HeroDamage();
  DamageSet hp = panel_->d;
  // Two taps in one frame: only the first is boosted.
  panel_->TapDamage();
  EXPECT_NEAR(Ratio(hero, DamageCalcMaster::CalcMainasu(hp, panel_->d)), 5.0f, 5e-3f);
  // The strike empties the timer at once, which must be enough to keep the second tap plain;
  // isUsing is expected to be false only once a frame has run.
  EXPECT_EQ(s2.usingTimer, 0.0f);
  hp = panel_->d;
  panel_->TapDamage();
  EXPECT_NEAR(Ratio(hero, DamageCalcMaster::CalcMainasu(hp, panel_->d)), 1.0f, 1e-3f);
  game_->RunFrames(1);
  EXPECT_FALSE(s2.isUsing);
}

TEST_F(BattleTest, FloatingNumbersSitByTheirPoolsAndGoBack) {
  Start(0, 3);
  Tough();
  panel_->TapDamage();
  const auto texts = ActiveTexts("DamageTextPool");
  ASSERT_EQ(texts.size(), 1u);
  // The position is relative to the pool, so zero means exactly at it.
  EXPECT_EQ(texts[0]->Object().transform.position, (Vec2{0, 0}));
  EXPECT_EQ(texts[0]->damageText->Outline(), panel_->damageColor);
  char buf[DamageCalcMaster::kTaniMaxLength];
  // The formatter fills the buffer and its result is used as the text's length.
  EXPECT_EQ(texts[0]->damageText->Text(), std::string(buf, DamageCalcMaster::CalcTaniTo(HeroDamage(), buf)));
  game_->RunSeconds(1.5);
  EXPECT_TRUE(ActiveTexts("DamageTextPool").empty());

  // Sparks scatter within their box below the pool.
  for (int i = 0; i < 30; ++i) TapEnemy();
  std::vector<GameObject*> sparks;
  for (GameObject* s : game_->Get("CommonCanvas/MainPanel/Battle/TapEffectPool").Children()) sparks.push_back(s);
  ASSERT_FALSE(sparks.empty());
  for (GameObject* s : sparks) {
    // The box is 340 wide, centred on the pool, and reaches from its level to 160 below; y grows
    // downwards.
    EXPECT_LE(std::abs(s->transform.position.x), 170.0f);
    EXPECT_GE(s->transform.position.y, 0.0f);
    EXPECT_LE(s->transform.position.y, 160.0f);
  }
}

// ---- allies ------------------------------------------------------------------------------------

// The backend readies drawing at the sizes the battle's floating numbers show at before the first
// shows: a number at a size nobody prepared costs its first showing fonts and glyph checks.
TEST_F(BattleTest, FloatingNumbersShowAtSizesPreparedWhenTheBattleWasBuilt) {
  Start(0, 3);
  SaveData::Instance().friendDataList[0]->friendLevel = 1;
  panel_->SetFriendImage(0);
  // A copy, taken before any number has shown, so sizes prepared later cannot make the checks
  // pass.
  const auto prepared = game_->backend().Text().prepared;
  auto expectPrepared = [&](const std::string& pool) {
    SCOPED_TRACE(pool);
    const auto texts = ActiveTexts(pool);
    ASSERT_FALSE(texts.empty());
    const UiText& label = *texts[0]->damageText;
    // The size on screen is the font size times the object's scale, so an ally's number at scale
    // 0.6 needs its own prepared size.
    const float shown = label.FontSize() * texts[0]->Object().transform.scale.x;
    const bool outlined = label.Outline().a != 0;
    EXPECT_TRUE(std::any_of(prepared.begin(), prepared.end(), [&](const SimpleTextMeasurer::Prepared& p) {
      return std::abs(p.fontSize - shown) < 1e-3f && p.outlined == outlined;
    })) << "shown at " << shown;
  };
  Tough();
  // Only one roll is scripted, so the first tap is critical and the second, at 100, is plain; each
  // fills a different pool.
  rolls_ = {0.1f};  // a critical hit
  TapEnemy();
  expectPrepared("CriticalDamageTextPool");
  TapEnemy();
  expectPrepared("DamageTextPool");
  // Speed is the ally's time between hits in seconds, so at least one hit has landed by then.
  game_->RunSeconds(CommonCanvas::s_CommonCanvas->friendMasterTable.All()[0].Speed + 0.1);
  expectPrepared("FriendDamageTextPool");
  Defeat();
  expectPrepared("GoldTextPool");
}

TEST_F(BattleTest, AnAllyHitsOnItsOwnAndShowsItsDamage) {
  Start(0, 3);
  SaveData::Instance().friendDataList[0]->friendLevel = 1;
  panel_->SetFriendImage(0);
  Tough();
  const DamageSet hp = panel_->d;
  const float speed = CommonCanvas::s_CommonCanvas->friendMasterTable.All()[0].Speed;
  game_->RunSeconds(speed + 0.1);
  EXPECT_LT(Ratio(hp, panel_->d), 1.0f);
  const auto texts = ActiveTexts("FriendDamageTextPool");
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0]->Object().transform.scale, (Vec2{0.6f, 0.6f}));
  EXPECT_EQ(texts[0]->damageText->Outline(), panel_->damageColor);
  EXPECT_LE(std::abs(texts[0]->Object().transform.position.x), 220.0f);

  // Against an area boss that absorbs its element, the hit heals: blue on the number and the portrait.
  const auto& rows = CommonCanvas::s_CommonCanvas->friendMasterTable.All();
  panel_->CreateAreaBoss(1);
  ASSERT_TRUE(game_->RunUntil([&] { return MainPanel::isTapEnable; }, 2));
  // All absorbed elements are cleared first, leaving the ally's own as the only reason for a heal.
  panel_->areaBossZokuseiList = {};
  panel_->areaBossZokuseiList[static_cast<std::size_t>(rows[0].ZokuseiNumber)] = 1;
  const DamageSet allyHit = CommonCanvas::s_CommonCanvas->characters->CalcFriendDamage(0);
  // Full health is 100 ally hits and current health 50, so a heal of one hit gives 51/50 and stays
  // clear of the cap.
  panel_->maxD = DamageCalcMaster::CalcBairitu(allyHit, 99);
  panel_->d = DamageCalcMaster::CalcBairitu(allyHit, 49);
  const DamageSet hurt = panel_->d;
  panel_->FriendDamage(0);
  EXPECT_NEAR(Ratio(hurt, panel_->d), 51.0f / 50.0f, 1e-4f);
  EXPECT_EQ(ActiveTexts("FriendDamageTextPool").back()->damageText->Outline(), panel_->heelColor);
  EXPECT_EQ(panel_->friendImageObjectList[0]->damageText->Outline(), panel_->heelColor);

  // No hit counts while taps are off.
  MainPanel::isTapEnable = false;
  const DamageSet held = panel_->d;
  panel_->FriendDamage(0);
  EXPECT_NEAR(Ratio(held, panel_->d), 1.0f, 1e-6f);
}

}  // namespace
}  // namespace orv
