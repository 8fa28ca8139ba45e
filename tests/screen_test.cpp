// The screen as a player holds it: the fight stays in view and in reach with any menu open, and
// the skills are at hand on the battle panel.
#include <set>
#include <string>

#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_scroll_view.h"
#include "game/battle/main_panel.h"
#include "game/field/field_objects.h"
#include "game/field/touch_point.h"
#include "game/battle/hero.h"
#include "game/battle/skill_master.h"
#include "game/ui/footer_menus.h"
#include "game/collections/boss_panel.h"
#include "game/ui/header.h"
#include "game/ui/notice.h"
#include "game/ui/skill_content.h"
#include "tests/game_test_fixture.h"

namespace orv {
namespace {

constexpr const char* kBar = "CommonCanvas/Footer/FooterBar/";
constexpr const char* kHud = "CommonCanvas/Header/HeaderUI/";
constexpr const char* kEnemy = "CommonCanvas/MainPanel/Battle/EnemyParent/Enemy";

bool Overlap(const RectF& a, const RectF& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

class ScreenTest : public GameTest {
 protected:
  RectF Frame(const std::string& path) { return ComputeUiFrame(game_->Get(path)).Rect(); }
  // What a press at the centre of `path` would reach.
  Component* HandlerAtCentre(const std::string& path) {
    const RectF r = Frame(path);
    return game_->engine().Service<UiSystem>()->HandlerAt({r.x + r.w / 2, r.y + r.h / 2});
  }
  FooterMenu0& Menu0() { return *game_->Get(std::string(kBar) + "MenuParent/Menus/Menu0").GetComponent<FooterMenu0>(); }
  Skill& S(int n) { return Canvas().skillMaster->skillList.at(static_cast<std::size_t>(n)); }
  Notice& TheNotice() { return *game_->engine().FindObjectOfType<Notice>(); }
  // The notice on screen after one more frame, or "" when none is.
  std::string NoticeText() {
    game_->RunFrames(1);
    return TheNotice().IsShown() ? TheNotice().ShownText() : std::string();
  }
};

TEST_F(ScreenTest, WithEachMenuOpenTheBossFightStaysInViewAndTakesTaps) {
  Boot([](SaveData& r) { r.stageNumberList[0] = 9; });  // the stage before the map's boss
  MainPanel& battle = *Canvas().mainPanel;
  ASSERT_TRUE(game_->RunUntil([] { return MainPanel::isTapEnable; }, 2));
  battle.d = DamageSet(0, 1);
  Tap(kEnemy);
  ASSERT_TRUE(game_->RunUntil([] { return MainPanel::isBossBattle && MainPanel::isTapEnable; }, 3));
  battle.d = DamageSet(9, 1);  // the boss outlives the taps below

  for (int tab = 0; tab < 6; ++tab) {
    SCOPED_TRACE("menu " + std::to_string(tab));
    OpenTab(tab);
    ASSERT_EQ(FooterPanel::nowOpenMenuNumber, tab);
    const RectF menu = Frame(std::string(kBar) + "MenuParent");
    for (const char* part : {"HpFrame", "TimeBG", "BossLoseButton", "EnemyNameText"})
      EXPECT_FALSE(Overlap(menu, Frame(std::string(kHud) + part))) << part;
    EXPECT_FALSE(Overlap(menu, Frame(kEnemy)));
    EXPECT_EQ(HandlerAtCentre(std::string(kHud) + "BossLoseButton"),
              game_->Get(std::string(kHud) + "BossLoseButton").GetComponent<UiButton>());

    const int taps = SaveData::Instance().tapCount;
    Tap(kEnemy);
    game_->RunFrames(1);
    EXPECT_EQ(SaveData::Instance().tapCount, taps + 1);
  }

  // Retreat answers with the shop open too.
  Tap(std::string(kHud) + "BossLoseButton");
  game_->RunFrames(1);
  EXPECT_FALSE(MainPanel::isBossBattle);
  EXPECT_EQ(FooterPanel::nowOpenMenuNumber, 5);
}

TEST_F(ScreenTest, TheBattlePanelsSkillButtonCastsAndShowsTheClock) {
  Boot([](SaveData& r) {
    r.heroLevel = 10;
    r.goldSet = DamageSet(2, 1);
  });
  FooterMenu0& menu = Menu0();
  ASSERT_EQ(menu.skillButtonList.size(), Canvas().skillMaster->skillList.size());
  SkillButton& button = *menu.skillButtonList[0];
  const std::string path = "CommonCanvas/MainPanel/Battle/SkillBar/SkillButton0";
  EXPECT_EQ(button.markText->Text(), "Fury");
  EXPECT_EQ(button.stateText->Text(), "Lv.10");
  EXPECT_FALSE(button.button->Pressable());

  // Learned through the hero menu's row, then cast from the battle panel with the menu closed.
  OpenTab(0);
  SkillContent& row = *menu.skillContentList[0];
  menu.skillList->SetScrollOffset(row.Object().transform.position.y);
  game_->RunFrames(1);
  const RectF r = ComputeUiFrame(row.levelUpButton->Object()).Rect();
  game_->Tap(r.x + r.w / 2, r.y + r.h / 2);
  game_->RunFrames(1);
  ASSERT_EQ(SaveData::Instance().skillDataList[0]->skillLevel, 1);
  EXPECT_EQ(button.stateText->Text(), "USE");
  EXPECT_TRUE(button.button->Pressable());
  Footer().PressParentCloseButton();
  game_->RunSeconds(0.4);

  Tap(path);
  EXPECT_TRUE(S(0).isUsing);
  EXPECT_TRUE(Canvas().skillMaster->ActiveEffect(0) == nullptr ||
              Canvas().skillMaster->ActiveEffect(0)->ActiveSelf());
  game_->RunSeconds(1);
  EXPECT_EQ(button.stateText->Text(), "29.0s");
  EXPECT_FALSE(button.button->Pressable());
  game_->RunSeconds(29.2);
  EXPECT_EQ(button.stateText->Text(), "04:59");
  EXPECT_FALSE(button.button->Pressable());

  // The hero menu's row shows the same wait, and the bar stays in reach with the menu open.
  OpenTab(0);
  game_->RunFrames(1);
  EXPECT_FALSE(row.useButton->Pressable());
  EXPECT_EQ(row.waitingTimeText->Text(), "04:59");
  EXPECT_EQ(HandlerAtCentre(path), button.button);
}

TEST_F(ScreenTest, NoticesSayWhatHappenedAndWhatALockedButtonWaitsFor) {
  Boot();
  ASSERT_TRUE(game_->RunUntil([] { return MainPanel::isTapEnable; }, 2));
  EXPECT_EQ(NoticeText(), "");

  // A locked skill on the battle panel, and the reincarnation row before the gate boss.
  Tap("CommonCanvas/MainPanel/Battle/SkillBar/SkillButton0");
  EXPECT_EQ(NoticeText(), "Unlocks at hero Lv.10");
  EXPECT_FALSE(S(0).isUsing);
  OpenTab(0);
  FooterMenu0& menu = Menu0();
  const RectF t = ComputeUiFrame(menu.tenseiButton->Object()).Rect();
  game_->Tap(t.x + t.w / 2, t.y + t.h / 2);
  EXPECT_EQ(NoticeText(), "Beat the boss of map 3 to unlock reincarnation");
  EXPECT_FALSE(Canvas().dialogPanel->Object().ActiveSelf());
  Footer().PressParentCloseButton();
  game_->RunSeconds(0.4);

  // Idle gold names the amount it paid.
  Header& header = *Header::s_header;
  header.CalcHouchiGold(20000);
  const std::string paid = "+" + DamageCalcMaster::CalcTani(header.houchiGoldSet);
  Tap("CommonCanvas/Header/HeaderUI/GoldGetButton");
  EXPECT_EQ(NoticeText(), "Gold earned while away: " + paid);

  // The area boss of an uncleared map: the start is off and the dialog says why.
  ASSERT_TRUE(BossPanel::Open(0));
  EXPECT_EQ(NoticeText(), "Clear " + Text("CommonCanvas/Header/HeaderUI/MapNameText").Text() + " first to fight this boss");
}

TEST_F(ScreenTest, AClearedMapSaysWhereToGoNextOncePerVisit) {
  Boot([](SaveData& r) { r.stageNumberList[0] = 50; });
  ASSERT_TRUE(game_->RunUntil([] { return MainPanel::isTapEnable; }, 2));
  EXPECT_EQ(NoticeText(), "CLEAR! Walk the field to the area boss to go on");
  game_->RunSeconds(3);
  EXPECT_EQ(NoticeText(), "");
  Canvas().mainPanel->d = DamageSet(0, 1);
  Tap(kEnemy);
  game_->RunSeconds(0.5);
  EXPECT_EQ(NoticeText(), "") << "not again for every enemy of the same visit";
}

TEST_F(ScreenTest, ATabPressedWhileTheMenuSlidesShutOpensItsMenu) {
  Boot();
  GameObject& area = game_->Get(std::string(kBar) + "MenuParent");
  OpenTab(0);
  Footer().PressParentCloseButton();
  game_->RunSeconds(0.1);  // the slide takes 0.3 s
  ASSERT_TRUE(area.ActiveSelf());
  OpenTab(2);
  game_->RunSeconds(0.5);
  EXPECT_TRUE(area.ActiveSelf());
  EXPECT_FLOAT_EQ(area.transform.scale.y, 1.0f);
  EXPECT_EQ(FooterPanel::nowOpenMenuNumber, 2);
  EXPECT_TRUE(game_->Get(std::string(kBar) + "MenuParent/Menus/Menu2").ActiveSelf());
}

TEST_F(ScreenTest, DeveloperOperationsAreWithinReachOnlyWithDev) {
  Boot();
  EXPECT_EQ(game_->Find("CommonCanvas/DevTools"), nullptr);
  game_.reset();

  settings_.dev = true;
  Boot();
  const std::string dev = "CommonCanvas/DevTools/";
  Tap(dev + "DevButton");
  game_->RunFrames(1);
  ASSERT_TRUE(game_->Get(dev + "Panel").ActiveSelf());
  const int hihou = SaveData::Instance().hihouDataList[0]->level;
  const int kakera = SaveData::Instance().bossKakeraList[0]->kakera;
  const std::size_t stock = SaveData::Instance().soubiStokList.size();
  Tap(dev + "Panel/AddHihou");
  Tap(dev + "Panel/AddKakera");
  Tap(dev + "Panel/AddSoubi");
  game_->RunFrames(1);
  EXPECT_EQ(SaveData::Instance().hihouDataList[0]->level, hihou + 1);
  EXPECT_EQ(SaveData::Instance().bossKakeraList[0]->kakera, kakera + 1);
  EXPECT_EQ(SaveData::Instance().soubiStokList.size(), stock + 1);
  EXPECT_EQ(Text(dev + "Panel/AddHihou/Label").Text(), "+ treasure 1");
}

TEST_F(ScreenTest, TheFieldViewWalksWhereNoFieldButtonIsShown) {
  // In a boss fight, when Retreat is up: the battle's buttons stay off the field view.
  Boot([](SaveData& r) { r.stageNumberList[0] = 9; });
  ASSERT_TRUE(game_->RunUntil([] { return MainPanel::isTapEnable; }, 2));
  Canvas().mainPanel->d = DamageSet(0, 1);
  Tap(kEnemy);
  ASSERT_TRUE(game_->RunUntil([] { return MainPanel::isBossBattle && MainPanel::isTapEnable; }, 3));
  game_->RunFrames(2);
  ASSERT_TRUE(game_->Get(std::string(kHud) + "BossLoseButton").ActiveInHierarchy());
  const std::set<std::string> fieldButtons = {"TaisenButton", "RankingButton", "GoldGetButton", "DougaButton",
                                              "SoubiStok", "OptionButton"};
  UiSystem& ui = *game_->engine().Service<UiSystem>();
  int field = 0;
  for (float y = 70; y < 336; y += 12)
    for (float x = 6; x < 450; x += 12) {
      Component* h = ui.HandlerAt({x, y});
      if (dynamic_cast<FieldTouchSurface*>(h)) {
        ++field;
        continue;
      }
      // Anything else must be a button the player can see there.
      auto* button = dynamic_cast<UiButton*>(h);
      ASSERT_NE(button, nullptr) << "(" << x << ", " << y << ") is taken by something unseen";
      EXPECT_TRUE(button->Object().ActiveInHierarchy());
      const RectF r = ComputeUiFrame(button->Object()).Rect();
      EXPECT_TRUE(x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h) << button->Object().Name();
      // A field button or a part of one (the versus button's lock cover).
      const GameObject* owner = &button->Object();
      while (owner && !fieldButtons.contains(owner->Name())) owner = owner->Parent();
      EXPECT_NE(owner, nullptr) << button->Object().Name() << " on the field view";
    }
  EXPECT_GT(field, 300);
}

TEST_F(ScreenTest, ClosingADialogNeverWalksTheHero) {
  Boot();
  ASSERT_NE(Hero::s_hero, nullptr);
  GameObject& hero = Hero::s_hero->Object();
  game_->RunSeconds(0.5);
  const Vec2 at = hero.WorldPosition();
  Canvas().dialogPanel->OpenOptionPanel();
  game_->RunSeconds(0.6);
  Tap("CommonCanvas/DialogPanel/OptionPanel/Close");
  game_->RunSeconds(1);
  EXPECT_LT((hero.WorldPosition() - at).length(), 0.05f);

  // Held down on the close button and released there.
  Canvas().dialogPanel->OpenOptionPanel();
  game_->RunSeconds(0.6);
  const RectF r = Frame("CommonCanvas/DialogPanel/OptionPanel/Close");
  game_->Press(r.x + r.w / 2, r.y + r.h / 2);
  game_->RunSeconds(0.3);
  game_->Release(r.x + r.w / 2, r.y + r.h / 2);
  game_->RunSeconds(1);
  EXPECT_LT((hero.WorldPosition() - at).length(), 0.05f);
}

}  // namespace
}  // namespace orv
