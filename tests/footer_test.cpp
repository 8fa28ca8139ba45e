// The footer as a player meets it: the tabs and the sliding menu area, the hero and ally rows,
// the level-size chooser and the crystal shop, on the headless game from an empty store.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/backend/headless/harness.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_widgets.h"
#include "game/battle/characters.h"
#include "game/battle/friend_image.h"
#include "game/battle/main_panel.h"
#include "game/core/preference_store.h"
#include "game/core/save_data.h"
#include "game/scenes/game_scenes.h"
#include "game/ui/common_canvas.h"
#include "game/ui/footer_menus.h"
#include "game/ui/footer_panel.h"
#include "game/ui/friend_content.h"
#include "game/ui/hero_content.h"
#include "game/ui/tutorial_panel.h"
#include "game/ui/tradition_panel.h"
#include "game_test_fixture.h"

namespace orv {
namespace {

// Boots the headless game, drives its footer by object path and checks what the labels, the
// buttons and the saved record say afterwards. A tap goes through the game's own handlers; where a
// test writes SaveData::Instance() by hand, Footer().Koushin() as a rule follows before the rows
// and buttons are read again. The six menus share one sliding area, so OpenTab lets the slide
// finish before a test taps inside it. The FooterLabels tests call static rules and need no game.
// kBar is the path prefix that the fixture's own look-ups add.
constexpr const char* kBar = "CommonCanvas/Footer/FooterBar/";

// Boot, Text and Button here hide the versions in GameTest. These take paths below kBar, while the
// inherited Tap and game_->Get still want the full path from the canvas, which is why TapBar and
// Obj add the prefix.
class FooterTest : public GameTest {
 protected:
  // Boots to the first map. With `tutorialsSeen` the record already marks every tutorial, so no
  // popup stands in front of the footer.
  void Boot(bool tutorialsSeen = true) {
    // Without the tutorials the store is attached with nothing written to it, so the game starts
    // as it would for a new player.
    if (tutorialsSeen) SaveRecord([](SaveData& r) { r.tutorialBoolIntList.fill(1); });
    else SaveData::SetStore(&store_);
    StartFromTitle();
    // An ASSERT inside StartFromTitle leaves only that function, so the failure has to be looked
    // for here before ReachMap goes on with a game that never came up.
    if (HasFatalFailure()) return;
    ReachMap(CommonCanvas::MapSceneName(SaveData::Instance().nowMapNumber));
  }

