// The shop as a player meets it: walking into the shopkeeper, the rolled offers and their prices,
// buying with white balls, and the crystal shop's first-day countdown box.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/backend/headless/harness.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_widgets.h"
#include "game/battle/hero.h"
#include "game/collections/soubi_get_prefab.h"
#include "game/core/preference_store.h"
#include "game/core/save_data.h"
#include "game/field/field_objects.h"
#include "game/scenes/game_scenes.h"
#include "game/ui/avatar_drop_item.h"
#include "game/ui/common_canvas.h"
#include "game/ui/footer_menus.h"
#include "game/ui/limit_kakin_content.h"
#include "game/ui/shop_panel.h"
#include "game_test_fixture.h"

namespace orv {
namespace {

TEST(LimitTime, WritesHoursMinutesSecondsWithoutLeadingZeros) {
  // Each text is worked out from whole seconds: 86400 - 1 leaves 23 hours, 59 minutes and 59
  // seconds, while 3600 * 23 + 5 * 60 + 7 = 83107 gives "23:5:7", with no zero put before the 5 or
  // the 7.
  struct Case {
    long long seconds;
    const char* text;
  };
  for (const Case c : {Case{31, "0:0:31"}, Case{86400 - 1, "23:59:59"}, Case{3600 * 23 + 5 * 60 + 7, "23:5:7"},
                       Case{0, "0:0:0"}}) {
    // The string starts with old text because FormatLimitTime has to replace what it is given;
    // appending would leave "stale" in front of the result.
    std::string out = "stale";
    FormatLimitTime(c.seconds, out);
    EXPECT_EQ(out, c.text) << c.seconds;
  }
}

// The trailing slash lets a child's path be added directly, as in kShop + "KakuninPanel".
constexpr const char* kShop = "CommonCanvas/DialogPanel/ShopPanel/";

class ShopTest : public GameTest {
 protected:
  // Title → start → map 0 on a record with every tutorial seen, edited by `prepare`.
  void Boot(const Prepare& prepare = {}) {
    SaveRecord([&](SaveData& r) {
      // The tutorials are marked as seen before `prepare` runs, so a test's own edits have the
      // last word.
      r.tutorialBoolIntList.fill(1);
      if (prepare) prepare(r);
    });
    StartFromTitle();
    // A failed ASSERT inside a helper leaves just that helper, so the fatal state is checked here
    // before waiting for a map that would not come.
    if (HasFatalFailure()) return;
    ReachMap("Map0");
  }

