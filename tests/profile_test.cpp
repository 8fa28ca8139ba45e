// The profile as a player meets it: the dialog from the hero's portrait, choosing an avatar,
// renaming, the records popup and the avatar pickups on the field; plus the records' wording and
// the avatar choice rules on plain records.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/backend/headless/harness.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_text_input.h"
#include "engine/ui/ui_widgets.h"
#include "engine/world/world.h"
#include "game/battle/characters.h"
#include "game/battle/hero.h"
#include "game/core/preference_store.h"
#include "game/core/save_data.h"
#include "game/field/touch_point.h"
#include "game/scenes/game_scenes.h"
#include "game/ui/avatar_drop_item.h"
#include "game/ui/common_canvas.h"
#include "game/ui/dialog_panel.h"
#include "game/ui/footer_panel.h"
#include "game/ui/hero_content.h"
#include "game/ui/hero_status_panel.h"
#include "game/ui/jisseki_prefab.h"
#include "game_test_fixture.h"

namespace orv {
namespace {

// ---- rules on plain records ----

class RecordRules : public ::testing::Test {
 protected:
  // Hands SaveData the fixture's in-memory store, so each test works on a record of its own.
  void SetUp() override { SaveData::SetStore(&store_); }
  // The store dies with the fixture, so SaveData has to let go of the pointer first.
  void TearDown() override { SaveData::SetStore(nullptr); }
  // Sets ownership flags only. The separate counter getAvatarAmount stays as it was, which is
  // enough for the selection rules tested here.
  static void Own(std::initializer_list<int> avatars) {
    for (int a : avatars) SaveData::Instance().heroAvatarGetBoolIntList[static_cast<std::size_t>(a)] = 1;
  }
  MemoryPreferenceStore store_;
};

// MakeJissekiTexts takes the record, the seconds of the current run, the language and the number
// of ally table rows. Only the record's part of the play time is stored; the run's seconds are
// added when the texts are made.
TEST_F(RecordRules, PlayTimeAndCountsReadInEachLanguage) {
  SaveData& r = SaveData::Instance();
  // 3725 s split as 1 * 3600 + 2 * 60 + 5, which gives "1:02:05".
  r.totalPlayTime = 3700;  // + 25 s of this run = 3725 s
  r.zakoGekihaCount = 12;
  r.bossGekihaCount = 3;
  // Starts below mugenStageMax, so the expected endless best is 55 until this value is raised past
  // it further down.
  r.stageNumberList[14] = 40;
  r.mugenStageMax = 55;
  // In the order battles, wins, losses, as the expected texts read them.
  r.pvpResultList = {10, 7, 3};
  r.totalDragonStone = 8;
  r.preStageCount = 2;

  // One row per language. Language 0 attaches a counter word to each number, while 1 and 3 share
  // the plain form; language 2 is covered by the last play time check of this test.
  struct Case {
    int language;
    const char *playTime, *zako, *boss, *mugen, *pvp, *dragonStone, *tensei;
  };
  const Case cases[] = {
      {0, "1時間2分5秒", "12匹", "3体", "55ステージ", "10戦 7勝3負", "8個", "2回"},
      {1, "1:02:05", "12", "3", "55", "10 BATTLE 7-3", "8", "2"},
      {3, "1:02:05", "12", "3", "55", "10 BATTLE 7-3", "8", "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    const JissekiTexts t = MakeJissekiTexts(r, 25, c.language, 0);
    EXPECT_EQ(t.playTime, c.playTime);
    EXPECT_EQ(t.zako, c.zako);
    EXPECT_EQ(t.boss, c.boss);
    EXPECT_EQ(t.mugen, c.mugen);
    EXPECT_EQ(t.pvp, c.pvp);
    EXPECT_EQ(t.dragonStone, c.dragonStone);
    EXPECT_EQ(t.tensei, c.tensei);
  }
  // The endless best is the current stage when that is further.
  r.stageNumberList[14] = 60;
  // 60 now beats the recorded 55. With 0 run seconds and 0 ally rows, nothing else feeds into this
  // text.
  EXPECT_EQ(MakeJissekiTexts(r, 0, 1, 0).mugen, "60");
  // Hours are not padded and may pass 24; minutes and seconds always take two digits.
  r.totalPlayTime = 3 * 3600 + 144;
  // The 144 s above the three hours are 2 * 60 + 24.
  EXPECT_EQ(MakeJissekiTexts(r, 0, 1, 0).playTime, "3:02:24");
  EXPECT_EQ(MakeJissekiTexts(r, 0, 0, 0).playTime, "3時間2分24秒");
  r.totalPlayTime = 100 * 3600 + 59 * 60;
  // The single second of this run must come out as "01", and 100 hours must not wrap into days.
  EXPECT_EQ(MakeJissekiTexts(r, 1, 2, 0).playTime, "100:59:01");
}

TEST_F(RecordRules, FullyStrengthenedAlliesCountOnlyTableRowsAtOneHundredOrMore) {
  SaveData& r = SaveData::Instance();
  // The rows differ only in the third value, the one compared with 100. Of the first three, 100
  // and 250 count and 99 does not; the fourth would count too but lies past the row limit of 3, so
  // the answer is 2.
  r.friendDataList[0] = FriendData{5, 0, 100};
  r.friendDataList[1] = FriendData{5, 0, 99};
  r.friendDataList[2] = FriendData{5, 0, 250};
  r.friendDataList[3] = FriendData{5, 0, 100};  // beyond the table's three rows
  EXPECT_EQ(MakeJissekiTexts(r, 0, 0, 3).maxFriend, "2人");
}

TEST_F(RecordRules, APickupGivesOnlyUnownedAvatarsOfItsGroup) {
  // Leaves 16 as the one unowned avatar of group 1, so every draw has to return it although other
  // groups still have unowned avatars.
  Own({10, 11, 12, 13, 14, 15});
  for (int i = 0; i < 20; ++i) EXPECT_EQ(HeroStatusPanel::SelectNewAvatarNumber(1), 16);
  Own({16});
  // With the group complete there is nothing to give, and -1 says so; an unknown group gets the
  // same answer.
  EXPECT_EQ(HeroStatusPanel::SelectNewAvatarNumber(1), -1);
  EXPECT_EQ(HeroStatusPanel::SelectNewAvatarNumber(3), -1);   // no such group
  EXPECT_EQ(HeroStatusPanel::SelectNewAvatarNumber(-1), -1);

  // Group 2 with two left: both come up, nothing else does.
  Own({17, 18, 19, 20, 22, 24});
  std::set<int> seen;
  // The choice is random, so it is repeated often enough that both candidates practically must
  // turn up. The set drops the repeats and would also expose any avatar from outside the group.
  for (int i = 0; i < 200; ++i) seen.insert(HeroStatusPanel::SelectNewAvatarNumber(2));
  EXPECT_EQ(seen, (std::set<int>{21, 23}));
}

TEST_F(RecordRules, TheShopListIsEveryUnownedAvatarBelowThirtyAscending) {
  SaveData::Instance().heroAvatarGetBoolIntList[0] = 1;
  // 29 is the highest number the list can hold, so owning it tests the upper edge; owning 5 tests
  // a gap in the middle.
  Own({1, 2, 5, 29, 30, 31});
  std::vector<int> expected;
  for (int n = 3; n < 29; ++n)
    if (n != 5) expected.push_back(n);
  // Comparing vectors checks the ascending order as well as the members: 3 to 28 without 5, 25
  // entries.
  EXPECT_EQ(HeroStatusPanel::GetAllNewAvatarNumberList(), expected);
}

// ---- the booted game ----

constexpr const char* kMenu0 = "CommonCanvas/Footer/FooterBar/MenuParent/Menus/Menu0/Menu0Content/";
// Like the menu prefix above, it ends in a slash so that a child path can be appended directly.
constexpr const char* kPanel = "CommonCanvas/DialogPanel/HeroStatusPanel/";

// Runs the whole game in the headless harness. A test calls Boot first, then usually OpenProfile,
// acts through taps, and compares the live record with what Stored() reads back.
class ProfileTest : public GameTest {
 protected:
  // Boots to map `map` from a record that `prepare` may change first (tutorials already seen).
  void Boot(const Prepare& prepare = {}, int map = 0) {
    // The defaults come before `prepare`, so a test can override them. The wait at the end still
    // goes by `map`, so the starting map is chosen with that argument and not inside `prepare`.
    SaveRecord([&](SaveData& r) {
      r.tutorialBoolIntList.fill(1);
      r.firstGameSceneBoolInt = 1;
      r.nowMapNumber = map;
      if (prepare) prepare(r);
    });
    StartFromTitle();
    // A fatal assertion in a helper leaves only that helper, so Boot has to look for one itself
    // before it waits for the map.
    if (HasFatalFailure()) return;
    ReachMap(CommonCanvas::MapSceneName(map));
  }

  // Each tap lets the game run a frame after it.
  void Tap(const std::string& path) override {
    GameTest::Tap(path);
    // Taps by coordinates go straight to the harness and skip this, so tests that use them run the
    // frame themselves.
    game_->RunFrames(1);
  }
  // Goes the player's way: footer tab 0, then the portrait in the hero row. The pauses let each
  // step finish opening before the next tap.
  void OpenProfile() {
    Tap("CommonCanvas/Footer/FooterBar/Tab0/Button");
    game_->RunSeconds(0.25);
    Tap(std::string(kMenu0) + "HeroRow/HeroImage");
    game_->RunSeconds(0.45);  // popped in, background unlocked
  }
  HeroStatusPanel& Panel() { return game_->GetComponent<HeroStatusPanel>("CommonCanvas/DialogPanel/HeroStatusPanel"); }
  AvatarImage& Slot(int i) { return *Panel().avatarImageList.at(static_cast<std::size_t>(i)); }
  std::string PanelText(const std::string& path) { return game_->GetComponent<UiText>(kPanel + path).Text(); }
  // The stored record, as a fresh run would read it.
  SaveData& Stored() {
    // Setting the store again makes Instance() read the record afresh, so unsaved changes are gone
    // afterwards. Check the live values before calling this: a worn avatar that was not saved
    // reads 4 before and 0 after.
    SaveData::SetStore(&store_);
    return SaveData::Instance();
  }
  // Looks at the direct children of the canvas only, and leaves out those already marked for
  // destruction, so a popup counts as closed even while its object is still attached.
  template <class T>
  std::vector<T*> Popups() {
    std::vector<T*> out;
    GameObject& canvas = game_->Get("CommonCanvas");
    for (std::size_t i = 0; i < canvas.ChildCount(); ++i)
      if (auto* p = canvas.Child(i)->GetComponent<T>(); p && !canvas.Child(i)->IsDestroying()) out.push_back(p);
    return out;
  }
};

TEST_F(ProfileTest, ThePortraitOpensTheProfileWithNameStatusBonusAndGrid) {
  Boot([](SaveData& r) {
    r.heroName = "Mira";
    r.heroLevel = 7;
    r.heroAvatarNumber = 2;
    for (int a : {0, 2, 5}) r.heroAvatarGetBoolIntList[static_cast<std::size_t>(a)] = 1;
    // The counter is stored apart from the flags, so it is set to match the three avatars owned
    // above.
    r.getAvatarAmount = 3;
  });
  OpenProfile();
  ASSERT_TRUE(game_->Get("CommonCanvas/DialogPanel").ActiveSelf());
  EXPECT_TRUE(Panel().Object().ActiveSelf());
  EXPECT_EQ(PanelText("TitleBar/HeroNameText"), "Mira");
  EXPECT_EQ(PanelText("StatusText"),
            "7\n" + DamageCalcMaster::CalcTani(CommonCanvas::s_CommonCanvas->characters->CalcHeroDamage()));
  EXPECT_EQ(PanelText("AvatarBox/HeroRateText"), "200 %");
  const std::size_t slots = Panel().avatarImageList.size();
  EXPECT_EQ(slots, 30u);
  EXPECT_EQ(PanelText("AvatarBox/GetAvatarAmountText"), "3/" + std::to_string(slots));
  EXPECT_EQ(Panel().heroImage->sprite, AvatarPortrait(game_->engine(), 2));

  struct Want {
    int slot;
    bool owned, worn;
  };
  // Covers owned but not worn, not owned, worn, and the last of the 30 slots.
  for (const Want w : {Want{0, true, false}, Want{1, false, false}, Want{2, true, true}, Want{5, true, false},
                       Want{29, false, false}}) {
    SCOPED_TRACE(w.slot);
    AvatarImage& s = Slot(w.slot);
    EXPECT_EQ(s.num, w.slot);
    EXPECT_EQ(s.avatarImage->sprite, AvatarPortrait(game_->engine(), w.slot));
    EXPECT_EQ(s.avatarImage->color, w.owned ? AvatarImage::whiteColor : AvatarImage::darkColor);
    // Ownership decides whether a slot can be pressed; being worn changes only its background
    // colour.
    EXPECT_EQ(s.button->Pressable(), w.owned);
    EXPECT_EQ(s.imageBG->color, w.worn ? AvatarImage::selectColor : AvatarImage::whiteColor);
  }
}

TEST_F(ProfileTest, PressingAnOwnedSlotWearsItEverywhereWithoutSaving) {
  Boot([](SaveData& r) {
    for (int a : {0, 4}) r.heroAvatarGetBoolIntList[static_cast<std::size_t>(a)] = 1;
    r.getAvatarAmount = 2;
  });
  OpenProfile();
  // An unowned slot cannot be pressed.
  const RectF locked = ComputeUiFrame(Slot(3).Object()).Rect();
  // Taps the centre of the slot's computed frame, so the press goes through real hit testing and
  // not straight to the handler.
  game_->Tap(locked.x + locked.w / 2, locked.y + locked.h / 2);
  game_->RunFrames(1);
  // The record began with avatar 0, so 0 means the press changed nothing.
  EXPECT_EQ(SaveData::Instance().heroAvatarNumber, 0);

  const RectF r = ComputeUiFrame(Slot(4).Object()).Rect();
  game_->Tap(r.x + r.w / 2, r.y + r.h / 2);
  game_->RunFrames(1);
  EXPECT_EQ(SaveData::Instance().heroAvatarNumber, 4);
  EXPECT_EQ(Slot(4).imageBG->color, AvatarImage::selectColor);
  // The slot worn before must lose its highlight, or two would look selected.
  EXPECT_EQ(Slot(0).imageBG->color, AvatarImage::whiteColor);
  EXPECT_EQ(Panel().heroImage->sprite, AvatarPortrait(game_->engine(), 4));
  // The walking hero and the footer's hero row take the new look.
  ASSERT_NE(Hero::s_hero, nullptr);
  const auto frames = game_->engine().GetResources().LoadSprites("Hero/4");
  // Guards the [0] below: an empty list would make the access undefined, so the test stops here
  // instead.
  ASSERT_FALSE(Hero::s_hero->touchPoint->charaImageList.empty());
  EXPECT_EQ(Hero::s_hero->touchPoint->charaImageList[0], frames[0]);
  ASSERT_FALSE(CommonCanvas::s_CommonCanvas->footerPanel->menuList[0] == nullptr);
  const auto* row = game_->Get(std::string(kMenu0) + "HeroRow").GetComponent<HeroContent>();
  ASSERT_FALSE(row->spList.empty());
  EXPECT_EQ(row->spList[0], frames[0]);
  // Stored with the next save, not now.
  EXPECT_EQ(Stored().heroAvatarNumber, 0);
}

TEST_F(ProfileTest, RenamingTakesTheTextAsTypedEvenEmptyAndSaves) {
  Boot([](SaveData& r) { r.heroName = "Old"; });
  OpenProfile();
  GameObject& box = game_->Get(std::string(kPanel) + "ChangeNamePanel");
  EXPECT_FALSE(box.ActiveSelf());
  Tap(std::string(kPanel) + "TitleBar/RenameButton");
  ASSERT_TRUE(box.ActiveSelf());
  UiTextInput& input = game_->GetComponent<UiTextInput>(std::string(kPanel) + "ChangeNamePanel/Box/InputField");
  // The field opens with the current name, ready to edit.
  EXPECT_EQ(input.Text(), "Old");

  // One name with multi-byte characters and one empty, since neither may be altered or refused.
  for (const std::string name : {"Ren ✦ 蓮", ""}) {
    SCOPED_TRACE(name);
    // The box is still open on the first pass; OK closes it, so the second pass has to open it
    // again.
    if (!box.ActiveSelf()) Tap(std::string(kPanel) + "TitleBar/RenameButton");
    input.SetText(name);
    Tap(std::string(kPanel) + "ChangeNamePanel/Box/OkButton");
    EXPECT_FALSE(box.ActiveSelf());
    EXPECT_EQ(PanelText("TitleBar/HeroNameText"), name);
    EXPECT_EQ(game_->GetComponent<UiText>(std::string(kMenu0) + "HeroRow/NameText").Text(), name);
    EXPECT_EQ(Stored().heroName, name);
  }
}

TEST_F(ProfileTest, TheRecordsButtonShowsThisRunsTimeAndTheCloseButtonRemovesThePopup) {
  Boot([](SaveData& r) {
    r.totalPlayTime = 3600;
    r.areaBossGekihaCount = 4;
  });
  OpenProfile();
  Tap(std::string(kPanel) + "JissekiButton");
  auto popups = Popups<JissekiPrefab>();
  ASSERT_EQ(popups.size(), 1u);
  JissekiPrefab& popup = *popups[0];
  // Read after the tap has run its frame, so the clock may have passed a whole second since the
  // text was written. That is why the check below accepts this second or the one before.
  const int run = static_cast<int>(game_->engine().GameTime());
  // Written when it opened: this run's seconds count with the stored play time.
  const std::string time = popup.playTime->Text();
  // Builds the expected text on top of the stored 3600 s: 7 gives "1:00:07".
  const auto at = [](int s) { return std::string("1:00:") + (s < 10 ? "0" : "") + std::to_string(s); };
  // `at` does not carry into minutes, so the comparison holds only for a run shorter than one
  // minute.
  ASSERT_LT(run, 60);
  EXPECT_TRUE(time == at(run) || time == at(run - 1)) << time;
  EXPECT_EQ(popup.areaBoss->Text(), "4");
  // The popup covers the dialog.
  const RectF r = ComputeUiFrame(popup.Object()).Rect();
  EXPECT_FLOAT_EQ(r.w, 456);
  EXPECT_FLOAT_EQ(r.h, 806);

  // The popup is created at run time, so its path is built from the object's actual name.
  Tap(std::string("CommonCanvas/") + popup.Object().Name() + "/Card/Close");
  game_->RunFrames(1);
  EXPECT_TRUE(Popups<JissekiPrefab>().empty());
  EXPECT_TRUE(Panel().Object().ActiveSelf());  // the profile stays
}

// A map scene's avatar pickup, if it stayed.
AvatarDropItem* Pickup(GameHarness& game) { return game.FindObjectOfType<AvatarDropItem>(); }

TEST_F(ProfileTest, AFieldPickupGrantsAnUnownedAvatarOfItsGroupOnceAndIsGoneOnLaterVisits) {
  // Map 1's pickup is number 1, a group-0 pickup; avatars 0 to 8 owned leaves only 9.
  Boot(
      [](SaveData& r) {
        for (int a = 0; a <= 8; ++a) r.heroAvatarGetBoolIntList[static_cast<std::size_t>(a)] = 1;
        r.getAvatarAmount = 9;
      },
      1);
  AvatarDropItem* drop = Pickup(*game_);
  ASSERT_NE(drop, nullptr);
  EXPECT_EQ(drop->dropItemNumber, 1);
  // The avatar is picked before any contact, and with 0 to 8 owned only one choice is left.
  EXPECT_EQ(drop->getAvatarNum, 9);

  GameObject& other = game_->engine().CreateObject("NotTheHero");
  drop->OnCollisionEnter(other);
  EXPECT_EQ(SaveData::Instance().getAvatarAmount, 9);

  // Calls the collision handlers directly, so the result does not depend on walking the hero to
  // the pickup.
  drop->OnCollisionEnter(Hero::s_hero->Object());
  drop->OnTriggerEnter(Hero::s_hero->Object());  // a second brush in the same frame grants nothing
  game_->RunFrames(1);
  // The pickup object is gone after this frame, so `drop` must not be used from here on.
  EXPECT_EQ(Pickup(*game_), nullptr);
  auto popups = Popups<AvatarGetPrefab>();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0]->heroImage->sprite, AvatarPortrait(game_->engine(), 9));
  EXPECT_FALSE(popups[0]->panelBgButton->Pressable());  // locked for 0.3 s
  // Just past the 0.3 s lock, after which a tap on the background may close the popup.
  game_->RunSeconds(0.35);
  EXPECT_TRUE(popups[0]->panelBgButton->Pressable());
  game_->Tap(225, 400);
  game_->RunFrames(1);
  EXPECT_TRUE(Popups<AvatarGetPrefab>().empty());

