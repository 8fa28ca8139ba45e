// Reincarnation as a player meets it on the headless game: the hero menu's row, the dialog, the
// press that ends the run and the way back to the first map behind the effect.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "engine/backend/headless/harness.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_widgets.h"
#include "game/battle/ability.h"
#include "game/battle/characters.h"
#include "game/battle/friend_image.h"
#include "game/battle/main_panel.h"
#include "game/battle/skill_master.h"
#include "game/collections/tensei_panel.h"
#include "game/collections/tensei_rules.h"
#include "game/core/preference_store.h"
#include "game/core/save_data.h"
#include "game/field/game_master.h"
#include "game/scenes/game_scenes.h"
#include "game/ui/common_canvas.h"
#include "game/ui/dialog_panel.h"
#include "game/ui/footer_panel.h"
#include "game/ui/header.h"
#include "game/ui/sound_manager.h"
#include "game_test_fixture.h"
#if __has_include("game/online/taisen_master.h")
#include "game/online/taisen_master.h"
#define TENSEI_TEST_HAS_TAISEN 1
#endif

namespace orv {
namespace {

constexpr const char* kPanel = "CommonCanvas/DialogPanel/TenseiPanel/";
constexpr const char* kRowButton = "CommonCanvas/Footer/FooterBar/MenuParent/Menus/Menu0/Menu0Content/SkillList/Content/TenseiContent/TenseiButton";
constexpr const char* kEffect = "CommonCanvas/TenseiEffect";

class TenseiTest : public GameTest {
 protected:
  // Boots a returning player (every tutorial seen) in English; `prepare` edits the stored record.
  void Boot(const Prepare& prepare = {}) { GameTest::Boot(prepare, "en-US", 4); }

  TenseiPanel& Panel() { return *game_->Get(kPanel).GetComponent<TenseiPanel>(); }
  void OpenHeroMenu() {
    Tap("CommonCanvas/Footer/FooterBar/Tab0/Button");
    game_->RunSeconds(0.3);
  }
  // Through the interface: the row's button, then the dialog's once its lock has run out.
  void OpenDialog() {
    OpenHeroMenu();
    Tap(kRowButton);
    game_->RunSeconds(0.5);
  }

  // The record as the store last flushed it.
  SaveData Flushed() {
    SaveData r;
    std::string why;
    const auto text = store_.Flushed(SaveData::kSaveKey);
    EXPECT_TRUE(text && r.FromJson(*text, why)) << why;
    return r;
  }

