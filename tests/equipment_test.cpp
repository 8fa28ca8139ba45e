// Equipment as a player meets it: collecting the stock through the acquisition popup, the
// equipment menu's slots and entries, wearing, NEW marks and the crystal draw, on the headless game.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/backend/headless/harness.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_widgets.h"
#include "game/battle/ability.h"
#include "game/battle/main_panel.h"
#include "engine/world/world.h"
#include "game/battle/hero.h"
#include "game/collections/soubi_content.h"
#include "game/collections/soubi_drop_item.h"
#include "game/collections/soubi_get_prefab.h"
#include "game/collections/soubi_stok.h"
#include "game/core/preference_store.h"
#include "game/core/save_data.h"
#include "game/scenes/game_scenes.h"
#include "game/ui/common_canvas.h"
#include "game/ui/footer_menu2.h"
#include "game/ui/footer_menus.h"
#include "game/ui/footer_panel.h"
#include "game/ui/header.h"
#include "game_test_fixture.h"

namespace orv {
namespace {

constexpr const char* kBar = "CommonCanvas/Footer/FooterBar/";
constexpr const char* kMenu2 = "CommonCanvas/Footer/FooterBar/MenuParent/Menus/Menu2/Menu2Content/";

// Boot, OpenTab, Footer, game_ and store_ come from GameTest. The helpers here reach the equipment
// menu's parts by number, so the tests can speak of entry 4 or slot 1.
class EquipmentTest : public GameTest {
 protected:
  // Each tap lets the game run a frame after it.
  void Tap(const std::string& path) override {
    GameTest::Tap(path);
    game_->RunFrames(1);
  }
  // The wait after the tap gives the menu time to close before the test goes on.
  void CloseMenu() {
    Tap(std::string(kBar) + "MenuParent/CloseButton");
    game_->RunSeconds(0.35);
  }

  // The open popups under the canvas.
  std::vector<SoubiGetPrefab*> Popups() {
    std::vector<SoubiGetPrefab*> out;
    GameObject& canvas = game_->Get("CommonCanvas");
    // Popups are direct children of the canvas. One already being destroyed can still be in the
    // list, so it is left out and a closed popup no longer counts.
    for (std::size_t i = 0; i < canvas.ChildCount(); ++i)
      if (auto* p = canvas.Child(i)->GetComponent<SoubiGetPrefab>(); p && !canvas.Child(i)->IsDestroying()) out.push_back(p);
    return out;
  }
  void ClosePopup() {
    game_->RunSeconds(0.35);  // past the background lock
    game_->Tap(225, 400);
    game_->RunFrames(1);
  }

  // An empty entry means the equipment is not owned and reads as 0. The first copy gives level 1
  // and each further copy adds one, so the level also counts copies.
  static int Level(int e) {
    const auto& d = SaveData::Instance().soubiDataList[static_cast<std::size_t>(e)];
    return d ? d->level : 0;
  }
  // Puts equipment straight into the record. The default for shown, 2, means already seen, so no
  // NEW mark appears unless a test asks for one.
  static void Own(SaveData& r, int e, int level, int shown = 2) { r.soubiDataList[static_cast<std::size_t>(e)] = SoubiData{shown, level}; }