  SaveData& stored = Stored();  // saved at once
  EXPECT_EQ(stored.heroAvatarGetBoolIntList[9], 1);
  // Indexed by the pickup's number, 1, whereas the ownership flag above is indexed by the avatar's
  // number, 9.
  EXPECT_EQ(stored.dropAvatorItemList[1], 1);
  EXPECT_EQ(stored.getAvatarAmount, 10);

  // Coming back: the taken pickup removes itself before its first frame.
  game_->engine().Scenes().LoadScene(CommonCanvas::MapSceneName(0));
  game_->RunFrames(2);
  game_->engine().Scenes().LoadScene(CommonCanvas::MapSceneName(1));
  game_->RunFrames(2);
  EXPECT_EQ(Pickup(*game_), nullptr);
}

TEST_F(ProfileTest, APickupWhoseGroupIsCompleteRemovesItselfUntaken) {
  Boot(
      [](SaveData& r) {
        // Owns all of group 0, 0 to 9, so the pickup on map 1 has nothing left to give.
        for (int a = 0; a <= 9; ++a) r.heroAvatarGetBoolIntList[static_cast<std::size_t>(a)] = 1;
        r.getAvatarAmount = 10;
      },
      1);
  EXPECT_EQ(Pickup(*game_), nullptr);
  // Removing itself is not the same as being taken: the mark stays 0 and the avatar count does not
  // move.
  EXPECT_EQ(SaveData::Instance().dropAvatorItemList[1], 0);
  EXPECT_EQ(SaveData::Instance().getAvatarAmount, 10);
}

}  // namespace
}  // namespace orv
