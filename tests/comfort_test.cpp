// Desktop comforts played through the real game: keys, number notation, the record as text, the
// timed save and calm mode.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/core/tween.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_text_input.h"
#include "game/battle/characters.h"
#include "game/battle/main_panel.h"
#include "game/battle/skill_master.h"
#include "game/core/record_transfer.h"
#include "game/ads/douga_panel.h"
#include "game/ui/auto_save.h"
#include "game/ui/comfort_options.h"
#include "game/ui/dialog_panel.h"
#include "game/ui/header.h"
#include "game/ui/jisseki_prefab.h"
#include "game/ui/keyboard_controls.h"
#include "game/ui/notice.h"
#include "game/ui/option_panel.h"
#include "game/ui/tutorial_panel.h"
#include "tests/game_test_fixture.h"

namespace orv {
namespace {

// Plays the game with key events, taps and simulated time, and checks what they do to the battle,
// the dialogs, the record and the stored text. Key and KeyUp pass the event to the harness and run
// a frame, so the effect is there when the next line looks; a key has to come up before it counts
// as a new press. The record lives in SaveData, while store_ shows what was really written, and
// many cases compare the two. The comfort options outlive a game, which is why they are reset
// after each case. One plain test checks the figure texts without any game.
class ComfortTest : public GameTest {
 protected:
  void TearDown() override {
    GameTest::TearDown();
    ComfortOptions::ResetInMemory();  // process-wide; the next case must see the defaults
  }

