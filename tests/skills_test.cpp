// The skills as a player meets them: the rows in the hero menu from locked to bought, using a
// skill, its active time and cooldown on the rows, the time away, the crystal shop's reset, the
// strike of skill 2 and the cooldown kept across a restart, on the headless game.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/backend/headless/harness.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_widgets.h"
#include "game/battle/main_panel.h"
#include "game/battle/skill_master.h"
#include "game/core/preference_store.h"
#include "game/core/save_data.h"
#include "game/scenes/game_scenes.h"
#include "game/ui/common_canvas.h"
#include "game/ui/footer_menus.h"
#include "game/ui/footer_panel.h"
#include "game/ui/skill_content.h"
#include "game_test_fixture.h"

namespace orv {
namespace {

constexpr const char* kBar = "CommonCanvas/Footer/FooterBar/";

class SkillsTest : public GameTest {
 protected:
  // Boots to the first map with every tutorial seen and the hero at `heroLevel`; `levels` are
  // the skill levels already bought. A second boot starts again from the record the first left.
  void Boot(int heroLevel, std::initializer_list<std::pair<int, int>> levels = {}) {
    if (!booted_) {
      SaveRecord([&](SaveData& r) {
        ReturningPlayer(r);
        r.heroLevel = heroLevel;
        for (const auto& [n, level] : levels) r.skillDataList[static_cast<std::size_t>(n)]->skillLevel = level;
      });
    } else {
      SaveData::SetStore(&store_);
    }
    booted_ = true;
    StartFromTitle();
    if (HasFatalFailure()) return;
    ReachMap(CommonCanvas::MapSceneName(SaveData::Instance().nowMapNumber), 4);
  }

  using GameTest::Tap;
  // A tap on a part of a skill row scrolls the short list to that row first, as a player would.
  void Tap(GameObject& obj) {
    for (SkillContent* row : Menu0().skillContentList)
      if (obj.IsChildOf(row->Object())) {
        Menu0().skillList->SetScrollOffset(row->Object().transform.position.y);
        game_->RunFrames(1);
      }
    const RectF r = ComputeUiFrame(obj).Rect();
    game_->Tap(r.x + r.w / 2, r.y + r.h / 2);
  }
  FooterMenu0& Menu0() { return *game_->Get(std::string(kBar) + "MenuParent/Menus/Menu0").GetComponent<FooterMenu0>(); }
  SkillContent& Row(int n) { return *Menu0().skillContentList.at(static_cast<std::size_t>(n)); }
  SkillMaster& Master() { return *CommonCanvas::s_CommonCanvas->skillMaster; }
  Skill& S(int n) { return Master().skillList.at(static_cast<std::size_t>(n)); }
  SkillData& Data(int n) { return *SaveData::Instance().skillDataList[static_cast<std::size_t>(n)]; }
  bool LastSoundIs(const std::string& ending) {
    const auto played = game_->backend().Audio().Played();
    for (auto it = played.rbegin(); it != played.rend(); ++it)
      if (it->ends_with(ending)) return true;
    return false;
  }
  void Rich() {
    SaveData::Instance().goldSet = DamageSet(10, 500);
    CommonCanvas::s_CommonCanvas->footerPanel->Koushin();
  }