  // Each tap lets the game run a frame after it.
  void Tap(const std::string& path) override {
    GameTest::Tap(path);
    game_->RunFrames(1);
  }
  void TapObject(GameObject& obj) {
    // The tap goes to the centre of the frame the layout gives the object, so it goes through the
    // game's input instead of calling the button's handler.
    const RectF r = ComputeUiFrame(obj).Rect();
    game_->Tap(r.x + r.w / 2, r.y + r.h / 2);
    game_->RunFrames(1);
  }
  // The hero walks into map 0's shopkeeper.
  void MeetShopkeeper() {
    ShopNPC* npc = game_->FindObjectOfType<ShopNPC>();
    ASSERT_NE(npc, nullptr);
    // The collision is reported straight to the shopkeeper with the hero's object, so the hero's
    // position on the map plays no part.
    npc->OnCollisionEnter(Hero::s_hero->Object());
    game_->RunSeconds(0.55);  // popped in, background unlocked
  }
  ShopPanel& Shop() { return game_->GetComponent<ShopPanel>("CommonCanvas/DialogPanel/ShopPanel"); }
  GameObject& Kakunin() { return game_->Get(std::string(kShop) + "KakuninPanel"); }
  // Buys through the real two steps: the tap on the slot has to open the confirmation panel, and
  // its Yes button then completes the purchase. The slot must be affordable, or the panel stays
  // closed and the assertion stops the helper.
  void Buy(ShopSlotContent& slot) {
    TapObject(slot.Object());
    ASSERT_TRUE(Kakunin().ActiveSelf());
    Tap(std::string(kShop) + "KakuninPanel/Box/YesButton");
  }
  SaveData& Stored() {
    // Setting the store again drops the record held in memory, so Instance() reads it back from
    // store_. A value that the game changed but did not save would therefore show its old state
    // here.
    SaveData::SetStore(&store_);
    return SaveData::Instance();
  }
  template <class T>
  std::size_t PopupCount() {
    // Looks at the canvas's direct children and leaves out those already marked for destruction,
    // which can still be in the child list for a while.
    std::size_t n = 0;
    GameObject& canvas = game_->Get("CommonCanvas");
    for (std::size_t i = 0; i < canvas.ChildCount(); ++i)
      if (canvas.Child(i)->GetComponent<T>() && !canvas.Child(i)->IsDestroying()) ++n;
    return n;
  }
  int SoubiRows() { return static_cast<int>(CommonCanvas::s_CommonCanvas->soubiMasterTable.All().size()); }
};

TEST_F(ShopTest, OffersAreTheLowestUnownedAvatarsAtTheirSquareAndRandomEquipmentCheaperByNumber) {
  Boot([](SaveData& r) {
    // With avatars 0 to 2 owned, the lowest one left to offer is number 3, so slot i holds avatar
    // 3 + i.
    for (int a : {0, 1, 2}) r.heroAvatarGetBoolIntList[static_cast<std::size_t>(a)] = 1;
    r.whiteBall = 30;
  });
  MeetShopkeeper();
  ASSERT_TRUE(Shop().Object().ActiveSelf());
  EXPECT_EQ(game_->GetComponent<UiText>(std::string(kShop) + "Have/WhiteStoneAmount").Text(), "30");

  ASSERT_EQ(Shop().avatarList.size(), 8u);
  // The price is the avatar number squared: avatar 3 costs 9 and avatar 10, in the eighth slot,
  // costs 100. With 30 white balls the slots at 9, 16 and 25 can be pressed and the one at 36
  // cannot.
  const int prices[] = {9, 16, 25, 36, 49, 64, 81, 100};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    ShopAvatarContent& slot = *Shop().avatarList[static_cast<std::size_t>(i)];
    EXPECT_TRUE(slot.Object().ActiveSelf());
    EXPECT_EQ(slot.shopContent.syurui, 0);
    EXPECT_EQ(slot.shopContent.contentNum, 3 + i);
    EXPECT_EQ(slot.shopContent.amount, prices[i]);
    EXPECT_EQ(slot.amount->Text(), std::to_string(prices[i]));
    EXPECT_EQ(slot.image->sprite, AvatarPortrait(game_->engine(), 3 + i));
    EXPECT_EQ(slot.button->Pressable(), prices[i] <= 30);
  }
  // Without this check an empty list would let the loop below pass without looking at a single
  // offer.
  ASSERT_FALSE(Shop().soubiList.empty());
  for (ShopSoubiContent* slot : Shop().soubiList) {
    const ShopContent& s = slot->shopContent;
    EXPECT_TRUE(slot->Object().ActiveSelf());
    EXPECT_EQ(s.syurui, 1);
    ASSERT_GE(s.contentNum, 0);
    ASSERT_LT(s.contentNum, SoubiRows());
    // The price falls as the number rises: the table's last row costs 3, and row 0 costs three
    // times the number of rows.
    EXPECT_EQ(s.amount, 3 * (SoubiRows() - s.contentNum));
    EXPECT_EQ(slot->image->sprite, CommonCanvas::s_CommonCanvas->soubiImageList[static_cast<std::size_t>(s.contentNum)]);
    EXPECT_EQ(slot->button->Pressable(), s.amount <= 30);
  }
}

TEST_F(ShopTest, BuyingAnAvatarPaysGrantsSavesAndLocksWhatIsNoLongerAffordable) {
  Boot([](SaveData& r) {
    for (int a : {0, 1, 2}) r.heroAvatarGetBoolIntList[static_cast<std::size_t>(a)] = 1;
    r.whiteBall = 30;
  });
  SaveData::Instance().getAvatarAmount = 3;  // the first-run set-up counted only avatar 0
  MeetShopkeeper();
  ShopAvatarContent& cheapest = *Shop().avatarList[0];  // avatar 3 at 9
  ShopAvatarContent& next = *Shop().avatarList[1];      // avatar 4 at 16
  ASSERT_TRUE(next.button->Pressable());

  // Saying no buys nothing.
  TapObject(cheapest.Object());
  ASSERT_TRUE(Kakunin().ActiveSelf());
  Tap(std::string(kShop) + "KakuninPanel/Box/NoButton");
  EXPECT_FALSE(Kakunin().ActiveSelf());
  EXPECT_EQ(SaveData::Instance().whiteBall, 30);

  Buy(cheapest);
  EXPECT_FALSE(Kakunin().ActiveSelf());
  EXPECT_FALSE(cheapest.Object().ActiveSelf());  // gone until the next roll
  EXPECT_EQ(PopupCount<AvatarGetPrefab>(), 1u);
  EXPECT_EQ(game_->GetComponent<UiText>(std::string(kShop) + "Have/WhiteStoneAmount").Text(), "21");
  // 21 left: the 16 one still, nothing dearer.
  EXPECT_TRUE(next.button->Pressable());
  EXPECT_FALSE(Shop().avatarList[2]->button->Pressable());
  for (ShopSoubiContent* slot : Shop().soubiList) EXPECT_EQ(slot->button->Pressable(), slot->shopContent.amount <= 21);

  // Read last, since reloading the record replaces the one the open panel works with. The expected
  // values are 30 - 9 = 21 white balls, and the count of 3 raised to 4.
  SaveData& stored = Stored();
  EXPECT_EQ(stored.whiteBall, 21);
  EXPECT_EQ(stored.heroAvatarGetBoolIntList[3], 1);
  EXPECT_EQ(stored.getAvatarAmount, 4);
}

TEST_F(ShopTest, BuyingEquipmentWithExactlyThePriceAddsALevelWithItsPopup) {
  Boot([](SaveData& r) { r.whiteBall = 100000; });
  MeetShopkeeper();
  ShopSoubiContent& slot = *Shop().soubiList[0];
  // The equipment offer is rolled at random, so its number and price are read from the slot and
  // the white balls are then set around that price.
  const int e = slot.shopContent.contentNum, price = slot.shopContent.amount;
  SaveData::Instance().whiteBall = price - 1;
  // The white balls were changed behind the panel's back; Koshin makes it work out again which
  // slots can be pressed.
  Shop().Koshin();
  EXPECT_FALSE(slot.button->Pressable());
  SaveData::Instance().whiteBall = price;  // white balls are enough when they cover the price
  Shop().Koshin();
  EXPECT_TRUE(slot.button->Pressable());
  Buy(slot);
  EXPECT_FALSE(slot.Object().ActiveSelf());
  EXPECT_EQ(PopupCount<SoubiGetPrefab>(), 1u);
  SaveData& stored = Stored();
  EXPECT_EQ(stored.whiteBall, 0);
  ASSERT_TRUE(stored.soubiDataList[static_cast<std::size_t>(e)].has_value());
  EXPECT_EQ(stored.soubiDataList[static_cast<std::size_t>(e)]->level, 1);
}

TEST_F(ShopTest, WithEveryShopAvatarOwnedNoAvatarSlotShowsAndOnlyTheVersusBaseRollsAgain) {
  Boot([](SaveData& r) {
    for (int a = 0; a < 30; ++a) r.heroAvatarGetBoolIntList[static_cast<std::size_t>(a)] = 1;
    r.whiteBall = 100000;
  });
  MeetShopkeeper();
  for (ShopAvatarContent* slot : Shop().avatarList) EXPECT_FALSE(slot->Object().ActiveSelf());

  // A bought offer stays gone on a second visit to the same scene...
  Buy(*Shop().soubiList[0]);
  // The dialog is closed before the shopkeeper is met again, so the next meeting opens the shop
  // anew instead of finding it still open.
  CommonCanvas::s_CommonCanvas->dialogPanel->CloseDialogPanel();
  MeetShopkeeper();
  EXPECT_FALSE(Shop().soubiList[0]->Object().ActiveSelf());
  CommonCanvas::s_CommonCanvas->dialogPanel->CloseDialogPanel();

  // ...and after a map change (walking between maps must not re-roll the offers)...
  game_->engine().Scenes().LoadScene("Map0");
  game_->RunFrames(2);
  MeetShopkeeper();
  EXPECT_FALSE(Shop().soubiList[0]->Object().ActiveSelf());
  CommonCanvas::s_CommonCanvas->dialogPanel->CloseDialogPanel();

  // ...until the versus base starts, whose own shopkeeper sells the new roll.
  game_->engine().Scenes().LoadScene("Taisen");
  game_->RunFrames(2);
  MeetShopkeeper();
  EXPECT_TRUE(Shop().soubiList[0]->Object().ActiveSelf());
}

class LimitKakinTest : public ShopTest {
 protected:
  // The argument true lets the search find an inactive box too, which is needed once the offer has
  // ended and the box has hidden itself.
  LimitKakinContent& Box() { return *game_->FindObjectOfType<LimitKakinContent>(true); }
  // The box's clock reads `seconds` after the first start.
  void ClockAt(long long seconds) {
    // The first start is copied into the lambda, so the box's clock stands still at that start
    // plus `seconds` until ClockAt is called again, however many frames run.
    const auto first = SaveData::Instance().firstLoginTime.ToLocalSeconds();
    Box().now = [first, seconds] { return LocalDateTime::FromLocalSeconds(first + std::chrono::seconds(seconds)); };
  }
  void OpenCrystalShop() {
    Tap("CommonCanvas/Footer/FooterBar/Tab5/Button");
    game_->RunSeconds(0.25);
  }
  GameObject& Content() { return *game_->FindObjectOfType<FooterMenu5>(true)->contentParent; }
};

TEST_F(LimitKakinTest, CountsDownTheFirstDayThenClosesForGoodAndCutsTheList) {
  Boot();
  OpenCrystalShop();
  // Out of the part of the list that stays once the offer is over, which ends with its last row.
  const float kept = game_->FindObjectOfType<FooterMenu5>(true)->closedOfferHeight;
  EXPECT_GE(Box().Object().transform.position.y, kept);
  const Transform& lastRow = game_->Get("CommonCanvas/Footer/FooterBar/MenuParent/Menus/Menu5/Menu5Content/List/Content/GatyaRow").transform;
  EXPECT_GE(kept, lastRow.position.y + lastRow.size.y);
  EXPECT_LE(kept, lastRow.position.y + lastRow.size.y + 10) << "no empty space below the last row";
  // This is 86369 seconds after the first start, and 86400 - 86369 = 31 seconds remain.
  ClockAt(23 * 3600 + 59 * 60 + 29);
  game_->RunFrames(1);
  EXPECT_EQ(Box().limitTimeText->Text(), "0:0:31");
  ClockAt(86400);  // exactly a day: still running
  game_->RunFrames(1);
  EXPECT_TRUE(Box().Object().ActiveSelf());
  EXPECT_EQ(Box().limitTimeText->Text(), "0:0:0");

  // One second past the day is the first whole second at which the offer counts as over: the box
  // hides, the list shrinks and the flag is saved.
  ClockAt(86401);
  game_->RunFrames(1);
  EXPECT_FALSE(Box().Object().ActiveSelf());
  EXPECT_EQ(Content().transform.size.y, kept);
  EXPECT_EQ(Stored().isLimitedKakinBoolInt, 1);
}

TEST_F(LimitKakinTest, AfterTheOfferIsOverARestartNeverCountsAgain) {
  Boot([](SaveData& r) { r.isLimitedKakinBoolInt = 1; });
  OpenCrystalShop();
  // If the countdown still ran, 100 seconds after the first start would show "23:58:20"; the
  // stored flag wins over the clock, and the text stays empty.
  ClockAt(100);  // even with the clock set back
  game_->RunFrames(2);
  EXPECT_EQ(Box().limitTimeText->Text(), "");
  EXPECT_EQ(Content().transform.size.y, game_->FindObjectOfType<FooterMenu5>(true)->closedOfferHeight);
}

}  // namespace
}  // namespace orv