  // Passing repeat = true sends the event as the system's auto-repeat of a held key, not as a
  // fresh press.
  void Key(orv::Key key, bool repeat = false) {
    game_->KeyDown(key, repeat);
    game_->RunFrames(1);
  }
  void KeyUp(orv::Key key) {
    game_->KeyUp(key);
    game_->RunFrames(1);
  }
  // A complete press takes two frames, one for down and one for up; cases that need the moment
  // right after the key goes down use Key alone.
  void Press(orv::Key key) {
    Key(key);
    KeyUp(key);
  }
  int Taps() { return SaveData::Instance().totalTapCount; }
  DialogPanel& Dialogs() { return *Canvas().dialogPanel; }
  KeyboardControls& Keys() { return *KeyboardControls::Instance(); }
  // The option dialog, opened by its button and past its background lock.
  void OpenOptions() {
    Tap("CommonCanvas/OptionButton");
    game_->RunSeconds(0.5);
    // A failed ASSERT leaves only this helper, not the calling case, which would carry on with the
    // dialog closed.
    ASSERT_TRUE(Dialogs().IsOpen());
  }
  void TapOption(const std::string& path) {
    Tap("CommonCanvas/DialogPanel/OptionPanel/" + path);
    game_->RunFrames(2);
  }
  // The clipboard is a plain string in the headless backend, so cases can read an export and plant
  // an import without touching the real one.
  std::string Clipboard() { return game_->backend().Services().clipboardText; }
  void SetClipboard(const std::string& text) { game_->backend().Services().clipboardText = text; }
  // Dereferences the search result directly, so a Notice has to exist in the running scene before
  // this is called.
  Notice& TheNotice() { return *game_->engine().FindObjectOfType<Notice>(); }
};

// ---- keys ----------------------------------------------------------------------------------------

TEST_F(ComfortTest, SpaceAndEnterTapTheEnemyOncePerPress) {
  Boot();
  const int before = Taps();
  Press(orv::Key::Space);
  Press(orv::Key::Enter);
  EXPECT_EQ(Taps(), before + 2);

  // Held down: the system's repeats, and a second down without an up, are the same press.
  Key(orv::Key::Space);
  // Ten repeats and the second down below add nothing, so the count stays at before + 3. Only the
  // release makes the next press count, giving before + 4.
  for (int i = 0; i < 10; ++i) Key(orv::Key::Space, true);
  Key(orv::Key::Space);
  EXPECT_EQ(Taps(), before + 3);
  KeyUp(orv::Key::Space);
  Press(orv::Key::Space);
  EXPECT_EQ(Taps(), before + 4);
}

TEST_F(ComfortTest, AKeyTapsOnlyWhereAFingerWouldReachTheEnemy) {
  Boot();
  OpenOptions();
  const int before = Taps();
  Press(orv::Key::Space);
  EXPECT_EQ(Taps(), before) << "the dialog is in front of the battle";
  Press(orv::Key::Escape);
  // A short wait is enough for Escape to close the dialog and leave the enemy reachable again.
  game_->RunSeconds(0.1);
  EXPECT_FALSE(Dialogs().IsOpen());
  Press(orv::Key::Space);
  EXPECT_EQ(Taps(), before + 1);
}

TEST_F(ComfortTest, DigitsOpenTheFooterTabsAndEscapeClosesTheMenu) {
  Boot();
  for (int tab = 0; tab < 6; ++tab) {
    // The key codes of the digits must equal their characters and follow one another: '1' + 0
    // opens tab 0 and '1' + 5 opens tab 5.
    Press(static_cast<orv::Key>('1' + tab));
    game_->RunSeconds(0.3);
    EXPECT_EQ(FooterPanel::nowOpenMenuNumber, tab) << "key " << tab + 1;
  }
  Press(orv::Key::Escape);
  game_->RunSeconds(0.4);
  // -1 stands for no open menu; the cases below rely on it too.
  EXPECT_EQ(FooterPanel::nowOpenMenuNumber, -1);
}

TEST_F(ComfortTest, LettersCastTheSkillsTheirButtonsWouldCast) {
  Boot([](SaveData& r) {
    // Skills 0 and 2 are learned and skill 1 is not, so Q and E have something to cast while W
    // between them has to do nothing.
    r.skillDataList[0]->skillLevel = 1;
    r.skillDataList[2]->skillLevel = 1;
  });
  SkillMaster& skills = *Canvas().skillMaster;
  Press(orv::Key::Q);
  EXPECT_TRUE(skills.skillList[0].isUsing);
  // Read after the first cast, so an equal value after the second Q proves that the skill was not
  // cast again.
  const int usedTime = SaveData::Instance().skillDataList[0]->usedTime;
  Press(orv::Key::Q);  // already running: the button is not pressable, the key does nothing
  EXPECT_EQ(SaveData::Instance().skillDataList[0]->usedTime, usedTime);
  Press(orv::Key::W);  // not learned
  EXPECT_FALSE(skills.skillList[1].isUsing);
  Press(orv::Key::E);
  EXPECT_TRUE(skills.skillList[2].isUsing);
  // Asks the bindings directly, because only the returned action shows that this key triggers
  // nothing.
  EXPECT_EQ(Keys().Press(orv::Key::T), KeyboardControls::Action::None);
}

TEST_F(ComfortTest, TheKeyListOpensWithF1OrQuestionMarkAndCoversTheGame) {
  Boot();
  Press(orv::Key::F1);
  EXPECT_TRUE(Keys().HelpShown());
  const int before = Taps();
  // Space would hit the enemy and 2 would open a tab; with the list in front neither may get
  // through.
  Press(orv::Key::Space);
  Press(orv::Key::Digit2);
  EXPECT_EQ(Taps(), before);
  EXPECT_EQ(FooterPanel::nowOpenMenuNumber, -1);
  // The question mark works both ways: it closes the list opened by F1, and the next press opens
  // it again for Escape to close.
  Press(orv::Key::Question);
  EXPECT_FALSE(Keys().HelpShown());
  Press(orv::Key::Question);
  Press(orv::Key::Escape);
  EXPECT_FALSE(Keys().HelpShown());

  // Also from the options, where a mouse player finds it.
  OpenOptions();
  TapOption("KeysButton");
  EXPECT_TRUE(Keys().HelpShown());
  Tap("CommonCanvas/KeyHelp/KeyHelp/Card/Close");
  game_->RunFrames(1);
  EXPECT_FALSE(Keys().HelpShown());
}

TEST_F(ComfortTest, EscapeRespectsTheDialogLockAndClosesSubPanelsFirst) {
  Boot();
  Tap("CommonCanvas/OptionButton");
  // Only one frame, so that the Escape below still falls inside the opening lock; a longer wait
  // here would make it close the dialog.
  game_->RunFrames(1);
  Press(orv::Key::Escape);  // within the 0.2 s lock, as a finger on the background would
  EXPECT_TRUE(Dialogs().IsOpen());
  game_->RunSeconds(0.3);
  TapOption("CreditButton");
  ASSERT_TRUE(Dialogs().optionPanel->creditPanel->ActiveSelf());
  // The credit panel lies inside the option dialog, so the first Escape takes only the panel away
  // and the second one the dialog.
  Press(orv::Key::Escape);
  EXPECT_FALSE(Dialogs().optionPanel->creditPanel->ActiveSelf());
  EXPECT_TRUE(Dialogs().IsOpen());
  Press(orv::Key::Escape);
  EXPECT_FALSE(Dialogs().IsOpen());
}

TEST_F(ComfortTest, EscapeClosesATutorialPageBeforeTheMenuBeneathIt) {
  // Marks the first tutorial as not yet seen, so opening tab 0 brings up its page.
  Boot([](SaveData& r) { r.tutorialBoolIntList[0] = 0; });
  Press(orv::Key::Digit1);
  game_->RunSeconds(0.3);
  ASSERT_NE(game_->engine().FindObjectOfType<TutorialPanel>(), nullptr);
  Press(orv::Key::F1);  // the key list goes over the page
  // The canvas draws its children in order, so being the last child is what puts the key list in
  // front of the page.
  EXPECT_EQ(game_->Get("CommonCanvas").Children().back(), &Keys().Object());
  Press(orv::Key::Escape);
  EXPECT_FALSE(Keys().HelpShown());
  // Gives the page time to become closable. The three Escapes then peel off one layer each: key
  // list, tutorial page, menu.
  game_->RunSeconds(1);
  Press(orv::Key::Escape);
  game_->RunFrames(1);
  EXPECT_EQ(game_->engine().FindObjectOfType<TutorialPanel>(), nullptr);
  EXPECT_EQ(FooterPanel::nowOpenMenuNumber, 0);
  Press(orv::Key::Escape);
  game_->RunSeconds(0.4);
  EXPECT_EQ(FooterPanel::nowOpenMenuNumber, -1);
}

TEST_F(ComfortTest, EscapeClosesAPopupOverADialogFirst) {
  Boot();
  Dialogs().OpenHeroStatusPanel();
  game_->RunSeconds(0.5);
  Tap("CommonCanvas/DialogPanel/HeroStatusPanel/JissekiButton");
  // Makes sure the popup is really there, since the check after Escape would otherwise pass
  // without it having opened.
  ASSERT_NE(game_->engine().FindObjectOfType<JissekiPrefab>(), nullptr);
  Press(orv::Key::Escape);
  EXPECT_EQ(game_->engine().FindObjectOfType<JissekiPrefab>(), nullptr);
  EXPECT_TRUE(Dialogs().IsOpen()) << "the profile under the records stays";
  Press(orv::Key::Escape);
  EXPECT_FALSE(Dialogs().IsOpen());
}

// Esc leaves what a close button or the dim behind it would, once its opening lock is over.
TEST_F(ComfortTest, EscapeClosesTheVideoOfferAndTheVersusEntryAsTheirOwnCloseDoes) {
  struct Case {
    const char* name;
    std::function<void()> open;
    std::function<bool()> shown;
  };
  // Each row knows how to open its window and how to tell that it is shown, so the loop can treat
  // two quite different windows alike.
  const std::vector<Case> cases = {
      {"video offer",
       [&] {
         Header::s_header->dougaButton->SetActive(true);  // shown once a video is ready
         game_->RunFrames(1);
         Tap("CommonCanvas/Header/HeaderUI/DougaButton");
       },
       [&] { return game_->engine().FindObjectOfType<DougaPanel>() != nullptr; }},
      {"versus entry", [&] { Tap("CommonCanvas/Header/HeaderUI/TaisenButton"); },
       [&] { return Dialogs().IsOpen() && Dialogs().taisenKakuninPanel->Object().ActiveSelf(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row starts its own game, so nothing left by the video offer can affect the versus
    // entry. The record has versus enabled, which its header button needs.
    Boot([](SaveData& r) { r.isTaisenEnableBoolInt = 1; });
    // An ASSERT that fails inside Boot only returns from Boot; this check ends the case instead of
    // tapping in a half-started game.
    ASSERT_FALSE(HasFatalFailure());
    c.open();
    // Long enough for the opening lock of either window to run out, so the Escape is allowed to
    // close it.
    game_->RunSeconds(1.5);
    ASSERT_TRUE(c.shown());
    Press(orv::Key::Escape);
    game_->RunSeconds(0.4);
    EXPECT_FALSE(c.shown());
    EXPECT_FALSE(Dialogs().IsOpen());
  }
}

TEST_F(ComfortTest, KeysDoNothingWhileANameIsTyped) {
  Boot();
  Dialogs().OpenHeroStatusPanel();
  game_->RunSeconds(0.5);
  const std::string panel = "CommonCanvas/DialogPanel/HeroStatusPanel/";
  Tap(panel + "TitleBar/RenameButton");
  UiTextInput& input = game_->GetComponent<UiTextInput>(panel + "ChangeNamePanel/Box/InputField");
  Tap(panel + "ChangeNamePanel/Box/InputField");
  // Without the focus the keys below would go to the game and the case would test something else.
  ASSERT_TRUE(input.IsFocused());
  const int before = Taps();
  Press(orv::Key::Space);
  Press(orv::Key::Digit3);
  EXPECT_EQ(Taps(), before);
  EXPECT_EQ(FooterPanel::nowOpenMenuNumber, -1);
  // Escape as the desktop sends it: the binding, then the field's own key. It ends the edit only.
  InputEvent edit;
  edit.kind = InputEvent::Kind::KeyEscape;
  game_->KeyDown(orv::Key::Escape);
  // Both events are sent before the single frame runs, so the binding and the field handle the
  // same Escape together. If the binding acted as well, the dialog would close.
  game_->backend().Push(edit);
  game_->RunFrames(1);
  KeyUp(orv::Key::Escape);
  EXPECT_FALSE(input.IsFocused());
  EXPECT_TRUE(Dialogs().IsOpen());
}

// ---- notation --------------------------------------------------------------------------------

TEST_F(ComfortTest, TheNotationButtonCyclesEveryBigNumberAndIsRemembered) {
  // A rate counts steps of a thousand: {5, 1.5} is 1.5 times 1000 to the fifth, written "1.5 b" or
  // "1.5e15".
  Boot([](SaveData& r) { r.goldSet = {5, 1.5f}; });
  Canvas().mainPanel->d = {2, 25};
  // Setting d by hand does not redraw the header, so the bar is refreshed before its text is read.
  // {2, 25} is 25 million, hence "25 M" now and "2.5e7" later.
  Canvas().mainPanel->RefreshHpBar();
  UiText& gold = *Header::s_header->goldText;
  const auto hpText = [] { return Header::s_header->enemyHpText->Text(); };
  const std::string hpBefore = hpText();
  ASSERT_NE(hpBefore.find("25 M"), std::string::npos) << hpBefore;
  EXPECT_EQ(gold.Text(), "1.5 b");  // untouched options: exactly as always
  OpenOptions();
  UiText& label = Text("CommonCanvas/DialogPanel/OptionPanel/NotationRow/NotationButton/Label");
  EXPECT_EQ(label.Text(), "K M T");
  struct Step { const char* label; const char* gold; const char* stored; };
  // Three notations make a full round and the fourth step shows that it starts over. It also
  // leaves scientific stored for the restart below. The gold reads the same in both exponent forms
  // because 15 is a multiple of 3.
  for (Step s : {Step{"1.23e15", "1.5e15", "scientific"}, Step{"12.3e15", "1.5e15", "engineering"},
                 Step{"K M T", "1.5 b", "suffix"}, Step{"1.23e15", "1.5e15", "scientific"}}) {
    TapOption("NotationRow/NotationButton");
    EXPECT_EQ(label.Text(), s.label);
    EXPECT_EQ(gold.Text(), s.gold);
    EXPECT_EQ(store_.Flushed(ComfortOptions::kNotationKey), s.stored);
  }
  EXPECT_NE(hpText().find("2.5e7"), std::string::npos) << "the enemy's hit points follow too: " << hpText();
  // Only the option's own entry was written; the record is as it was.
  EXPECT_EQ(SaveData::Instance().goldSet.rate, 5);

  // A later start reads it back.
  game_.reset();
  SaveData::SetStore(&store_);
  // Drops the option from memory but not from the store, so the scientific text at the end can
  // only come from the stored entry.
  ComfortOptions::ResetInMemory();
  StartFromTitle();
  ReachMap("Map0");
  EXPECT_EQ(Header::s_header->goldText->Text(), "1.5e15");
}

// ---- the record as text ---------------------------------------------------------------------------

TEST_F(ComfortTest, ExportThenImportGivesBackTheIdenticalRecord) {
  Boot([](SaveData& r) {
    r.heroLevel = 57;
    r.goldSet = {3, 12.5f};
    r.heroName = "Ann";
  });
  OpenOptions();
  TapOption("ExportButton");
  const std::string line = Clipboard();
  ASSERT_TRUE(line.starts_with(kRecordLinePrefix));
  // Taken right after the export with no play in between, so it is the text the import has to
  // restore exactly.
  const std::string exported = SaveData::Instance().ToJson();
  EXPECT_TRUE(Dialogs().optionPanel->savePanel->ActiveSelf());
  const std::string& shown = Dialogs().optionPanel->saveBodyText->Text();
  // The panel tells how long the copied line is, so the player can check that it arrived complete.
  EXPECT_NE(shown.find(std::to_string(line.size())), std::string::npos);
  EXPECT_EQ(shown.find(line), std::string::npos) << "the whole credential-bearing line is not put on screen";
  TapOption("SavePanel/Close");

  // Play on: the record moves away from the export.
  Dialogs().CloseDialogPanel();
  game_->RunSeconds(0.5);
  for (int i = 0; i < 5; ++i) Press(orv::Key::Space);
  SaveData::Instance().heroLevel = 99;
  const std::string played = SaveData::Instance().ToJson();
  // If play had changed nothing, the comparison after the import would prove nothing.
  ASSERT_NE(played, exported);

  OpenOptions();
  // A pasted line often brings a line break along; the import has to accept it.
  SetClipboard(line + "\n");
  TapOption("ImportButton");
  // The replace button shows up only once the line was understood, and the record stays as it is
  // until it is tapped.
  ASSERT_TRUE(Dialogs().optionPanel->replaceButton->ActiveInHierarchy());
  EXPECT_NE(Dialogs().optionPanel->saveBodyText->Text().find("Ann · Lv. 57"), std::string::npos);
  EXPECT_EQ(SaveData::Instance().ToJson(), played) << "nothing replaced before the confirmation";
  TapOption("SavePanel/ReplaceButton");
  EXPECT_EQ(store_.Flushed(SaveData::GetSaveKey()), exported);
  // The backup holds the played record, level 99 included, although that was never saved before:
  // the import has to keep the state in memory, not the older stored one.
  EXPECT_EQ(store_.GetBackup(SaveData::GetSaveKey()), played) << "the record it replaced is the last good copy";
  EXPECT_FALSE(Dialogs().IsOpen());
  // Replacing the record starts the game again, so the map has to be reached before the level and
  // the gold are read.
  ReachMap("Map0");
  EXPECT_EQ(SaveData::Instance().heroLevel, 57);
  EXPECT_EQ(Header::s_header->goldText->Text(), "12.5 T");
}

TEST_F(ComfortTest, BrokenForeignOrEmptyImportsAreRefusedWithNothingChanged) {
  Boot([](SaveData& r) { r.heroLevel = 12; });
  OpenOptions();
  TapOption("ExportButton");
  const std::string line = Clipboard();
  TapOption("SavePanel/Close");
  // Memory now differs from the store, so a refused import that reloaded the old record would be
  // caught by the comparison with before.
  SaveData::Instance().heroLevel = 13;  // unsaved play in memory
  const std::string before = SaveData::Instance().ToJson();
  const std::optional<std::string> stored = store_.Flushed(SaveData::GetSaveKey());
  // Comparing the stored text alone would miss a rewrite of the same content; the flush count does
  // not.
  const int flushes = store_.flushCount();

  struct Case { const char* name; std::string clipboard; const char* notice; };
  const Case cases[] = {
      {"truncated", line.substr(0, line.size() - 20), "That record is cut short or damaged. Nothing was changed"},
      {"foreign", R"({"some":"other game"})", "That is not a record of this game. Nothing was changed"},
      {"empty", "", "The clipboard is empty. Copy your saved line first"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetClipboard(c.clipboard);
    TapOption("ImportButton");
    EXPECT_TRUE(TheNotice().IsShown());
    EXPECT_EQ(TheNotice().ShownText(), c.notice);
    EXPECT_FALSE(Dialogs().optionPanel->savePanel->ActiveSelf());
    EXPECT_EQ(SaveData::Instance().ToJson(), before);
    EXPECT_EQ(store_.Flushed(SaveData::GetSaveKey()), stored);
    EXPECT_EQ(store_.flushCount(), flushes);
  }
}

// ---- saves -----------------------------------------------------------------------------------------

TEST_F(ComfortTest, PlayIsSavedEveryThirtySecondsWhenItChanged) {
  Boot();
  // Reads the store anew at each call; a missing entry becomes an empty text, which never equals a
  // record.
  const auto stored = [&] { return store_.Flushed(SaveData::GetSaveKey()).value_or(""); };
  game_->RunSeconds(1);
  Press(orv::Key::Space);  // a tap changes the record; no save point follows it
  const std::string changed = SaveData::Instance().ToJson();
  ASSERT_NE(stored(), changed);
  // Together with the second above this makes about 27 s, still short of the interval; the next 4
  // s carry it past 30.
  game_->RunSeconds(26);
  EXPECT_NE(stored(), changed) << "not before 30 s of play";
  game_->RunSeconds(4);
  EXPECT_EQ(stored(), changed);
  const int saves = game_->Get("CommonCanvas").GetComponent<AutoSave>()->savesMade();
  const int flushes = store_.flushCount();
  // More than a whole interval passes, so the timer does come due and must decide by itself that
  // there is nothing to write.
  game_->RunSeconds(31);
  EXPECT_EQ(store_.flushCount(), flushes) << "nothing changed, nothing written";
  EXPECT_EQ(game_->Get("CommonCanvas").GetComponent<AutoSave>()->savesMade(), saves);
}

TEST_F(ComfortTest, MinimisingSavesThePlay) {
  Boot();
  Press(orv::Key::Space);
  InputEvent e;
  // Stands for the window being minimised. One frame has to be enough, because the game may not
  // get much more time after it.
  e.kind = InputEvent::Kind::Background;
  game_->backend().Push(e);
  game_->RunFrames(1);
  EXPECT_EQ(store_.Flushed(SaveData::GetSaveKey()), SaveData::Instance().ToJson());
  // Shows that the tap was in the record that was compared, not just that two untouched records
  // are equal.
  EXPECT_EQ(SaveData::Instance().totalTapCount, 1);
}

// ---- the run's figures -----------------------------------------------------------------------------

TEST(RunFigureTexts, ReadInEachLanguage) {
  struct Case { int language; const char *time, *dps, *gold; };
  const Case cases[] = {
      {0, "1時間1分5秒", "1.5 K/秒", "999/分"},
      {1, "1:01:05", "1.5 K/s", "999/min"},
      {3, "1:01:05", "1.5 K/초", "999/분"},
  };
  for (const Case& c : cases) {
    // 3665 s is 1 h, 1 min and 5 s. {1, 1.5} is 1.5 thousand and gets its suffix, while {0, 999}
    // stays below a thousand and goes without one.
    const RunFigureTexts t = MakeRunFigureTexts(3665, {1, 1.5f}, {0, 999}, c.language);
    EXPECT_EQ(t.runTime, c.time);
    EXPECT_EQ(t.bestDamagePerSecond, c.dps);
    EXPECT_EQ(t.goldPerMinute, c.gold);
  }
}

TEST_F(ComfortTest, TheRecordsPopupShowsThisRunsFigures) {
  Boot();
  MainPanel& panel = *Canvas().mainPanel;
  panel.rollSource = [] { return 100.0f; };  // no critical, no drop
  // Gives the enemy 99 times the hero's damage, so the first three taps land in full without
  // finishing it.
  panel.maxD = DamageCalcMaster::CalcBairitu(Canvas().characters->CalcHeroDamage(), 99);
  panel.d = panel.maxD;
  // Moves the clock to just after a full second: from 7.3 it runs 0.75 and stops at 8.05. The best
  // figure is per second, so the four taps have to fall into the same one.
  game_->RunSeconds(1.0 - std::fmod(game_->engine().GameTime(), 1.0) + 0.05);  // early in a second
  const DamageSet hit = Canvas().characters->CalcHeroDamage();
  Press(orv::Key::Space);
  Press(orv::Key::Enter);
  Press(orv::Key::Space);
  // Read just before the finishing tap, so the difference below is the gold that this enemy paid.
  const DamageSet goldBefore = SaveData::Instance().goldSet;
  // Only a sliver is left, yet the expected sum takes four whole hits: the figure counts the
  // damage dealt, not the hit points that were left.
  panel.d = DamageSet(0, 0.001f);
  Press(orv::Key::Space);  // the finishing tap counts in full, in the same second
  DamageSet fourHits;
  for (int i = 0; i < 4; ++i) fourHits = DamageCalcMaster::CalcPlus(fourHits, hit);
  const DamageSet earned = DamageCalcMaster::CalcMainasu(SaveData::Instance().goldSet, goldBefore);

  Press(orv::Key::Digit1);
  game_->RunSeconds(0.3);
  Tap("CommonCanvas/Footer/FooterBar/MenuParent/Menus/Menu0/Menu0Content/HeroRow/HeroImage");
  game_->RunSeconds(0.45);
  Tap("CommonCanvas/DialogPanel/HeroStatusPanel/JissekiButton");
  JissekiPrefab* popup = game_->engine().FindObjectOfType<JissekiPrefab>();
  ASSERT_NE(popup, nullptr);
  const int run = static_cast<int>(game_->engine().GameTime());
  // The expected text puts a single digit after "0:00:0", so the case holds only for a run under
  // ten seconds.
  ASSERT_LT(run, 10);
  EXPECT_EQ(popup->runTime->Text(), "0:00:0" + std::to_string(run));
  // Below 1000 here, so without the suffix's blank.
  ASSERT_LT(fourHits.rate, 1);
  ASSERT_LT(earned.rate, 1);
  EXPECT_EQ(popup->bestDps->Text(), std::to_string(static_cast<int>(std::lround(fourHits.damage))) + "/s");
  // The run is shorter than a minute, and the expected figure is the gold earned so far as it
  // stands, not scaled up to a full minute.
  EXPECT_EQ(popup->goldPerMinute->Text(), std::to_string(static_cast<int>(std::lround(earned.damage))) + "/min");
}

// ---- calm mode --------------------------------------------------------------------------------------

TEST_F(ComfortTest, CalmModeLeavesOutTheShakesAndShortensPopIns) {
  Boot([](SaveData& r) { r.stageNumberList[0] = 8; });
  MainPanel& panel = *Canvas().mainPanel;
  // Beats the map boss that follows stage 9: the win shakes the battle.
  const auto beatBoss = [&] {
    // Waits until taps count, for 3 s at most. The first kill brings on the boss, so the second
    // wait also asks for isBossBattle.
    ASSERT_TRUE(game_->RunUntil([&] { return MainPanel::isTapEnable; }, 3));
    panel.d = DamageSet(0, 0.001f);
    Press(orv::Key::Space);
    ASSERT_TRUE(game_->RunUntil([&] { return MainPanel::isTapEnable && MainPanel::isBossBattle; }, 3));
    panel.d = DamageSet(0, 0.001f);
    // Key rather than Press, so that just one frame passes before the boss fight is checked to be
    // over.
    Key(orv::Key::Space);
    EXPECT_FALSE(MainPanel::isBossBattle);
    KeyUp(orv::Key::Space);
  };
  beatBoss();
  EXPECT_TRUE(HasTween(panel.Object())) << "without calm mode the win shakes";
  // Lets the shake run out, so that it cannot be taken for one in calm mode later.
  game_->RunSeconds(2);

  OpenOptions();
  EXPECT_EQ(Text("CommonCanvas/DialogPanel/OptionPanel/CalmRow/CalmButton/Label").Text(), "OFF");
  TapOption("CalmRow/CalmButton");
  EXPECT_EQ(Text("CommonCanvas/DialogPanel/OptionPanel/CalmRow/CalmButton/Label").Text(), "ON");
  EXPECT_EQ(store_.Flushed(ComfortOptions::kCalmModeKey), "1");
  // The battle must be uncovered again, since the Space presses in beatBoss do not reach the enemy
  // behind a dialog.
  Dialogs().CloseDialogPanel();
  game_->RunSeconds(0.5);

  SaveData::Instance().stageNumberList[0] = 18;
  // The new stage number takes effect only when the battle is set up again; it brings the next map
  // boss within one kill.
  Canvas().mainPanel->Init();
  beatBoss();
  EXPECT_FALSE(HasTween(panel.Object())) << "calm: no shake";

  // A dialog pops in in a quarter of the time.
  Tap("CommonCanvas/OptionButton");
  // The scale must already be full after 0.15 s, which it reaches only with the shortened pop-in.
  game_->RunSeconds(0.15);
  EXPECT_FLOAT_EQ(Dialogs().optionPanel->Object().transform.scale.x, 1.0f);
}

}  // namespace
}  // namespace orv
