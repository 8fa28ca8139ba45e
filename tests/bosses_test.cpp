// Bosses and treasures as a player meets them on the headless game: the area-boss panel and its
// fight, the victory dialog, the boss-pieces menu with its card, and the treasure menu's draw and
// level-up.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/headless/harness.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_widgets.h"
#include "game/battle/ability.h"
#include "game/battle/main_panel.h"
#include "game/collections/boss_kakera.h"
#include "game/collections/boss_panel.h"
#include "game/collections/hihou_content.h"
#include "game/core/preference_store.h"
#include "game/core/save_data.h"
#include "game/scenes/game_scenes.h"
#include "game/ui/common_canvas.h"
#include "game/ui/dialog_panel.h"
#include "game/ui/footer_menu3.h"
#include "game/ui/footer_menu4.h"
#include "game/ui/footer_panel.h"
#include "game_test_fixture.h"

namespace orv {
namespace {

// Plays the headless game from boot: cases tap widgets by path or call menu and panel methods
// directly, run simulated time, then compare what the widgets show with the live SaveData and, in
// several cases, with the text flushed to the store. Records are prepared before boot; some cases
// also edit them afterwards and call Footer().Koushin() so the menus are rebuilt from the new
// values. Random outcomes are pinned by replacing rollSource or pickSource before the action that
// draws from it. Frames or seconds are run after an action wherever its effect needs game time to
// appear.
constexpr const char* kBossPanel = "CommonCanvas/DialogPanel/BossPanel/";
constexpr const char* kWinPanel = "CommonCanvas/DialogPanel/BossWinPanel/";
constexpr const char* kMenus = "CommonCanvas/Footer/FooterBar/MenuParent/Menus/";

class BossesTest : public GameTest {
 protected:
  // Boots to the first map in English with every tutorial seen; `prepare` edits the stored record.
  void Boot(const Prepare& prepare = {}) { GameTest::Boot(prepare, "en-US", 4); }