  FooterMenu2& Menu() { return *game_->Get(std::string(kBar) + "MenuParent/Menus/Menu2").GetComponent<FooterMenu2>(); }
  SoubiContent& Entry(int e) { return *Menu().Content(e); }
  SoubiSlot& Slot(int s) { return *Menu().soubiSlotList[static_cast<std::size_t>(s)]; }
  // Finds the entry by its number in the menu and taps the middle of its frame.
  void TapEntry(int e) {
    const RectF r = ComputeUiFrame(Entry(e).Object()).Rect();
    game_->Tap(r.x + r.w / 2, r.y + r.h / 2);
    game_->RunFrames(1);
  }
  void TapSlot(int s) { Tap(std::string(kMenu2) + "Slots/Slot" + std::to_string(s)); }
  std::string HeadText(const char* side) {
    return game_->GetComponent<UiText>(std::string(kBar) + "MenuParent/Head/" + side).Text();
  }
  const SoubiMaster& Row(int e) { return CommonCanvas::s_CommonCanvas->soubiMasterTable.All()[static_cast<std::size_t>(e)]; }
};

TEST_F(EquipmentTest, StockCollectsOldestFirstThroughThePopupWithNewOnlyForAFirstCopy) {
  Boot();
  SoubiStok& stok = *Header::s_header->soubiStok;
  // Two copies of 3 and then one of 8. The taps below must hand them out in that order, and the
  // pair shows how a repeat differs from a first copy.
  stok.GetSoubiStok(3);
  stok.GetSoubiStok(3);
  stok.GetSoubiStok(8);

  Tap("CommonCanvas/Header/HeaderUI/SoubiStok");
  ASSERT_EQ(Popups().size(), 1u);
  SoubiGetPrefab& first = *Popups()[0];
  EXPECT_TRUE(first.newImage->ActiveSelf());
  EXPECT_EQ(first.soubiNameText->Text(), Row(3).Name_en);
  EXPECT_EQ(first.soubiImage->sprite, CommonCanvas::s_CommonCanvas->soubiImageList[3]);
  EXPECT_EQ(first.rareFrame->sprite, CommonCanvas::s_CommonCanvas->rareFrameImageList[static_cast<std::size_t>(Row(3).RareRate)]);
  EXPECT_EQ(Level(3), 1);
  // One tap takes only the front of the list: 3, 3, 8 becomes 3, 8.
  EXPECT_EQ(SaveData::Instance().soubiStokList, (std::vector<int>{3, 8}));

  // The popup is locked for a moment, then a tap anywhere closes it.
  game_->Tap(225, 400);
  game_->RunFrames(1);
  EXPECT_EQ(Popups().size(), 1u);
  ClosePopup();
  EXPECT_TRUE(Popups().empty());

  Tap("CommonCanvas/Header/HeaderUI/SoubiStok");
  ASSERT_EQ(Popups().size(), 1u);
  EXPECT_FALSE(Popups()[0]->newImage->ActiveSelf());  // a second copy is not new
  EXPECT_EQ(Level(3), 2);
  ClosePopup();

  Tap("CommonCanvas/Header/HeaderUI/SoubiStok");
  EXPECT_EQ(Level(8), 1);
  EXPECT_FALSE(stok.Object().ActiveSelf());  // emptied: the button goes
  SaveData::SetStore(&store_);               // what was saved comes back
  EXPECT_TRUE(SaveData::Instance().soubiStokList.empty());
  EXPECT_EQ(Level(3), 2);
}

TEST_F(EquipmentTest, MenuShowsOwnedEquipmentInATwoColumnGridWithCaptionsAndAbilityLines) {
  Boot([](SaveData& r) {
    // Entry 4 is given level 7, so its caption and ability amount differ from those of a fresh
    // copy.
    for (int e : {1, 4, 5, 9, 20}) Own(r, e, e == 4 ? 7 : 1);
  });
  OpenTab(2);
  const std::size_t total = CommonCanvas::s_CommonCanvas->soubiMasterTable.All().size();
  // Owned kinds over all kinds in the table; a level above 1 does not raise the first number.
  EXPECT_EQ(HeadText("LeftText"), "5/" + std::to_string(total));
  EXPECT_EQ(HeadText("RightText"), "Acquisition equipment");

  const int owned[] = {1, 4, 5, 9, 20};
  // The count is 1 for an owned number and 0 for any other, so this catches both an owned entry
  // that is hidden and an unowned one that shows.
  for (std::size_t i = 0; i < total; ++i)
    EXPECT_EQ(Entry(static_cast<int>(i)).Object().ActiveSelf(), std::count(std::begin(owned), std::end(owned), i) == 1) << i;
  // Table order, two to a row.
  for (int k = 0; k < 5; ++k) {
    const Vec2 p = Entry(owned[k]).Object().transform.position;
    // k % 2 is the column and k / 2 the row: the fifth entry, k = 4, belongs in column 0 of row 2.
    EXPECT_FLOAT_EQ(p.x, Menu().gridOrigin.x + Menu().columnWidth * static_cast<float>(k % 2)) << k;
    EXPECT_FLOAT_EQ(p.y, Menu().gridOrigin.y + Menu().rowHeight * static_cast<float>(k / 2)) << k;
  }
  // Three rows: the list grows to 3 × 75 + 85.
  EXPECT_FLOAT_EQ(Menu().contentParent->transform.size.y, 310);

  SoubiContent& e4 = Entry(4);
  EXPECT_EQ(e4.levelText->Text(), "Lv.7");
  EXPECT_EQ(e4.soubiNameText->Text(), Row(4).Name_en);
  const AbilityMaster& ability = CommonCanvas::s_CommonCanvas->abilityMasterTable.All()[static_cast<std::size_t>(Row(4).AbilityNumber)];
  const std::string& line = e4.abilityText->Text();
  // rfind with position 0 can match only at the start, so a result of 0 means the line begins with
  // the ability's name.
  EXPECT_EQ(line.rfind(ability.Name_en, 0), 0u) << line;
  // The amount comes right after the name, and stof stops reading at the unit. At level 7 it must
  // be Amount plus seven times AmountRate.
  EXPECT_NEAR(std::stof(line.substr(ability.Name_en.size())), Row(4).Amount + Row(4).AmountRate * 7, 1e-4) << line;
  EXPECT_TRUE(ability.Tani.empty() || line.ends_with(ability.Tani)) << line;
}

TEST_F(EquipmentTest, WearingReplacesWhatTheSelectedSlotHeldAndChangesTheTotalsAtOnce) {
  Boot([](SaveData& r) {
    Own(r, 0, 1);
    Own(r, 2, 3);
  });
  OpenTab(2);
  const int k0 = Row(0).AbilityNumber, k2 = Row(2).AbilityNumber;
  // The two must raise different abilities; otherwise putting 2 on would blur the check that 0 was
  // taken off.
  ASSERT_NE(k0, k2);
  // Totals before anything is worn. Only the differences from these are checked, whatever else
  // already counts towards them.
  const float base0 = Ability::totalAbilityList[static_cast<std::size_t>(k0)];
  const float base2 = Ability::totalAbilityList[static_cast<std::size_t>(k2)];

  TapEntry(0);
  EXPECT_EQ(SaveData::Instance().soubiSlotList[0], 0);
  // At level 1 the gain is Amount plus one AmountRate; the level 3 equipment below adds three.
  EXPECT_NEAR(Ability::totalAbilityList[static_cast<std::size_t>(k0)], base0 + Row(0).Amount + Row(0).AmountRate, 1e-5);
  EXPECT_FALSE(Entry(0).thisButton->Pressable());  // worn: cannot go into a second slot
  EXPECT_EQ(Entry(0).thisImage->color, FooterMenu2::selectColor);
  EXPECT_EQ(Slot(0).levelText->Text(), "Lv.1");
  EXPECT_TRUE(Slot(0).soubiImage->Object().ActiveSelf());

  TapEntry(2);
  EXPECT_EQ(SaveData::Instance().soubiSlotList[0], 2);
  // Replacing equipment 0 must take its whole share out again, back to the total before it was
  // worn.
  EXPECT_NEAR(Ability::totalAbilityList[static_cast<std::size_t>(k0)], base0, 1e-5);
  EXPECT_NEAR(Ability::totalAbilityList[static_cast<std::size_t>(k2)], base2 + Row(2).Amount + 3 * Row(2).AmountRate, 1e-5);
  EXPECT_TRUE(Entry(0).thisButton->Pressable());
  EXPECT_EQ(Entry(0).thisImage->color, FooterMenu2::miSoubiColor);
  EXPECT_EQ(Slot(0).levelText->Text(), "Lv.3");
  // The only open slot is the selected one: not pressable, drawn taller.
  EXPECT_FALSE(Slot(0).thisButton->Pressable());
  EXPECT_EQ(Slot(0).Object().transform.size, (Vec2{79, 50}));
}

TEST_F(EquipmentTest, SlotsOpenWithReincarnationsAndStayOpen) {
  // kaihouAmount 0, 1, 3, 6, 10 (Data/soubi_slots).
  struct Case {
    int reincarnations;
    // How many slots, counted from the first, should be open.
    int open;
  } const cases[] = {{0, 1}, {1, 2}, {2, 2}, {3, 3}, {9, 4}, {10, 5}};
  // A slot opens once the count reaches its kaihouAmount. A count of 9 reaches 0, 1, 3 and 6 but
  // not 10, so four are open; 10 opens the fifth.
  for (const Case& c : cases) {
    Boot([&](SaveData& r) { r.preStageCount = c.reincarnations; });
    for (int s = 0; s < 5; ++s) {
      const bool open = s < c.open;
      // In the list, -1 is an open slot with nothing in it and -10 a closed one; 0 and up is the
      // number of the equipment worn.
      EXPECT_EQ(SaveData::Instance().soubiSlotList[static_cast<std::size_t>(s)], open ? -1 : -10) << c.reincarnations << " " << s;
      EXPECT_EQ(Slot(s).disableImage->ActiveSelf(), !open) << c.reincarnations << " " << s;
      if (!open) {
        EXPECT_EQ(Slot(s).disableText->Text(), "Reincarnation\n" + std::to_string(Slot(s).kaihouAmount));
        EXPECT_FALSE(Slot(s).thisButton->Pressable());
        EXPECT_EQ(Slot(s).bgImage->color, FooterMenu2::miSoubiColor);
      }
    }
    // Ends this case's game, so the next Boot begins with its own count.
    TearDown();
  }

  // Opening writes into the record: the slot stays open whatever the count says later.
  Boot([](SaveData& r) { r.preStageCount = 3; });
  // With a count of 0, only the first slot would be open if the slots were worked out afresh.
  SaveData::Instance().preStageCount = 0;
  Footer().Koushin();
  EXPECT_EQ(SaveData::Instance().soubiSlotList[2], -1);
  EXPECT_FALSE(Slot(2).disableImage->ActiveSelf());
}

TEST_F(EquipmentTest, SelectingAnotherSlotMovesTheHighlightAndTheNextEquipmentGoesThere) {
  Boot([](SaveData& r) {
    r.preStageCount = 1;
    Own(r, 0, 1);
    Own(r, 1, 1);
    // Slot 0 already wears equipment 0, slot 1 is open and empty, and the other three are closed,
    // in line with one reincarnation.
    r.soubiSlotList = {0, -1, -10, -10, -10};
  });
  OpenTab(2);
  EXPECT_EQ(Entry(0).thisImage->color, FooterMenu2::selectColor);

  TapSlot(1);
  EXPECT_EQ(SoubiSlot::nowSelectSlotNumber, 1);
  // The selected slot is drawn 50 high and the others 45, so both sizes have to change when the
  // selection moves.
  EXPECT_EQ(Slot(1).Object().transform.size, (Vec2{79, 50}));
  EXPECT_EQ(Slot(0).Object().transform.size, (Vec2{79, 45}));
  EXPECT_TRUE(Slot(0).thisButton->Pressable());
  EXPECT_EQ(Slot(0).bgImage->color, FooterMenu2::soubiColor);
  // An entry has three colours: selectColor when worn in the selected slot, soubiColor when worn
  // in another one, and miSoubiColor when not worn.
  EXPECT_EQ(Entry(0).thisImage->color, FooterMenu2::soubiColor);  // worn elsewhere
  EXPECT_FALSE(Entry(0).thisButton->Pressable());

  TapEntry(1);
  // Equipment 1 goes into the selected slot 1, and slot 0 keeps what it had.
  EXPECT_EQ(SaveData::Instance().soubiSlotList, (std::array<int, 5>{0, 1, -10, -10, -10}));
  EXPECT_EQ(Entry(1).thisImage->color, FooterMenu2::selectColor);
}

TEST_F(EquipmentTest, NewMarkLightsTheTabWhileClosedThenShowsOnceAndIsSeen) {
  Boot([](SaveData& r) { Own(r, 6, 1, 0); });
  // showBoolInt moves from 0, owned but not shown yet, to 1 while its mark is on show, and then to
  // 2 once seen. It is read afresh on each call.
  auto state = [] { return SaveData::Instance().soubiDataList[6]->showBoolInt; };
  GameObject& badge = game_->Get(std::string(kBar) + "Tab2/New");
  EXPECT_TRUE(badge.ActiveSelf());
  EXPECT_EQ(state(), 0);  // not shown yet

  OpenTab(2);
  EXPECT_FALSE(badge.ActiveSelf());
  EXPECT_EQ(state(), 1);
  EXPECT_TRUE(Entry(6).newImage->ActiveSelf());
  // A refresh while the menu is open must not move the state on, or the mark would vanish before
  // the player closes the menu.
  Footer().Koushin();  // still showing: stays new
  EXPECT_EQ(state(), 1);

  CloseMenu();
  // With the menu closed, the same refresh takes the state from 1 to 2 and clears the mark.
  Footer().Koushin();
  EXPECT_EQ(state(), 2);
  EXPECT_FALSE(Entry(6).newImage->ActiveSelf());
  OpenTab(2);
  EXPECT_FALSE(Entry(6).newImage->ActiveSelf());

  // Pressing an entry marks it seen at once.
  SaveData::Instance().soubiDataList[7] = SoubiData{0, 1};
  Footer().Koushin();
  EXPECT_TRUE(Entry(7).newImage->ActiveSelf());
  TapEntry(7);
  EXPECT_EQ(SaveData::Instance().soubiDataList[7]->showBoolInt, 2);
  EXPECT_FALSE(Entry(7).newImage->ActiveSelf());
}

TEST_F(EquipmentTest, CrystalDrawPaysDrawsByMapNineAndIsPressableOnlyWhenAffordable) {
  // Enough for one draw at 50 but not for two: 70 leaves 20.
  Boot([](SaveData& r) { r.crystal = 70; });
  CommonCanvas::s_CommonCanvas->mainPanel->rollSource = [] { return 0.0f; };  // the rarest rank
  OpenTab(5);
  const std::string button = std::string(kBar) + "MenuParent/Menus/Menu5/Menu5Content/List/Content/GatyaRow/Button";
  UiButton* draw = game_->Get(button).GetComponent<UiButton>();
  ASSERT_TRUE(draw->Pressable());

  Tap(button);
  EXPECT_EQ(SaveData::Instance().crystal, 20);
  const auto& rarest = CommonCanvas::s_CommonCanvas->soubiRareRankList[3];
  int got = -1;
  // The test fixes the rank but not which equipment of that rank is drawn. Nothing was owned
  // before, so the one at level 1 is the new one.
  for (int e : rarest)
    if (Level(e) == 1) got = e;
  ASSERT_NE(got, -1);
  ASSERT_EQ(Popups().size(), 1u);
  EXPECT_TRUE(Popups()[0]->newImage->ActiveSelf());
  EXPECT_EQ(Popups()[0]->soubiNameText->Text(), Row(got).Name_en);
  EXPECT_TRUE(game_->Get(std::string(kBar) + "Tab2/New").ActiveSelf());  // the menu has a new entry
  EXPECT_FALSE(draw->Pressable());  // 20 left, the draw costs 50
}

TEST_F(EquipmentTest, AFieldItemGivesOneEquipmentToTheHeroAndStaysTakenUntilItsFlagIsCleared) {
  Boot();
  CommonCanvas::s_CommonCanvas->mainPanel->rollSource = [] { return 100.0f; };  // the commonest rank
  ASSERT_NE(Hero::s_hero, nullptr);
  const auto& sprites = CommonCanvas::s_CommonCanvas->soubiImageList;
  // Builds a field item by hand. Its number and both pictures are set before the frame runs,
  // because the item needs its number, 4, to find its flag in dropSoubiList.
  auto place = [&] {
    GameObject& obj = game_->engine().CreateObject("DropItem");
    auto& item = obj.AddComponent<SoubiDropItem>();
    item.itemImage = &obj.AddComponent<SpriteRenderer>();
    item.dropSoubiNumber = 4;
    item.image0 = sprites[0];
    item.image1 = sprites[1];
    game_->RunFrames(1);
    return &item;
  };
  // Adds up the levels of everything owned, so a repeat of the same equipment would count as well.
  auto owned = [] {
    int copies = 0;
    for (const auto& d : SaveData::Instance().soubiDataList) copies += d ? d->level : 0;
    return copies;
  };

  SoubiDropItem* item = place();
  EXPECT_FALSE(item->isGotDropItem);
  EXPECT_EQ(item->itemImage->sprite, sprites[0]);

  GameObject& other = game_->engine().CreateObject("NotTheHero");
  // Something other than the hero touches the item, and nothing may be given.
  item->OnTriggerEnter(other);
  EXPECT_EQ(owned(), 0);

  // The hero takes it through a collision here and touches it through the trigger later, so both
  // ways are tried.
  item->OnCollisionEnter(Hero::s_hero->Object());
  EXPECT_EQ(owned(), 1);
  int got = -1;
  for (int e : CommonCanvas::s_CommonCanvas->soubiRareRankList[0])
    if (Level(e) == 1) got = e;
  EXPECT_NE(got, -1);  // drawn by map row 5's odds: a roll of 100 is the commonest rank
  EXPECT_EQ(Popups().size(), 1u);
  EXPECT_TRUE(item->isGotDropItem);
  // image0 is the picture of an item still lying there, image1 that of one already taken.
  EXPECT_EQ(item->itemImage->sprite, sprites[1]);
  EXPECT_EQ(SaveData::Instance().dropSoubiList[4], 1);
  // Attaching the store again makes the record come from what was saved, so the flag and the
  // equipment must both have been written by then.
  SaveData::SetStore(&store_);  // saved at once
  EXPECT_EQ(SaveData::Instance().dropSoubiList[4], 1);
  EXPECT_EQ(owned(), 1);

  // The item is still in the scene after being taken, so its own state has to stop a second gift.
  item->OnTriggerEnter(Hero::s_hero->Object());  // taken: nothing more
  EXPECT_EQ(owned(), 1);

  // A later visit finds it taken; once the flag is cleared it lies there again.
  EXPECT_TRUE(place()->isGotDropItem);
  SaveData::Instance().dropSoubiList[4] = 0;
  SoubiDropItem* again = place();
  EXPECT_FALSE(again->isGotDropItem);
  EXPECT_EQ(again->itemImage->sprite, sprites[0]);
}

}  // namespace
}  // namespace orv