  // A run deep in with collections, on map 2, the gate boss beaten.
  static void LateRun(SaveData& r) {
    r.nowMapNumber = 2;
    r.heroLevel = 250;
    r.goldSet = DamageSet(4, 120);
    r.preStageStone = 7;
    r.stone = 2;
    r.totalDragonStone = 30;
    r.crystal = 55;
    r.friendDataList[0] = FriendData{40, 0, 3};
    r.friendDataList[1] = FriendData{12, 1, 0};
    r.skillDataList[0] = SkillData{4, 0};
    r.soubiDataList[5] = SoubiData{2, 3};
    r.stageNumberList[0] = 50;
    r.stageNumberList[1] = 50;
    r.stageNumberList[2] = 23;
    r.bossWinList[0] = 1;
    r.bossWinList[3] = 1;
    r.dropSoubiList[0] = 1;
  }
};

TEST_F(TenseiTest, RowOpensTheDialogOnlyOnceTheGateBossIsBeaten) {
  for (const bool beaten : {false, true}) {
    SCOPED_TRACE(beaten ? "beaten" : "not beaten");
    Boot([beaten](SaveData& r) {
      r.bossWinList[3] = beaten ? 1 : 0;
      r.bossWinList[2] = 1;  // another boss never opens it
      r.preStageStone = 7;
    });
    OpenHeroMenu();
    EXPECT_EQ(Button(kRowButton).Pressable(), beaten);
    Tap(kRowButton);
    game_->RunSeconds(0.5);
    EXPECT_EQ(Canvas().dialogPanel->IsOpen(), beaten);
    if (beaten) {
      EXPECT_TRUE(game_->Get(kPanel).ActiveInHierarchy());
      EXPECT_EQ(Text(std::string(kPanel) + "Rewards/StoneRow/StoneAmountText").Text(), "x 7");
      EXPECT_EQ(Text(std::string(kPanel) + "Rewards/GoldRow/GoldAmountText").Text(), "x 0");
      EXPECT_EQ(Text(std::string(kPanel) + "TenseiButton/Label").Text(), "Reincarnate");
      EXPECT_TRUE(Button(std::string(kPanel) + "TenseiButton").Pressable());
      // The close button leaves the run as it was.
      Tap(std::string(kPanel) + "Close");
      game_->RunFrames(2);
      EXPECT_FALSE(Canvas().dialogPanel->IsOpen());
      EXPECT_EQ(SaveData::Instance().preStageCount, 0);
    }
    TearDown();
  }
}

TEST_F(TenseiTest, PressEndsTheRunAndReturnsToTheFirstMap) {
  Boot(LateRun);
  ASSERT_TRUE(game_->engine().Scenes().IsSceneLoaded("Map2"));
  GameMaster::s_StartPointNumber = 2;
#ifdef TENSEI_TEST_HAS_TAISEN
  TaisenMaster::s_StartPointNumber = 3;
#endif
  OpenDialog();
  // Bonus total 25 as it stands at the press sets the start gold.
  Ability::totalAbilityList[25] = 2.5f;
  const int flushes = store_.flushCount();
  const DamageSet heroBefore = Canvas().characters->heroDamageSet;
  game_->backend().Audio().ClearEvents();
  Tap(std::string(kPanel) + "TenseiButton");
  game_->RunFrames(1);

  // Saved once, with the new run.
  EXPECT_EQ(store_.flushCount(), flushes + 1);
  const SaveData saved = Flushed();
  EXPECT_EQ(saved.preStageCount, 1);
  EXPECT_EQ(saved.stone, 9);
  EXPECT_EQ(saved.totalDragonStone, 37);
  EXPECT_EQ(saved.preStageStone, 0);
  EXPECT_EQ(saved.stageNumberList[14], 5);
  EXPECT_EQ(saved.heroLevel, 1);
  EXPECT_EQ(saved.nowMapNumber, 0);
  EXPECT_EQ(saved.crystal, 55);
  EXPECT_EQ(saved.friendDataList[0], (FriendData{0, 0, 3}));
  EXPECT_EQ(saved.soubiDataList[5], (SoubiData{2, 3}));
  EXPECT_EQ(saved.dropSoubiList[0], 0);
  const DamageSet start = tensei_rules::StartGold(2.5f);  // 100 × 101 × 101
  EXPECT_EQ(saved.goldSet.rate, start.rate);
  EXPECT_EQ(saved.goldSet.damage, start.damage);

  // The effect covers the screen, the old run's music stops, the menu and the dialog close.
  EXPECT_TRUE(game_->Get(kEffect).ActiveSelf());
  EXPECT_FALSE(MainPanel::isTapEnable);
  const auto played = game_->backend().Audio().Played();
  EXPECT_TRUE(std::any_of(played.begin(), played.end(), [](const std::string& p) { return p.ends_with("Sound/LongSE/5.wav"); }));
  EXPECT_FALSE(SoundManager::Instance().BGMsource->isPlaying());
  EXPECT_FALSE(Canvas().dialogPanel->IsOpen());
  EXPECT_FALSE(Button(std::string(kPanel) + "TenseiButton").Pressable());
  EXPECT_EQ(FooterPanel::nowOpenMenuNumber, -1);
  EXPECT_EQ(Header::s_header->goldText->Text(), DamageCalcMaster::CalcTani(start));
  EXPECT_EQ(GameMaster::s_StartPointNumber, 0);
#ifdef TENSEI_TEST_HAS_TAISEN
  EXPECT_EQ(TaisenMaster::s_StartPointNumber, 0);
#endif
  // The fighters are the new run's: the level-1 hero hits far softer.
  const DamageSet now = Canvas().characters->heroDamageSet;
  EXPECT_TRUE(now.rate < heroBefore.rate || (now.rate == heroBefore.rate && now.damage < heroBefore.damage));
  EXPECT_FALSE(Button(kRowButton).Pressable());

  // After 1 s the first map loads; after 2.5 s the effect is gone and the battle runs again.
  game_->RunSeconds(0.8);
  EXPECT_TRUE(game_->engine().Scenes().IsSceneLoaded("Map2"));
  game_->RunSeconds(0.4);
  EXPECT_TRUE(game_->engine().Scenes().IsSceneLoaded("Map0"));
  EXPECT_TRUE(SoundManager::Instance().BGMsource->isPlaying());
  EXPECT_TRUE(game_->Get(kEffect).ActiveSelf());
  EXPECT_FALSE(Header::s_header->taisenButton->Pressable());  // versus is still locked
  game_->RunSeconds(1.4);
  EXPECT_FALSE(game_->Get(kEffect).ActiveSelf());
  EXPECT_TRUE(MainPanel::isTapEnable);
  EXPECT_EQ(Canvas().mainPanel->StageIndex(), 0);
  EXPECT_FALSE(Canvas().mainPanel->friendImageObjectList.at(0)->Object().ActiveSelf());
}

TEST_F(TenseiTest, PressStopsTheOldBattleAndSkills) {
  Boot(LateRun);
  MainPanel& battle = *Canvas().mainPanel;
  SkillMaster& skills = *Canvas().skillMaster;
  Canvas().dialogPanel->OpenTenseiPael();
  game_->RunSeconds(0.5);
  // A stage enemy on its way in (taps due back in a moment), one skill active, one cooling down.
  battle.Init();
  ASSERT_TRUE(battle.TapEnablePending());
  skills.skillList[0].isUsing = true;
  skills.skillList[0].usingTimer = 20;
  skills.skillList[1].isWaiting = true;
  skills.skillList[1].waitTimer = 500;
  Panel().PressTenseiButton();
  const int taps = SaveData::Instance().tapCount;

  game_->RunSeconds(0.5);
  EXPECT_FALSE(MainPanel::isTapEnable);
  // The effect takes the taps meant for the old enemy.
  const RectF area = ComputeUiFrame(game_->Get("CommonCanvas/MainPanel")).Rect();
  game_->Tap(area.x + area.w / 2, area.y + area.h / 2);
  game_->RunFrames(2);
  EXPECT_EQ(SaveData::Instance().tapCount, taps);
  for (const Skill& s : skills.skillList) {
    EXPECT_FALSE(s.isUsing) << s.skillNum;
    EXPECT_FALSE(s.isWaiting) << s.skillNum;
  }
}

TEST_F(TenseiTest, EndlessMapStartsFurtherInEachRun) {
  Boot([](SaveData& r) {
    LateRun(r);
    r.preStageCount = 9;
    r.stageNumberList[14] = 120;
    r.mugenStageMax = 70;
  });
  Canvas().dialogPanel->OpenTenseiPael();
  game_->RunSeconds(0.5);
  Panel().PressTenseiButton();
  const SaveData& record = SaveData::Instance();
  EXPECT_EQ(record.preStageCount, 10);
  EXPECT_EQ(record.mugenStageMax, 120);
  EXPECT_EQ(record.stageNumberList[14], 50);
}

}  // namespace
}  // namespace orv