  // The cast is unchecked, so slot 3 of menuList must hold a FooterMenu3; the same goes for slot 4
  // below. Reordering the footer's menus means changing both accessors.
  FooterMenu3& Menu3() { return *static_cast<FooterMenu3*>(Footer().menuList[3]); }
  FooterMenu4& Menu4() { return *static_cast<FooterMenu4*>(Footer().menuList[4]); }
  void OpenTab(int i) {
    Tap("CommonCanvas/Footer/FooterBar/Tab" + std::to_string(i) + "/Button");
    // Gives the menu time to open, so callers look at its open state rather than at the moment of
    // the tap.
    game_->RunSeconds(0.3);
  }
  // Stage number 50 on the first map is enough for the panel to offer the fight. It has the shape
  // of a prepare function, so it can be handed to Boot directly.
  static void ClearMap0(SaveData& r) { r.stageNumberList[0] = 50; }
};

// ---- area-boss panel and fight ------------------------------------------------------------------

TEST_F(BossesTest, PanelRefusesTheFightUntilTheMapIsCleared) {
  // No ClearMap0 here: the first map is still unfinished, which is what keeps the fight closed
  // while the panel itself still opens.
  Boot();
  ASSERT_TRUE(BossPanel::Open(0));
  game_->RunSeconds(0.5);
  EXPECT_TRUE(game_->Get(kBossPanel).ActiveInHierarchy());
  EXPECT_EQ(Text(std::string(kBossPanel) + "StartButton/ButtonText").Text(), "Still impossible");
  // Caption and pressability are checked apart, because a button could read as refused and still
  // accept the tap.
  EXPECT_FALSE(Button(std::string(kBossPanel) + "StartButton").Pressable());
  EXPECT_EQ(Text(std::string(kBossPanel) + "TitleBar/BossNameText").Text(), "Rogue Goblin Captain");
  // Boss 0 on the shipped table: map name, 192.3 K hit points, 30 s.
  EXPECT_EQ(Text(std::string(kBossPanel) + "StatusText").Text(), "Greenleaf Meadow\n192.3 K\n30s");
  // A number past the end of the boss table has to be answered with false instead of being used as
  // an index.
  EXPECT_FALSE(BossPanel::Open(9999));
}

TEST_F(BossesTest, PanelShowsElementsAndDropSlots) {
  // Equipment 7 is the second drop of boss 0, so raising its level makes exactly that slot owned.
  // The entry is dereferenced, so the starting record must already contain one.
  Boot([](SaveData& r) { r.soubiDataList[7]->level = 2; });
  ASSERT_TRUE(BossPanel::Open(0));
  BossPanel& panel = *BossPanel::s_bossPanel.get();
  // Boss 0 absorbs only the hero's taps (entry 5).
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(panel.zokuseiImageList[static_cast<std::size_t>(i)]->color.r, i == 5 ? 255 : 80) << i;
  // Drops 0, 7, 24, -1, -1: an unowned one shows "?", an owned one its picture, none the empty slot.
  ASSERT_TRUE(panel.hatena && panel.kuran);
  // The assertion above matters for this comparison: if both pointers were null they would compare
  // equal and the check would pass with no picture loaded.
  EXPECT_EQ(panel.dropImageList[0]->sprite, panel.hatena);
  EXPECT_EQ(panel.dropImageList[1]->sprite, Canvas().soubiImageList[7]);
  // Entry 3 is -1, so the picture object is switched off and the frame alone carries the empty
  // look. Entry 2 below is merely unowned and keeps its picture object on for the question mark.
  EXPECT_FALSE(panel.dropImageList[3]->Object().ActiveSelf());
  EXPECT_EQ(panel.dropRareFrameList[3]->sprite, panel.kuran);
  // The frame follows the rarity in the equipment table, so the expected sprite is looked up there
  // and stays right when the table is edited.
  const int rare = Canvas().soubiMasterTable.All()[7].RareRate;
  EXPECT_EQ(panel.dropRareFrameList[1]->sprite, Canvas().rareFrameImageList[static_cast<std::size_t>(rare)]);
  EXPECT_TRUE(panel.dropImageList[2]->Object().ActiveSelf());
}

TEST_F(BossesTest, WinningTheFightPaysStonesEquipmentAndMarksTheBoss) {
  // The stage number must be in the record before boot; without it the start button would stay
  // unpressable and the tap below would begin nothing.
  Boot(ClearMap0);
  ASSERT_TRUE(BossPanel::Open(1));  // boss 0 absorbs taps; boss 1 only fire
  // Lets the dialog finish opening before its button is tapped.
  game_->RunSeconds(0.6);
  EXPECT_EQ(Text(std::string(kBossPanel) + "StartButton/ButtonText").Text(), "BATTLE");
  Tap(std::string(kBossPanel) + "StartButton");
  game_->RunFrames(2);
  EXPECT_TRUE(MainPanel::isAreaBossBattle);
  EXPECT_FALSE(Canvas().dialogPanel->IsOpen());
  EXPECT_TRUE(Footer().areaBossTextBG->ActiveSelf());

  // r1 = 10 gives equipment, r2 = 30 takes drop entry 1 (equipment 12); pieces are not open yet.
  BossWinPanel& win = *BossWinPanel::s_bossWinPanel.get();
  const float rolls[] = {10, 30, 0};
  int next = 0;
  // The counter hands out 10, 30 and 0 in the order the panel asks. It has to be installed before
  // the finishing tap, since the rewards are drawn when the victory panel is set up.
  win.rollSource = [&] { return rolls[next++ % 3]; };
  game_->RunSeconds(1.5);  // the boss stands up
  // Stops the case here if the boss is not ready yet, instead of letting the later reward checks
  // fail for an unclear reason.
  ASSERT_TRUE(MainPanel::isTapEnable);
  MainPanel& battle = *Canvas().mainPanel;
  // Leaves the boss a sliver of hit points, so a single hero tap ends the fight whatever the
  // hero's strength is.
  battle.d = DamageSet(0, 0.0001f);
  battle.TapDamage();
  game_->RunFrames(2);

  const SaveData& record = SaveData::Instance();
  EXPECT_TRUE(game_->Get(kWinPanel).ActiveInHierarchy());
  // The reward is booked in preStageStone, a separate field from the stone count that the treasure
  // draw spends.
  EXPECT_EQ(record.preStageStone, 2);
  EXPECT_EQ(record.bossWinList[1], 1);
  ASSERT_TRUE(record.soubiDataList[12].has_value());
  EXPECT_EQ(record.soubiDataList[12]->level, 1);
  EXPECT_EQ(win.lastSoubiNumber, 12);
  EXPECT_TRUE(game_->Get(std::string(kWinPanel) + "GetBG0").ActiveSelf());
  EXPECT_EQ(Text(std::string(kWinPanel) + "GetBG0/GetSoubiNameText").Text(),
            Canvas().soubiMasterTable.All()[12].Name_en);
  // The second reward row belongs to the boss piece, which cannot drop yet in this record, so it
  // has to stay hidden.
  EXPECT_FALSE(game_->Get(std::string(kWinPanel) + "GetBG1").ActiveSelf());
  EXPECT_TRUE(game_->Get(std::string(kWinPanel) + "Stamp/Win1").ActiveSelf());
  // Stamps go by boss number: beating boss 1 must not mark boss 0.
  EXPECT_FALSE(game_->Get(std::string(kWinPanel) + "Stamp/Win0").ActiveSelf());
  // The victory was saved with the dialog.
  EXPECT_NE(store_.Flushed(SaveData::kSaveKey)->find("\"preStageStone\":2"), std::string::npos);
}

TEST_F(BossesTest, VictoryDropsAndPiecesFollowTheRolls) {
  struct Case {
    float r1, r2, r3;
    int enabled;
    int soubi;  // -1: none
    bool piece;
  };
  // Boss 1 drops 5, 12, 25, -1, -1.
  const Case cases[] = {
      {95, 50, 0, 1, -1, true},   // r1 over 90: no equipment, the piece still rolls
      {90, 50, 4, 1, 5, false},   // r3 over T10 + 3
      {10, 5, 1, 1, -1, true},    // entry 3 is empty
      {10, 12.5f, 1, 0, 25, false},  // pieces not open yet
  };
  // No fight is needed here: the loop calls the victory panel's own setup with chosen rolls and
  // reads the result from both the panel and the record.
  Boot();
  BossWinPanel& win = *BossWinPanel::s_bossWinPanel.get();
  for (const Case& c : cases) {
    SaveData& record = SaveData::Instance();
    record.isAreaBossKakeraEnabled = c.enabled;
    // Both lists are emptied for every case. The first and third cases each win a piece of boss 1,
    // so without this the third would count 2 and fail the check for exactly 1.
    record.soubiDataList = {};
    record.areaBossKakeraList = {};
    // No r2 is drawn when r1 gives nothing.
    std::vector<float> seq{c.r1};
    // The sequence must match the draws one for one. With r1 = 95 it is {95, 0}; leaving the 50 in
    // would make the panel read it as r3 and lose the piece.
    if (c.r1 <= 90) seq.push_back(c.r2);
    seq.push_back(c.r3);
    std::size_t next = 0;
    // at() throws once the panel asks for more rolls than the case foresees, so an extra draw
    // shows up as a failure. Rolls left over are not noticed.
    win.rollSource = [&] { return seq.at(next++); };
    win.BossWinPanelInit(1, 12.345f);
    EXPECT_EQ(win.lastSoubiNumber, c.soubi) << c.r1 << " " << c.r2;
    EXPECT_EQ(win.lastKakera, c.piece) << c.r3;
    // The entry may be absent after the reset, so has_value is asked first; an absent entry counts
    // as no piece.
    EXPECT_EQ(record.areaBossKakeraList[1].has_value() && record.areaBossKakeraList[1]->kakera == 1, c.piece);
    EXPECT_EQ(win.getBG0->ActiveSelf(), c.soubi >= 0);
    EXPECT_EQ(win.getBG1->ActiveSelf(), c.piece);
    // The fight time is shown with two decimals, so 12.345 becomes 12.35.
    EXPECT_EQ(win.gekihaTimeText->Text(), "12.35s");
    // The setup leaves the dialog open; closing it lets the next case start from a closed one.
    Canvas().dialogPanel->CloseDialogPanel();
  }
}

// ---- boss pieces menu ---------------------------------------------------------------------------

TEST_F(BossesTest, HundredthPieceOpensTheAreaBossList) {
  // One piece short of the goal, all of one boss, so the caption counts 99 pieces but only 1 boss.
  Boot([](SaveData& r) { r.bossKakeraList[0]->kakera = 99; });
  const std::string head = std::string(kMenus) + "Menu3/BossMenuContent/Head/";
  EXPECT_EQ(Text(head + "TotalKakeraAmountText").Text(), "BOSS pieces 99/100");
  EXPECT_EQ(Text(head + "BossGetAmountText").Text(),
            "BOSS 1/" + std::to_string(Canvas().enemyMasterTable.All().size()));
  EXPECT_FALSE(Menu3().areaBossButton->Pressable());
  EXPECT_EQ(SaveData::Instance().isAreaBossKakeraEnabled, 0);

  // The hundredth piece comes from another boss, which shows that the goal is the sum over bosses:
  // 99 + 1 = 100. At the goal the caption drops its "/100".
  SaveData::Instance().bossKakeraList[3]->kakera = 1;
  Footer().Koushin();  // every refresh rebuilds the menu, open or closed
  EXPECT_EQ(Text(head + "TotalKakeraAmountText").Text(), "BOSS pieces 100");
  EXPECT_TRUE(Menu3().areaBossButton->Pressable());
  // The unlock is stored in the record as well as shown on the button; the victory panel reads
  // this flag to decide whether a piece may drop.
  EXPECT_EQ(SaveData::Instance().isAreaBossKakeraEnabled, 1);
  EXPECT_FLOAT_EQ(Menu3().kakeraBar->transform.scale.x, 1);
  // The two shown entries sit side by side in table order; the rest are hidden.
  EXPECT_TRUE(Menu3().bossContentList[0]->Object().ActiveSelf());
  EXPECT_FALSE(Menu3().bossContentList[1]->Object().ActiveSelf());
  // Entry 3 is the second one shown, so it sits one cell to the right. Placing it by table index
  // would put it at three cell widths and leave a gap.
  EXPECT_EQ(Menu3().bossContentList[3]->Object().transform.position.x, Menu3().cellWidth);
  EXPECT_EQ(Menu3().bossContentList[0]->kakeraAmountText->Text(), "x 99");
}

TEST_F(BossesTest, TabsSwitchTheLists) {
  // A hundred pieces of a single boss are enough to unlock the second list; otherwise its button
  // would ignore the tap.
  Boot([](SaveData& r) { r.bossKakeraList[0]->kakera = 100; });
  OpenTab(3);
  FooterMenu3& menu = Menu3();
  EXPECT_TRUE(menu.bossList->ActiveSelf());
  EXPECT_FALSE(menu.areaBossList->ActiveSelf());
  Tap(std::string(kMenus) + "Menu3/BossMenuContent/Head/AreaBossButton");
  game_->RunFrames(1);
  EXPECT_FALSE(menu.bossList->ActiveSelf());
  EXPECT_TRUE(menu.areaBossList->ActiveSelf());
  EXPECT_EQ(menu.areaBossButton->Object().GetComponent<UiImage>()->color.r, FooterMenu3::selectColor.r);
  EXPECT_EQ(menu.bossButton->Object().GetComponent<UiImage>()->color.r, FooterMenu3::darkColor.r);
}

TEST_F(BossesTest, NewPieceRaisesTheTabBadgeThenTheEntryMark) {
  Boot([](SaveData& r) { r.bossKakeraList[2]->kakera = 1; });
  game_->RunSeconds(0.05);
  EXPECT_TRUE(Footer().newImageList[3]->ActiveSelf());  // menu closed: only the badge
  // A refresh with the menu closed must not mark the piece as shown, or the player would never get
  // the entry mark.
  EXPECT_EQ(SaveData::Instance().bossKakeraList[2]->showBoolInt, 0);
  OpenTab(3);
  // This refresh runs with the menu open: it moves showBoolInt from 0 to 1, takes the badge off
  // the tab and puts the mark on the entry.
  Footer().Koushin();
  game_->RunSeconds(0.05);
  EXPECT_FALSE(Footer().newImageList[3]->ActiveSelf());
  EXPECT_EQ(SaveData::Instance().bossKakeraList[2]->showBoolInt, 1);
  EXPECT_TRUE(Menu3().bossContentList[2]->newImage->ActiveSelf());
}

TEST_F(BossesTest, CardShowsStrengthAndPicksTheDefender) {
  Boot([](SaveData& r) {
    r.bossKakeraList[0]->kakera = 3;
    r.areaBossKakeraList[2]->kakera = 1;
    r.isTaisenEnableBoolInt = 0;
  });
  BossKakeraContent& entry = *Menu3().bossContentList[0];
  entry.PressSelf();
  game_->RunFrames(1);
  // The press is not an error while versus is closed; it just creates no card.
  EXPECT_EQ(game_->FindObjectOfType<BossStatusPrefab>(), nullptr);  // versus not open yet

  SaveData::Instance().isTaisenEnableBoolInt = 1;
  // Makes map boss 0 the current defender, so its own card has nothing to select.
  SaveData::Instance().setBossNumber = 0;
  entry.PressSelf();
  game_->RunFrames(1);
  BossStatusPrefab* card = game_->FindObjectOfType<BossStatusPrefab>();
  ASSERT_NE(card, nullptr);
  const EnemyMaster& map0 = Canvas().enemyMasterTable.All()[0];
  const int k = static_cast<int>(map0.TaisenBossHpRate);
  // The bracket is the share earned by pieces: 3 pieces at 31 times k each. If k were 2, the text
  // would read "3000(+186)".
  EXPECT_EQ(card->hpText->Text(), std::to_string(k * 1000 + 1000) + "(+" + std::to_string(3 * k * 31) + ")");
  EXPECT_EQ(card->kakeraText->Text(), "x 3");
  EXPECT_FALSE(card->selectButton->ActiveSelf());  // already the defender
  card->SelfDestroy();
  // The frame lets the first card disappear, so the search below cannot return it in place of the
  // new one.
  game_->RunFrames(1);

  Menu3().areaBossContentList[2]->PressSelf();
  game_->RunFrames(1);
  card = game_->FindObjectOfType<BossStatusPrefab>();
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(card->selectButton->ActiveSelf());
  EXPECT_FALSE(card->taisenStartButton->ActiveSelf());
  const BossMaster& boss2 = Canvas().bossMasterTable.All()[2];
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(card->zokuseiImageList[static_cast<std::size_t>(i)]->color.r,
              boss2.ZokuseiList[static_cast<std::size_t>(i)] != 0 ? 255 : 80);
  Tap("CommonCanvas/BossStatusPrefab/Card/SelectButton");
  game_->RunFrames(1);
  // Map bosses and area bosses share this one field: map boss 0 is stored as 0, area boss 2 as 100
  // + 2.
  EXPECT_EQ(SaveData::Instance().setBossNumber, 102);
  EXPECT_FALSE(card->selectButton->ActiveSelf());
  EXPECT_NE(store_.Flushed(SaveData::kSaveKey)->find("\"setBossNumber\":102"), std::string::npos);
}

// ---- treasures ----------------------------------------------------------------------------------

TEST_F(BossesTest, DrawPaysStonesAndAddsTheTreasure) {
  // The first draw costs 1 stone, so an empty purse must leave the button unpressable.
  Boot([](SaveData& r) { r.stone = 0; });
  FooterMenu4& menu = Menu4();
  EXPECT_EQ(menu.getNeedStoneAmount, 1);
  EXPECT_FALSE(menu.getButton->Pressable());

  SaveData::Instance().stone = 3;
  // Changing the record does not touch the button by itself; the refresh makes it see the 3
  // stones.
  Footer().Koushin();
  ASSERT_TRUE(menu.getButton->Pressable());
  auto* draw = static_cast<HihouGetPanel*>(Canvas().dialogPanel->hihouGetPanel);
  // The argument is how many treasures are still missing. None is owned here, so count - 1 is also
  // the last row of the table.
  draw->pickSource = [](int count) { return count - 1; };  // the last missing treasure
  // This must be a copy taken before the draw; a reference would follow the recomputed totals and
  // the comparison would always find them equal.
  const auto before = Ability::totalAbilityList;
  menu.PressHihouGetButton();
  game_->RunFrames(1);

  const SaveData& record = SaveData::Instance();
  const int last = static_cast<int>(Canvas().hihouMasterTable.All().size()) - 1;
  const HihouMaster& row = Canvas().hihouMasterTable.All()[static_cast<std::size_t>(last)];
  EXPECT_EQ(record.stone, 2);
  EXPECT_EQ(draw->lastHihouNumber, last);
  EXPECT_EQ(record.hihouDataList[static_cast<std::size_t>(last)]->level, 1);
  EXPECT_TRUE(draw->Object().ActiveInHierarchy());
  EXPECT_EQ(draw->hihouNameText->Text(), row.Name_en);
  EXPECT_NE(Ability::totalAbilityList, before);  // the totals were recomputed with it
  // The menu counts it and the next draw costs 1 + 1.
  EXPECT_EQ(menu.getNeedStoneAmount, 2);
  EXPECT_TRUE(menu.hihouContentList[static_cast<std::size_t>(last)]->Object().ActiveSelf());
  EXPECT_NE(store_.Flushed(SaveData::kSaveKey)->find("\"stone\":2"), std::string::npos);
}

TEST_F(BossesTest, LevelUpAndTheBonusCaption) {
  Boot([](SaveData& r) {
    r.stone = 10;
    r.hihouDataList[0]->level = 3;  // 0.05 → 15 %
    r.hihouDataList[1]->level = 1;  // 0.05 → 5 %
  });
  FooterMenu4& menu = Menu4();
  HihouContent& first = *menu.hihouContentList[0];
  EXPECT_EQ(first.hihouBonusText->Text(), "Benefit of Treasures +15%");
  EXPECT_EQ(first.needAmountText->Text(), "6");
  EXPECT_EQ(first.levelText->Text(), "Lv.3");
  // The menu's caption adds up the owned treasures: 15 % + 5 % = 20 %.
  EXPECT_EQ(menu.leftString, "20%");
  EXPECT_EQ(menu.rightString, "Benefit of Treasures");
  // Owned entries stack in table order.
  EXPECT_EQ(menu.hihouContentList[1]->Object().transform.position.y, menu.rowHeight);

  // Pays the 6 stones shown before the press, 10 - 6 = 4, and the texts change at once without a
  // Koushin from here.
  first.PressLevelUpButton();
  EXPECT_EQ(SaveData::Instance().stone, 4);
  EXPECT_EQ(SaveData::Instance().hihouDataList[0]->level, 4);
  EXPECT_EQ(first.hihouBonusText->Text(), "Benefit of Treasures +20%");
  // Treasure 0 now gives 20 % and treasure 1 still 5 %.
  EXPECT_EQ(menu.leftString, "25%");
  EXPECT_EQ(first.needAmountText->Text(), "8");
  EXPECT_FALSE(first.thisButton->Pressable());  // 4 stones left, 8 needed
}

TEST_F(BossesTest, NewTreasureRaisesTheTabBadgeUntilTheMenuIsOpened) {
  Boot([](SaveData& r) { r.hihouDataList[2]->level = 1; });
  game_->RunSeconds(0.05);
  EXPECT_TRUE(Footer().newImageList[4]->ActiveSelf());
  OpenTab(4);  // opening builds the menu again
  EXPECT_FALSE(Footer().newImageList[4]->ActiveSelf());
  // The mark runs through three values: 0 for a new treasure, 1 once an open menu has shown it, 2
  // after the next build with the menu closed.
  EXPECT_EQ(SaveData::Instance().hihouDataList[2]->showBoolInt, 1);
  EXPECT_TRUE(Menu4().hihouContentList[2]->newImage->ActiveSelf());
  // Closed again, the next build marks it seen.
  Tap("CommonCanvas/Footer/FooterBar/MenuParent/CloseButton");
  // Waits for the menu to close fully, because the refresh that follows has to count as one with
  // the menu closed.
  game_->RunSeconds(0.5);
  Footer().Koushin();
  game_->RunSeconds(0.05);
  EXPECT_EQ(SaveData::Instance().hihouDataList[2]->showBoolInt, 2);
  EXPECT_FALSE(Footer().newImageList[4]->ActiveSelf());
}

TEST_F(BossesTest, AllTreasuresOwnedHidesTheDraw) {
  Boot([](SaveData& r) {
    // Plenty of stones, so a lack of money cannot be the reason that the button is gone.
    r.stone = 1000;
    for (auto& h : r.hihouDataList) h->level = 1;
  });
  EXPECT_FALSE(Menu4().getButton->Object().ActiveSelf());
}

}  // namespace
}  // namespace orv