  bool booted_ = false;
};

TEST_F(SkillsTest, ARowFromLockedToBoughtToUsedToCoolingDown) {
  Boot(10);
  Rich();
  OpenTab(0);
  ASSERT_EQ(Menu0().skillContentList.size(), Master().skillList.size());
  ASSERT_EQ(Master().skillList.size(), 6u);

  // Unlockable at hero level 10: offered with the NEW marks; skill 1 (level 25) is not.
  SkillContent& row = Row(0);
  EXPECT_EQ(row.levelButtonText->Text(), "Lv.10 UNLOCK");
  EXPECT_EQ(row.needGoldText->Text(), DamageCalcMaster::CalcTani(S(0).needGoldSet));
  EXPECT_EQ(row.nameText->Text(), "Fury Strike");
  EXPECT_TRUE(row.levelUpButton->Pressable());
  EXPECT_TRUE(row.newImage->ActiveSelf());
  EXPECT_TRUE(row.lockImage->ActiveSelf());
  EXPECT_TRUE(game_->Get(std::string(kBar) + "Tab0/New").ActiveSelf());
  EXPECT_FALSE(Row(1).levelUpButton->Pressable());
  EXPECT_FALSE(Row(1).newImage->ActiveSelf());
  for (SkillContent* r : Menu0().skillContentList) EXPECT_FALSE(r->useButton->Pressable()) << r->skillNum;

  // Bought through the row's own button.
  SaveData::Instance().goldSet = DamageSet(2, 1);  // 1 M, so the price shows in the change
  const DamageSet price = S(0).needGoldSet;
  const DamageSet gold = SaveData::Instance().goldSet;
  Tap(row.levelUpButton->Object());
  EXPECT_TRUE(LastSoundIs("Sound/SE/6.wav"));
  EXPECT_EQ(Data(0).skillLevel, 1);
  EXPECT_NEAR(Value(gold) - Value(SaveData::Instance().goldSet), Value(price), 1e-2);
  EXPECT_EQ(row.levelButtonText->Text(), "LEVEL UP");
  EXPECT_EQ(row.levelText->Text(), "Lv.1");
  EXPECT_EQ(row.effectText->Text(), "3");  // 2 at level 0, + 1 a level
  EXPECT_FALSE(row.lockImage->ActiveSelf());
  EXPECT_FALSE(row.newImage->ActiveSelf());
  game_->RunFrames(1);
  EXPECT_TRUE(row.useButton->Pressable());

  // Used: the active time counts down on the button, then the cooldown in mm:ss.
  Tap(row.useButton->Object());
  EXPECT_TRUE(LastSoundIs("Sound/SE/9.wav"));
  EXPECT_TRUE(S(0).isUsing);
  EXPECT_FALSE(row.useButton->Pressable());
  game_->RunSeconds(1);
  EXPECT_EQ(row.usingTimeText->Text(), "29.0s");
  game_->RunSeconds(29.2);
  EXPECT_FALSE(S(0).isUsing);
  EXPECT_EQ(row.usingTimeText->Text(), "");
  EXPECT_TRUE(row.waitingLabel->ActiveSelf());
  EXPECT_EQ(row.waitingTimeText->Text(), "04:59");
  EXPECT_FALSE(row.useButton->Pressable());

  // 200 s in the background come off the cooldown.
  HeadlessBackend& backend = game_->backend();
  backend.Push(AppEvent(InputEvent::Kind::Background));
  game_->RunFrames(1);
  backend.AdvanceClock(200);
  backend.Push(AppEvent(InputEvent::Kind::Foreground));
  game_->RunFrames(1);
  EXPECT_EQ(row.waitingTimeText->Text(), "01:39");

  // The crystal shop's reset makes it usable at once.
  SaveData::Instance().crystal = 100;
  OpenTab(5);
  GameObject& reset = game_->Get(std::string(kBar) + "MenuParent/Menus/Menu5/Menu5Content/List/Content/SkillRow/Button");
  ASSERT_TRUE(reset.GetComponent<UiButton>()->Pressable());
  Tap(reset);
  EXPECT_EQ(SaveData::Instance().crystal, 80);
  EXPECT_FALSE(S(0).isWaiting);
  EXPECT_EQ(Data(0).usedTime, 0);
  OpenTab(0);
  EXPECT_TRUE(row.useButton->Pressable());
  EXPECT_FALSE(row.waitingLabel->ActiveSelf());
}

TEST_F(SkillsTest, AtMaxLevelTheRowSaysMaxAndSellsNothing) {
  Boot(200, {{5, 1}, {4, 3}});
  Rich();
  SkillContent& max = Row(5);  // skill 5 has one level
  EXPECT_EQ(max.levelButtonText->Text(), "MAX");
  EXPECT_EQ(max.needGoldText->Text(), "");
  EXPECT_FALSE(max.levelUpButton->Pressable());
  EXPECT_EQ(Row(4).levelButtonText->Text(), "LEVEL UP");
  EXPECT_TRUE(Row(4).levelUpButton->Pressable());
  EXPECT_EQ(Row(4).levelText->Text(), "Lv.3");
  SaveData::Instance().goldSet = DamageSet(0, 1);  // gold must be strictly above the price
  CommonCanvas::s_CommonCanvas->footerPanel->Koushin();
  EXPECT_FALSE(Row(4).levelUpButton->Pressable());
}

TEST_F(SkillsTest, EffectsShowWhileActiveAndSkill2EndsWithItsStrike) {
  Boot(100, {{1, 1}, {2, 1}, {3, 1}});
  game_->RunFrames(1);
  ASSERT_TRUE(game_->RunUntil([] { return MainPanel::isTapEnable; }, 3));
  for (int n : {1, 3}) {
    Row(n).PressUseButton();
    EXPECT_TRUE(Master().ActiveEffect(n)->ActiveSelf()) << n;
  }
  Row(2).PressUseButton();
  ASSERT_TRUE(S(2).isUsing);
  Tap(game_->Get("CommonCanvas/MainPanel/Battle/TapArea"));
  EXPECT_TRUE(LastSoundIs("Sound/LongSE/2.wav"));
  EXPECT_FALSE(S(2).isUsing) << "the strike ends the skill by the next frame";
  EXPECT_TRUE(S(2).isWaiting);
  EXPECT_NEAR(S(2).waitTimer, static_cast<float>(S(2).waitTime), 0.1f);
  ASSERT_NE(Master().skill2Effect, nullptr);
  EXPECT_TRUE(Master().skill2Effect->ActiveSelf());
  game_->RunSeconds(1.0);
  EXPECT_FALSE(Master().skill2Effect->ActiveSelf()) << "the strike hides itself once played";
  EXPECT_TRUE(S(1).isUsing);
  game_->RunSeconds(30);
  for (int n : {1, 3}) EXPECT_FALSE(Master().ActiveEffect(n)->ActiveSelf()) << n;
}

TEST_F(SkillsTest, TheRowsBelowTheViewScrollIntoReach) {
  Boot(100, {{4, 1}});
  OpenTab(0);
  UiScrollView& list = *Menu0().skillList;
  EXPECT_FLOAT_EQ(list.ContentHeight(), Menu0().skillListTop + Menu0().skillRowHeight * 6);
  const RectF view = ComputeUiFrame(list.Object()).Rect();
  const float x = view.x + 120, y = view.y + view.h - 10;
  for (int drag = 0; drag < 6; ++drag) {  // the view is short: a few strokes of the thumb
    game_->Press(x, y);
    game_->RunFrames(1);
    for (int i = 1; i <= 5; ++i) {
      game_->Move(x, y - 16.0f * static_cast<float>(i));
      game_->RunFrames(1);
    }
    game_->Release(x, y - 80);
    game_->RunFrames(2);
  }
  EXPECT_FLOAT_EQ(list.ScrollOffset(), list.ContentHeight() - list.ViewHeight());
  game_->RunFrames(1);
  ASSERT_TRUE(Row(4).useButton->Pressable());
  Tap(Row(4).useButton->Object());
  EXPECT_TRUE(S(4).isUsing);
}

TEST_F(SkillsTest, ACooldownSurvivesARestart) {
  Boot(10, {{0, 1}});
  game_->RunFrames(1);
  Row(0).PressUseButton();
  game_->RunSeconds(1);
  TearDown();
  Boot(10);
  EXPECT_TRUE(S(0).isWaiting);
  EXPECT_FALSE(S(0).isUsing) << "an active skill is lost with the game";
  // Stored as the server second when the cooldown ends, after the 29 s of active time left;
  // the restart is moments later.
  EXPECT_GT(S(0).waitTimer, 319);
  EXPECT_LE(S(0).waitTimer, 350);
  OpenTab(0);
  EXPECT_TRUE(Row(0).waitingLabel->ActiveSelf());
  EXPECT_FALSE(Row(0).useButton->Pressable());
}

}  // namespace
}  // namespace orv