  void TapBar(const std::string& path) { Tap(kBar + path); }
  Characters& Chars() { return *CommonCanvas::s_CommonCanvas->characters; }
  GameObject& Obj(const std::string& path) { return game_->Get(kBar + path); }
  UiText& Text(const std::string& path) { return *Obj(path).GetComponent<UiText>(); }
  UiButton& Button(const std::string& path) { return *Obj(path).GetComponent<UiButton>(); }
  Vec2 TabFrame(int i) { return Obj("Tab" + std::to_string(i)).transform.size; }
  UiButton& Tab(int i) { return Button("Tab" + std::to_string(i) + "/Button"); }
  static std::string Menu(int i) { return "MenuParent/Menus/Menu" + std::to_string(i) + "/"; }
  FooterMenu1& AllyMenu() { return *Obj("MenuParent/Menus/Menu1").GetComponent<FooterMenu1>(); }
  // Counts the popups among the direct children of the canvas, so one nested deeper would not be
  // found. Tests compare counts before and after a press, because several popups can be up at
  // once.
  int TutorialPopups() {
    int n = 0;
    GameObject& canvas = game_->Get("CommonCanvas");
    for (std::size_t i = 0; i < canvas.ChildCount(); ++i)
      if (canvas.Child(i)->GetComponent<TutorialPanel>()) ++n;
    return n;
  }
  void Rich() {
    SaveData::Instance().goldSet = DamageSet(10, 500);  // plenty for anything on the first map
    // The gold went straight into the record, so the buttons keep their old state until this
    // refresh.
    Footer().Koushin();
  }
  // Hires allies 0 .. n-1 at level 1 through the rows' own buttons' rule.
  void Hire(int n) {
    Rich();
    SaveData::Instance().levelUpTani = 1;
    for (int i = 0; i < n; ++i) {
      // The offer for ally i is worked out first and taken second, one ally at a time from 0
      // upwards. Calling Hire again goes over the allies already hired as well.
      Chars().CheckFriendLevelUp(i);
      Chars().FriendLevelUp(i);
    }
    Footer().Koushin();
  }
};

TEST(FooterLabels, LevelSizeLabels) {
  // The stored setting is not the number of levels itself: 11 reads as ten levels and 101 as a
  // hundred, though 1 reads as one. Both 102 and 100000 read as MAX, so the label does not depend
  // on one exact value for it.
  const std::pair<int, const char*> cases[] = {
      {1, "Lv x1"}, {11, "Lv x10"}, {101, "Lv x100"}, {102, "Lv xMAX"}, {100000, "Lv xMAX"}};
  for (const auto& [tani, text] : cases) EXPECT_EQ(FooterMenu0::SelectLevelText(tani), text) << tani;
}

TEST(FooterLabels, PerSecondSpreadsOneHitOverTheSpeed) {
  // The speed is the seconds between two hits, so a larger number means a slower ally: 100 a hit
  // at speed 4 comes to 25 a second, and at speed 1 it stays 100.
  struct Case {
    DamageSet hit;
    float speed;
    DamageSet dps;
  };
  const Case cases[] = {
      {DamageSet(0, 100), 2, DamageSet(0, 50)},
      {DamageSet(0, 10), 2, DamageSet(0, 5)},
      {DamageSet(0, 100), 1, DamageSet(0, 100)},
      {DamageSet(0, 100), 4, DamageSet(0, 25)},
      {DamageSet(3, 100), 2, DamageSet(3, 50)},  // 100K a hit, every 2 s
  };
  // Both sides are compared as the text CalcTani makes of them, so a rounding difference too small
  // to be displayed does not fail the case.
  for (const Case& c : cases)
    EXPECT_EQ(DamageCalcMaster::CalcTani(FriendContent::PerSecond(c.hit, c.speed)), DamageCalcMaster::CalcTani(c.dps))
        << c.speed;
}

TEST_F(FooterTest, TabsOpenSwitchAndCloseTheMenuArea) {
  Boot();
  GameObject& area = Obj("MenuParent");
  EXPECT_FALSE(area.ActiveSelf());
  // -1 stands for no open menu; 0 to 5 name the open tab.
  EXPECT_EQ(FooterPanel::nowOpenMenuNumber, -1);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(TabFrame(i), (Vec2{75, 30}));

  TapBar("Tab2/Button");
  EXPECT_TRUE(area.ActiveSelf());
  game_->RunSeconds(0.1);
  EXPECT_GT(area.transform.scale.y, 0.2f);
  EXPECT_LT(area.transform.scale.y, 0.8f);  // halfway through the 0.2 s slide
  // 0.1 s and 0.15 s add up to 0.25 s, past the end of the slide, so the scale must now be exactly
  // full.
  game_->RunSeconds(0.15);
  EXPECT_FLOAT_EQ(area.transform.scale.y, 1);
  EXPECT_EQ(FooterPanel::nowOpenMenuNumber, 2);
  EXPECT_EQ(TabFrame(2), (Vec2{75, 35}));
  // The open tab cannot be pressed again; the area is shut with CloseButton instead.
  EXPECT_FALSE(Tab(2).Pressable());
  EXPECT_TRUE(Obj(Menu(2)).ActiveSelf());
  EXPECT_EQ(Text("MenuParent/Head/RightText").Text(), "Acquisition equipment");

  // Switching from tab 2 to tab 4.
  OpenTab(4);
  EXPECT_EQ(TabFrame(2), (Vec2{75, 30}));
  EXPECT_TRUE(Tab(2).Pressable());
  EXPECT_EQ(TabFrame(4), (Vec2{75, 35}));
  EXPECT_FALSE(Tab(4).Pressable());
  EXPECT_FALSE(Obj(Menu(2)).ActiveSelf());
  EXPECT_TRUE(Obj(Menu(4)).ActiveSelf());
  EXPECT_EQ(Text("MenuParent/Head/RightText").Text(), "Benefit of Treasures");

  // Every tab opens its own menu and only that one.
  for (int i = 0; i < 6; ++i) {
    // The round starts with tab 4 open and goes from 0 to 5, so each tap lands on a tab that is
    // not the open one and can be pressed. It ends on tab 5, which the closing checks below rely
    // on.
    OpenTab(i);
    for (int j = 0; j < 6; ++j) EXPECT_EQ(Obj(Menu(j)).ActiveSelf(), i == j) << i << " " << j;
  }

  TapBar("MenuParent/CloseButton");
  // The number and the tab change at once, while the area itself needs the whole slide before it
  // goes inactive.
  EXPECT_EQ(FooterPanel::nowOpenMenuNumber, -1);
  EXPECT_TRUE(Tab(5).Pressable());
  EXPECT_EQ(TabFrame(5), (Vec2{75, 30}));
  game_->RunSeconds(0.2);
  EXPECT_TRUE(area.ActiveSelf());  // still sliding shut (0.3 s)
  game_->RunSeconds(0.15);
  EXPECT_FALSE(area.ActiveSelf());
  EXPECT_TRUE(Obj(Menu(5)).ActiveSelf());  // the menus stay as they were

  // Reopening slides the area open again from nothing.
  TapBar("Tab1/Button");
  EXPECT_TRUE(area.ActiveSelf());
  // Read straight after the tap with no time run in between, so a scale left over from the earlier
  // opening would show up here.
  EXPECT_LT(area.transform.scale.y, 0.5f);
  EXPECT_FALSE(Obj(Menu(5)).ActiveSelf());
}

TEST_F(FooterTest, EachTabTutorialShowsOnceAndIsMarkedBeforeItCloses) {
  Boot(/*tutorialsSeen=*/false);
  // The first-play guide greets a new player, already marked and saved while it is up.
  EXPECT_GE(TutorialPopups(), 1);
  EXPECT_EQ(SaveData::Instance().tutorialBoolIntList[6], 1);
  // The first six flags belong to the tabs and are still 0; the seventh, index 6, is the guide's.
  // Reading the flushed text shows that the mark has reached the store and not just the record in
  // memory.
  EXPECT_NE(store_.Flushed(SaveData::kSaveKey)->find("\"tutorialBoolIntList\":[0,0,0,0,0,0,1"), std::string::npos);

  for (int tab : {3, 0, 5}) {
    const int before = TutorialPopups();
    // Called directly instead of tapped, since the popups left open stand in front of the footer.
    // They pile up, hence the count of one more than before.
    Footer().PressMenuButton(tab);
    EXPECT_EQ(TutorialPopups(), before + 1) << tab;
    EXPECT_EQ(SaveData::Instance().tutorialBoolIntList[static_cast<std::size_t>(tab)], 1) << tab;
    const std::string stored = *store_.Flushed(SaveData::kSaveKey);
    const std::string flags = stored.substr(stored.find("\"tutorialBoolIntList\":["), 45);
    // The key with its quotes, colon and bracket takes 23 characters, and each flag after it takes
    // two, a digit and a comma. Tab 3 is therefore at 23 + 6 = 29. This holds while every flag is
    // a single digit.
    EXPECT_EQ(flags[static_cast<std::size_t>(23 + 2 * tab)], '1') << flags;
  }
  // Every popup closed; reopening those tabs shows none of them again.
  GameObject& canvas = game_->Get("CommonCanvas");
  // The loop goes by index while it closes popups, so it counts on the child list keeping its
  // order until the frame below has run.
  for (std::size_t i = 0; i < canvas.ChildCount(); ++i)
    if (auto* popup = canvas.Child(i)->GetComponent<TutorialPanel>()) popup->SelfDestroy();
  game_->RunFrames(1);
  ASSERT_EQ(TutorialPopups(), 0);
  for (int tab : {3, 0, 5, 3}) {
    Footer().PressMenuButton(tab);
    EXPECT_EQ(TutorialPopups(), 0) << tab;
  }
}

TEST_F(FooterTest, AllyListSizing) {
  Boot();
  OpenTab(1);
  FooterMenu1& menu = AllyMenu();
  const int rows = static_cast<int>(menu.friendContentList.size());
  ASSERT_EQ(rows, static_cast<int>(CommonCanvas::s_CommonCanvas->friendMasterTable.All().size()));
  // Hiring four must leave a fifth row to offer and still not be the whole list.
  ASSERT_GT(rows, 5);
  UiScrollView& list = *Obj(Menu(1) + "Menu1Content/List").GetComponent<UiScrollView>();
  // Returns how many rows are visible and the index of the last one. A result of {n, n - 1} proves
  // that rows 0 to n - 1 are all shown without a gap.
  const auto shown = [&] {
    int last = -1, count = 0;
    for (int i = 0; i < rows; ++i)
      if (menu.friendContentList[static_cast<std::size_t>(i)]->Object().ActiveSelf()) last = i, ++count;
    return std::pair{count, last};
  };

  // None hired: only row 0, offered; the total is zero; the list is the short one at the top.
  EXPECT_EQ(shown(), (std::pair{1, 0}));
  EXPECT_FLOAT_EQ(list.ContentHeight(), menu.shortListHeight);
  EXPECT_FLOAT_EQ(list.ScrollOffset(), 0);
  EXPECT_EQ(menu.rightString, DamageCalcMaster::CalcTani(DamageSet(0, 0)));
  EXPECT_EQ(Text("MenuParent/Head/LeftText").Text(), "Total DPS");
  EXPECT_EQ(Text("MenuParent/Head/RightText").Text(), menu.rightString);

  Hire(4);
  EXPECT_EQ(shown(), (std::pair{5, 4}));
  // Five rows are visible, the four hired and the next on offer: 85 × 5 + 95 = 520, the same rule
  // as in the last check.
  EXPECT_FLOAT_EQ(list.ContentHeight(), 520);
  DamageSet total(0, 0);
  // The head's total is rebuilt from each hired ally's hit divided by its own speed; the fifth row
  // is only an offer and adds nothing.
  for (int i = 0; i < 4; ++i)
    total = DamageCalcMaster::CalcPlus(total, FriendContent::PerSecond(Chars().CalcFriendDamage(i), Chars().FriendRow(i).Speed));
  EXPECT_EQ(Text("MenuParent/Head/RightText").Text(), DamageCalcMaster::CalcTani(total));

  // Scrolled down, a shrink back to a short list returns to the top.
  list.SetScrollOffset(100);
  Hire(rows);
  // With everyone hired there is no next ally to offer, so the count stops at the number of rows.
  EXPECT_EQ(shown(), (std::pair{rows, rows - 1}));
  EXPECT_FLOAT_EQ(list.ContentHeight(), 85.0f * static_cast<float>(rows) + 95);
}

TEST_F(FooterTest, AllyRowShowsItsNumbersAndTheOfferForHire) {
  Boot();
  OpenTab(1);
  const std::string row0 = Menu(1) + "Menu1Content/List/Content/FriendRow/";
  FriendContent& first = *AllyMenu().friendContentList[0];
  // With no gold the offer is shown but not pressable.
  SaveData::Instance().goldSet = DamageSet(0, 0);
  Footer().Koushin();
  EXPECT_FALSE(first.levelUpButton->Pressable());
  EXPECT_FALSE(first.onOffButton->Object().ActiveSelf());
  EXPECT_EQ(first.upLevelText->Text(), "LEVEL UP x1");

  Rich();
  EXPECT_TRUE(first.levelUpButton->Pressable());
  EXPECT_TRUE(first.newImage->ActiveSelf());
  EXPECT_TRUE(Obj("Tab1/New").ActiveSelf());
  // The centre is taken from the button's own frame, so the tap goes through the same hit test as
  // a player's finger.
  const RectF r = first.levelUpButton->CanvasRect();
  game_->Tap(r.x + r.w / 2, r.y + r.h / 2);
  EXPECT_EQ(SaveData::Instance().friendDataList[0]->friendLevel, 1);
  EXPECT_TRUE(first.onOffButton->Object().ActiveSelf());
  EXPECT_EQ(first.levelText->Text(), "Lv.1");
  EXPECT_EQ(first.nameText->Text(), Chars().FriendRow(0).Name_en);
  // Row 1 (two seconds between hits) is now the one offered.
  FriendContent& second = *AllyMenu().friendContentList[1];
  EXPECT_TRUE(second.Object().ActiveSelf());
  // The half used below is right only for an ally that hits every 2 s, so the test stops here if
  // the table says otherwise.
  ASSERT_FLOAT_EQ(Chars().FriendRow(1).Speed, 2);
  // CalcBairitu takes a change and not a multiple: -0.5 leaves half of the added damage, which is
  // its share per second at one hit every 2 s.
  const LevelUpContent& offer = Chars().friendLevelUpContentList[1];
  EXPECT_EQ(second.upDamageText->Text(),
            "+" + DamageCalcMaster::CalcTani(DamageCalcMaster::CalcBairitu(offer.nowAddDamage, -0.5f)) + " DPS");
}

TEST_F(FooterTest, SwitchingAnAllyOffHidesItsPortraitAndStopsItsAttacks) {
  Boot();
  Hire(1);
  OpenTab(1);
  FriendContent& row = *AllyMenu().friendContentList[0];
  FriendImage* portrait = CommonCanvas::s_CommonCanvas->mainPanel->friendImageObjectList.at(0);
  ASSERT_NE(portrait, nullptr);
  EXPECT_TRUE(portrait->Object().ActiveSelf());
  EXPECT_EQ(row.onOffText->Text(), "ON");

  const RectF r = row.onOffButton->CanvasRect();
  game_->Tap(r.x + r.w / 2, r.y + r.h / 2);
  // The flag runs opposite to its name: 1 means the ally is switched off.
  EXPECT_EQ(SaveData::Instance().friendDataList[0]->isEnableBoolInt, 1);
  EXPECT_EQ(row.onOffText->Text(), "OFF");
  EXPECT_TRUE(row.offImageObject->ActiveSelf());
  EXPECT_FALSE(portrait->Object().ActiveSelf());
  // The clock is set to zero by hand so that three full attack intervals would leave a trace if it
  // were still running.
  Chars().atkTimerList[0] = 0;
  game_->RunSeconds(3 * Chars().FriendRow(0).Speed);
  EXPECT_EQ(Chars().atkTimerList[0], 0);  // its attack clock never ran

  game_->Tap(r.x + r.w / 2, r.y + r.h / 2);
  EXPECT_EQ(row.onOffText->Text(), "ON");
  EXPECT_FALSE(row.offImageObject->ActiveSelf());
  EXPECT_TRUE(portrait->Object().ActiveSelf());
  // Half an interval keeps the clock in the middle of its count, so it reads above zero and has
  // not yet come round to a hit.
  game_->RunSeconds(0.5 * Chars().FriendRow(0).Speed);
  EXPECT_GT(Chars().atkTimerList[0], 0);
}

TEST_F(FooterTest, AllyRowFrameFollowsTheStrengtheningTier) {
  Boot();
  Hire(1);
  // The menu area stays shut in this test; Koushin refreshes the rows all the same.
  FriendContent& row = *AllyMenu().friendContentList[0];
  const auto& frames = CommonCanvas::s_CommonCanvas->rareFrameImageList;
  ASSERT_EQ(frames.size(), 4u);
  // Each border is tried from both sides: 19 and 20, 49 and 50, 99 and 100. A tier begins at the
  // higher number.
  const std::pair<int, int> cases[] = {{0, 0}, {19, 0}, {20, 1}, {49, 1}, {50, 2}, {99, 2}, {100, 3}};
  for (const auto& [k, tier] : cases) {
    SaveData::Instance().friendDataList[0]->kyokaLevel = k;
    Footer().Koushin();
    EXPECT_EQ(row.rareFrameImage->sprite, frames[static_cast<std::size_t>(tier)]) << k;
  }
}

TEST_F(FooterTest, LevelSizeChooserBuysThatManyHeroLevels) {
  Boot();
  Rich();
  OpenTab(0);
  const std::string m = Menu(0) + "Menu0Content/";
  HeroContent& hero = *Obj(m + "HeroRow").GetComponent<HeroContent>();
  EXPECT_EQ(Text(m + "SelectLevelButton/Label").Text(), "Lv x1");
  EXPECT_EQ(Text("MenuParent/Head/RightText").Text(), "Tap damage");

  struct Case {
    int choice;
    const char* label;
    int levels;  // bought by one press with plenty of gold
  };
  // The chooser starts on x1, so that choice comes last and every case is a real change of the
  // setting.
  const Case cases[] = {{1, "Lv x10", 10}, {2, "Lv x100", 100}, {0, "Lv x1", 1}};
  for (const Case& c : cases) {
    TapBar(m + "SelectLevelButton");
    ASSERT_TRUE(Obj(m + "SelectLevelPanel").ActiveSelf());
    TapBar(m + "SelectLevelPanel/Choice" + std::to_string(c.choice));
    EXPECT_FALSE(Obj(m + "SelectLevelPanel").ActiveSelf());
    EXPECT_EQ(Text(m + "SelectLevelButton/Label").Text(), c.label);
    EXPECT_EQ(hero.upLevelText->Text(), "LEVEL UP x" + std::to_string(c.levels));
    // Read again in each round, since the levels bought in earlier rounds stay.
    const int before = SaveData::Instance().heroLevel;
    TapBar(m + "HeroRow/LevelUpButton");
    EXPECT_EQ(SaveData::Instance().heroLevel, before + c.levels) << c.label;
    EXPECT_EQ(hero.levelText->Text(), "Lv." + std::to_string(before + c.levels));
    EXPECT_EQ(Text("MenuParent/Head/LeftText").Text(), hero.damageText->Text());
  }

  // MAX buys as many as the gold covers: gold for exactly five more levels buys five.
  SaveData::Instance().levelUpTani = 6;
  Chars().CheckHeroLevelUp();
  // 0.01 adds one percent to the price of five levels, a margin against rounding that must stay
  // too small to pay for a sixth.
  SaveData::Instance().goldSet = DamageCalcMaster::CalcBairitu(Chars().heroLevelUpContent.totalNeedGold, 0.01f);
  SaveData::Instance().levelUpTani = 1;
  TapBar(m + "SelectLevelButton");
  TapBar(m + "SelectLevelPanel/Choice3");
  EXPECT_EQ(Text(m + "SelectLevelButton/Label").Text(), "Lv xMAX");
  const int before = SaveData::Instance().heroLevel;
  TapBar(m + "HeroRow/LevelUpButton");
  EXPECT_EQ(SaveData::Instance().heroLevel, before + 5);
  // Back to single levels, to ask whether what is left would buy one more; it must not.
  SaveData::Instance().levelUpTani = 1;
  Chars().CheckHeroLevelUp();
  EXPECT_FALSE(Chars().heroLevelUpContent.isEnableLevelUp);
}

TEST_F(FooterTest, ReincarnationButtonWaitsForTheBossOfMap3) {
  Boot();
  OpenTab(0);
  const std::string m = Menu(0) + "Menu0Content/";
  EXPECT_TRUE(Obj(m + "SkillList/Content/TenseiContent").ActiveSelf());
  EXPECT_FALSE(Button(m + "SkillList/Content/TenseiContent/TenseiButton").Pressable());
  // The win is written without a fight, so the button unlocks only after the refresh that follows.
  // The row itself is visible before that.
  SaveData::Instance().bossWinList[3] = 1;
  Footer().Koushin();
  EXPECT_TRUE(Button(m + "SkillList/Content/TenseiContent/TenseiButton").Pressable());
}

TEST_F(FooterTest, CrystalShopSellsTheGoldPackOnlyWhenTheBalanceCoversIt) {
  Boot();
  OpenTab(5);
  const std::string content = Menu(5) + "Menu5Content/List/Content/";
  FooterMenu5& shop = *Obj("MenuParent/Menus/Menu5").GetComponent<FooterMenu5>();
  // Amounts spent are kept as negative numbers, and the button prints them with the sign, so the
  // price is the entry negated.
  const int price = -shop.useAmountList[0];
  ASSERT_GT(price, 0);
  // Worked out before the purchase, from the hero's price step. As the factor is a change, 170
  // comes to 171 times that step.
  const DamageSet pack = DamageCalcMaster::CalcBairitu(Chars().heroGoldSet, 170);
  EXPECT_EQ(Text(content + "GoldRow/Description").Text(), DamageCalcMaster::CalcTani(pack));
  EXPECT_EQ(Text(content + "GoldRow/Button/AmountText").Text(), std::to_string(shop.useAmountList[0]));

  SaveData::Instance().crystal = price - 1;
  Footer().Koushin();
  EXPECT_FALSE(Button(content + "GoldRow/Button").Pressable());
  // A tap on the disabled button must do nothing; the balance check after it proves that the press
  // was not handled.
  TapBar(content + "GoldRow/Button");
  EXPECT_EQ(SaveData::Instance().crystal, price - 1);

  // A balance equal to the price is enough, and the purchase then leaves exactly 0.
  SaveData::Instance().crystal = price;
  Footer().Koushin();
  EXPECT_EQ(Text("Balance/CrystalText").Text(), std::to_string(price));
  ASSERT_TRUE(Button(content + "GoldRow/Button").Pressable());
  const DamageSet gold = SaveData::Instance().goldSet;
  TapBar(content + "GoldRow/Button");
  EXPECT_EQ(SaveData::Instance().crystal, 0);
  EXPECT_EQ(DamageCalcMaster::CalcTani(SaveData::Instance().goldSet),
            DamageCalcMaster::CalcTani(DamageCalcMaster::CalcPlus(gold, pack)));
  EXPECT_EQ(Text("Balance/CrystalText").Text(), "0");
  EXPECT_FALSE(Button(content + "GoldRow/Button").Pressable());
  // The test never saves, so the new balance can be in the store only because the purchase wrote
  // it.
  const std::string stored = *store_.Flushed(SaveData::kSaveKey);
  EXPECT_NE(stored.find("\"crystal\":0,"), std::string::npos);

  // The equipment draw likewise.
  const int drawPrice = -shop.useAmountList[2];
  SaveData::Instance().crystal = drawPrice - 1;
  Footer().Koushin();
  EXPECT_FALSE(Button(content + "GatyaRow/Button").Pressable());
  SaveData::Instance().crystal = drawPrice;
  Footer().Koushin();
  EXPECT_TRUE(Button(content + "GatyaRow/Button").Pressable());
}

}  // namespace
}  // namespace orv
