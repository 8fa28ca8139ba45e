// The dialogs in the running game: the host's background lock and close, the pop-in, the option
// dialog, the ally strengthening dialog and the one-time tutorials, booted from an empty store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/backend/headless/harness.h"
#include "engine/core/tween.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_widgets.h"
#include "game/battle/characters.h"
#include "game/battle/friend_image.h"
#include "game/battle/main_panel.h"
#include "game/core/localization.h"
#include "game/core/preference_store.h"
#include "game/core/save_data.h"
#include "game/scenes/game_scenes.h"
#include "game/ui/common_canvas.h"
#include "game/ui/dialog_panel.h"
#include "game/ui/friend_status_panel.h"
#include "game/ui/option_panel.h"
#include "game/ui/sound_manager.h"
#include "game/ui/tutorial_panel.h"

namespace orv {
namespace {

using nlohmann::json;

// A dialog of a later feature, standing in so the host's opening operations can be driven.
class ProbeDialog : public DialogParent {
 public:
  // Calls of Init so far; the lock test expects exactly one per opening.
  int inits = 0;
  // Counts the call and then runs the base Init, so a probe still opens the way the base class has
  // it.
  void Init() override {
    ++inits;
    DialogParent::Init();
  }
};

class DialogTest : public ::testing::Test {
 protected:
  // The game is destroyed while the store is still attached. Only then is the store detached,
  // because SaveData holds a pointer to store_, which dies with this fixture.
  void TearDown() override {
    game_.reset();
    SaveData::SetStore(nullptr);
  }

  // Title → start → the first map. Every tutorial is marked seen unless a test wants one, so no
  // popup covers the screen; `prepare` runs on the fresh record before the canvas starts.
  void StartToMap(const std::string& language = "en-US", const std::function<void(SaveData&)>& prepare = {}) {
    // Any earlier game goes first, so a test can call this again to start a second run over the
    // same store_.
    game_.reset();
    SaveData::SetStore(&store_);
    // Only a store without a save gets its tutorials marked as seen. On a second start the stored
    // flags stand as the last run left them.
    if (!store_.Flushed(SaveData::kSaveKey)) SaveData::Instance().tutorialBoolIntList.fill(1);
    if (prepare) prepare(SaveData::Instance());
    HarnessOptions options;
    options.install = [this](Engine& e) { InstallGame(e, settings_); };
    game_ = std::make_unique<GameHarness>(std::move(options));
    // Set before Boot, so whatever reads the language during start-up already finds it.
    game_->backend().Services().language = language;
    game_->Boot(kTitleScene);
    game_->RunFrames(1);
    TapObject("TitleCanvas/StartButton");
    // Three waits in turn: the canvas has to exist, the scene of the record's current map has to
    // be loaded, and the panel over the screen has to be hidden. Tests tap right after this, so
    // none of the waits can be dropped.
    ASSERT_TRUE(game_->RunUntil([&] { return CommonCanvas::s_CommonCanvas != nullptr; }, 2));
    const std::string map = CommonCanvas::MapSceneName(SaveData::Instance().nowMapNumber);
    ASSERT_TRUE(game_->RunUntil([&] { return game_->engine().Scenes().IsSceneLoaded(map); }, 2));
    ASSERT_TRUE(game_->RunUntil([&] { return !game_->Get("CommonCanvas/TranditionPanel").ActiveSelf(); }, 2));
  }

  // Taps the middle of the object's computed frame, so the tests follow the layout instead of
  // fixed coordinates. A frame at x 100 that is 40 wide is tapped at x 120.
  void TapObject(const std::string& path) {
    const RectF r = ComputeUiFrame(game_->Get(path)).Rect();
    game_->Tap(r.x + r.w / 2, r.y + r.h / 2);
  }
  void TapDialog(const std::string& path) { TapObject(std::string(kHost) + "/" + path); }
  // A tap at the top-left corner of the canvas: on the dimmed background, outside every card.
  void TapBackground() { game_->Tap(4, 120); }

  DialogPanel& dialogs() { return *CommonCanvas::s_CommonCanvas->dialogPanel; }
  OptionPanel& options() { return *dialogs().optionPanel; }
  FriendStatusPanel& friendPanel() { return *dialogs().friendPanel; }
  SaveData& record() { return SaveData::Instance(); }
  // Parses what the store has flushed, not the live record, so a test can tell a saved value from
  // one that was merely changed. With no save at all, value() throws.
  json Stored() { return json::parse(store_.Flushed(SaveData::kSaveKey).value()); }
  // Goes through the backend's list of played sounds from the newest back and skips those outside
  // Sound/SE/. The path is cut to start at that folder, so tests compare it without any prefix.
  // Empty when no effect has been played.
  std::string LastSE() {
    const auto played = game_->backend().Audio().Played();
    for (auto it = played.rbegin(); it != played.rend(); ++it)
      if (it->find("Sound/SE/") != std::string::npos) return it->substr(it->find("Sound/SE/"));
    return "";
  }
  std::string Text(UiText* t) { return t ? t->Text() : "<none>"; }

  // Hires ally `num` at level `level`, shows its battle portrait, and returns its record.
  FriendData& Hire(int num, int level) {
    // The reference is to the live entry: tests set kyokaLevel through it and expect the dialog to
    // show it on the next opening.
    FriendData& ally = Characters::FriendRecord(num);
    ally.friendLevel = level;
    CommonCanvas::s_CommonCanvas->mainPanel->SetFriendImage(num);
    return ally;
  }

  static constexpr const char* kHost = "CommonCanvas/DialogPanel";
  // Declared before game_, as settings_ is. Members are destroyed in reverse order, so both
  // outlive the game, whose install callback reaches settings_ through this.
  MemoryPreferenceStore store_;
  GameSettings settings_;
  std::unique_ptr<GameHarness> game_;
};

TEST_F(DialogTest, BackgroundIgnoresTapsUntilTheLockEndsThenClosesEveryDialog) {
  StartToMap();
  EXPECT_FALSE(dialogs().IsOpen());
  TapObject("CommonCanvas/OptionButton");
  ASSERT_TRUE(dialogs().IsOpen());
  EXPECT_TRUE(options().Object().ActiveSelf());

  // Inside 0.2 s the background swallows the tap.
  TapBackground();
  game_->RunSeconds(0.05);
  TapBackground();
  EXPECT_TRUE(dialogs().IsOpen());
  EXPECT_TRUE(options().Object().ActiveSelf());

  // A second dialog opened on top: both are shown, and one close ends both.
  Hire(0, 1);
  dialogs().OpenFriendStatusPanel(0);
  EXPECT_TRUE(options().Object().ActiveSelf());
  EXPECT_TRUE(friendPanel().Object().ActiveSelf());
  // Longer than the 0.2 s lock even when counted from the second opening, so the tap has to work
  // whether or not that opening started the lock again.
  game_->RunSeconds(0.25);
  TapBackground();
  EXPECT_FALSE(dialogs().IsOpen());
  EXPECT_EQ(LastSE(), "Sound/SE/1.wav");
  // Checks each child of the host, not just the two dialogs opened here, and prints the name of
  // one left showing.
  for (GameObject* child : game_->Get(kHost).Children()) EXPECT_FALSE(child->ActiveSelf()) << child->Name();

  // Opening again after a close starts a fresh lock.
  dialogs().OpenOptionPanel();
  // No frame has run since the opening, so the lock has to be set by the opening call itself.
  EXPECT_FALSE(dialogs().panelBgButton->Pressable());
  EXPECT_TRUE(dialogs().panelBG->ActiveSelf());
}

// Times each lock on the game clock, from the opening call until the background can be pressed
// again. It may not end early, and may end at most one frame late.
TEST_F(DialogTest, EachOpeningLocksTheBackgroundForItsOwnTime) {
  StartToMap();
  GameObject& host = game_->Get(kHost);
  // Creates a ProbeDialog under the host and points the given slot at it. The slot is taken by
  // reference to the host's own pointer, so the opening call for that slot finds the probe there.
  auto probe = [&](DialogParent*& slot) -> ProbeDialog& {
    auto& d = game_->engine().CreateObject("Probe", &host).AddComponent<ProbeDialog>();
    slot = &d;
    return d;
  };
  struct Case {
    const char* name;
    std::function<void()> open;
    ProbeDialog* dialog;  // nullptr: a built-in dialog
    // Expected lock in seconds of game time.
    double lock;
  };
  // The friend status case shows ally 0, so it is hired before the cases run.
  Hire(0, 1);
  // The probe calls run while this list is being built, so all six probes are in place before the
  // first dialog opens. The open callbacks run later, in the loop.
  const std::vector<Case> cases = {
      {"friend status", [&] { dialogs().OpenFriendStatusPanel(0); }, nullptr, 0.2},
      {"option", [&] { dialogs().OpenOptionPanel(); }, nullptr, 0.2},
      {"hero status", [&] { dialogs().OpenHeroStatusPanel(); }, &probe(dialogs().heroStatusPanel), 0.2},
      {"treasure draw", [&] { dialogs().OpenHihouGetPanel(); }, &probe(dialogs().hihouGetPanel), 2.1},
      {"reincarnation", [&] { dialogs().OpenTenseiPael(); }, &probe(dialogs().tenseiPanel), 0.2},
      {"versus confirmation", [&] { dialogs().OpenTaisenKakuninPanel(); }, &probe(dialogs().taisenKakuninPanel), 0.5},
      {"shop", [&] { dialogs().OpenShopPanel(); }, &probe(dialogs().shopPanel), 0.5},
      {"ranking", [&] { dialogs().OpenRankingPanel(); }, &probe(dialogs().rankingPanel), 0.7},
  };
  // The clock moves in whole frames, so a lock is seen to end up to 1/48 s late: one of 0.5 s may
  // end anywhere from 0.5 to about 0.521 s.
  const double frame = 1.0 / 48;
  for (const Case& c : cases) {
    c.open();
    ASSERT_TRUE(dialogs().IsOpen()) << c.name;
    // Only the probes count their Init calls; for a built-in dialog there is nothing to read.
    if (c.dialog) {
      EXPECT_EQ(c.dialog->inits, 1) << c.name;
    }
    EXPECT_FALSE(dialogs().panelBgButton->Pressable()) << c.name;
    // Read before any frame runs, so the measured time starts at the opening itself.
    const double opened = game_->engine().GameTime();
    ASSERT_TRUE(game_->RunUntil([&] { return dialogs().panelBgButton->Pressable(); }, 5)) << c.name;
    const double locked = game_->engine().GameTime() - opened;
    // The 1e-6 on both limits absorbs the rounding of floating-point time.
    EXPECT_GE(locked, c.lock - 1e-6) << c.name;
    EXPECT_LE(locked, c.lock + frame + 1e-6) << c.name;
    // Closed before the next case, so each lock is measured from a host with nothing open.
    dialogs().CloseDialogPanel();
  }
}

TEST_F(DialogTest, DialogsPopInFromNothingOverFourTenthsOfASecond) {
  StartToMap();
  dialogs().OpenOptionPanel();
  GameObject& card = options().Object();
  EXPECT_FLOAT_EQ(card.transform.scale.x, 0);
  // Half-way through the 0.4 s. The loose limits leave room for the easing curve and for whole
  // frames, while x equal to y shows that the card keeps its shape.
  game_->RunSeconds(0.2);
  EXPECT_GT(card.transform.scale.x, 0.3f);
  EXPECT_LT(card.transform.scale.x, 0.7f);
  EXPECT_FLOAT_EQ(card.transform.scale.x, card.transform.scale.y);
  // Brings the total to 0.45 s, just past the end of the tween, so the scale must be exactly 1.
  game_->RunSeconds(0.25);
  EXPECT_FLOAT_EQ(card.transform.scale.x, 1);
  EXPECT_FLOAT_EQ(card.transform.scale.y, 1);
  EXPECT_EQ(LastSE(), "Sound/SE/0.wav");
}

// The pop-in asks the backend for each label's rendering at its open size, every frame of it, so
// no label is rasterised at a new size per frame; once open the labels draw as ever.
TEST_F(DialogTest, LabelsPoppingInAskForTheirOpenSizeThroughoutTheTween) {
  StartToMap();
  TapObject("CommonCanvas/OptionButton");
  GameObject& card = options().Object();
  // The sampling loop runs only while a tween does, so without this check a missing pop-in would
  // show up later as an empty sample list.
  ASSERT_TRUE(HasTween(card));
  struct Seen {
    // The font size the draw command asks the label to be rendered for. It is expected to be 0
    // once the card is open and at rest.
    float restFontSize = 0;
    // The label's rendering revision; a different number on the open card would mean that it was
    // rendered anew on the way.
    std::uint32_t revision = 0;
  };
  std::map<const void*, std::vector<Seen>> labels;  // by label, one per frame drawn
  std::vector<UiText*> cardTexts;
  // A draw command's cacheKey is compared with the addresses of the card's labels, which leaves
  // out text drawn elsewhere on the screen.
  auto inCard = [&](const void* key) {
    for (UiText* t : cardTexts)
      if (t == key) return true;
    return false;
  };
  card.GetComponentsInChildren(cardTexts);
  ASSERT_FALSE(cardTexts.empty());
  // One frame per turn. The break handles the frame in which the card reaches full scale while its
  // tween still exists: its labels are already at rest there and must not be taken as samples of
  // the pop-in.
  while (HasTween(card)) {
    game_->RunFrames(1);
    if (card.transform.scale == Vec2(1, 1)) break;
    for (const DrawCommand& c : game_->backend().LastFrame().commands)
      if (c.kind == DrawCommand::Kind::Text && inCard(c.cacheKey)) labels[c.cacheKey].push_back({c.restFontSize, c.revision});
  }
  ASSERT_FALSE(labels.empty());
  // The last frame now shows the open card and serves as the reference. A label drawn at font size
  // 20 here must have asked for 20 in each sample, however small the card was then.
  for (const DrawCommand& c : game_->backend().LastFrame().commands) {
    // contains is asked first because the map's [] would add an empty entry for a label never
    // sampled.
    if (c.kind != DrawCommand::Kind::Text || !labels.contains(c.cacheKey)) continue;
    EXPECT_EQ(c.restFontSize, 0) << c.text << ": open, at rest";
    for (const Seen& s : labels[c.cacheKey]) {
      EXPECT_FLOAT_EQ(s.restFontSize, c.fontSize) << c.text;
      EXPECT_EQ(s.revision, c.revision) << c.text << ": no new rendering on the way";
    }
  }
}

TEST_F(DialogTest, VolumesStepWithinZeroAndTenAndReachTheChannelsUnsaved) {
  // Music starts one step below its upper limit and effects one step above their lower one, so a
  // few presses are enough to run into both.
  StartToMap("en-US", [](SaveData& s) { s.bgmVolume = 9, s.seVolume = 1; });
  // What the store holds after start-up. It has to be unchanged after all the presses, which shows
  // that a step reaches the record and the channels without a save.
  const std::string storedBefore = store_.Flushed(SaveData::kSaveKey).value();
  dialogs().OpenOptionPanel();
  EXPECT_EQ(Text(options().bgmText), "9");
  EXPECT_EQ(Text(options().seText), "1");

  // One button, given as a pointer to a member function, how often it is pressed, and both volumes
  // afterwards. Each case starts from where the one before ended: 9/1 goes to 10/1, 10/0, 10/4 and
  // last 0/4.
  struct Case {
    void (OptionPanel::*press)();
    int presses;
    int bgm, se;
  };
  const std::vector<Case> cases = {
      {&OptionPanel::PressBGMPlus, 3, 10, 1},     // stops at 10
      {&OptionPanel::PressSEMainasu, 2, 10, 0},   // stops at 0
      {&OptionPanel::PressSEPlus, 4, 10, 4},
      {&OptionPanel::PressBGMMainasu, 12, 0, 4},  // down to 0, which mutes the music
  };
  SoundManager& sound = SoundManager::Instance();
  for (const Case& c : cases) {
    for (int i = 0; i < c.presses; ++i) (options().*c.press)();
    EXPECT_EQ(record().bgmVolume, c.bgm);
    EXPECT_EQ(record().seVolume, c.se);
    EXPECT_EQ(Text(options().bgmText), std::to_string(c.bgm));
    EXPECT_EQ(Text(options().seText), std::to_string(c.se));
    // At 0 the channel is muted and its volume is not looked at. Above 0 the channel's volume is a
    // tenth of the step, so 4 gives 0.4.
    EXPECT_EQ(sound.BGMsource->mute(), c.bgm == 0);
    if (c.bgm != 0) {
      EXPECT_FLOAT_EQ(sound.BGMsource->volume(), c.bgm / 10.0f);
    }
    EXPECT_EQ(sound.SEsources[0]->mute(), c.se == 0);
    if (c.se != 0) {
      EXPECT_FLOAT_EQ(sound.SEsources[0]->volume(), c.se / 10.0f);
    }
  }
  EXPECT_EQ(store_.Flushed(SaveData::kSaveKey).value(), storedBefore);

  // Through the real buttons too.
  game_->RunSeconds(0.5);
  TapDialog("OptionPanel/BgmRow/Plus");
  // The cases left the music at 0, so one tap gives 1 and has to lift the mute as well.
  EXPECT_EQ(record().bgmVolume, 1);
  EXPECT_FALSE(sound.BGMsource->mute());
}

// Starts the game afresh for each language and compares only the beginning of the page, so the
// later wording is free to change.
TEST_F(DialogTest, HowToPagesAreOfferedInEveryLanguage) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ja-JP", "・敵をタップ"}, {"en-US", "- Tap the enemy"}, {"zh-CN", "・点击敌人"}, {"ko-KR", "・적을 탭"}};
  for (const auto& [language, opening] : cases) {
    StartToMap(language);
    dialogs().OpenOptionPanel();
    EXPECT_TRUE(options().howToButton->ActiveSelf()) << language;
    options().PressHowToButton();
    game_->RunFrames(1);
    const std::string& body = game_->Get("CommonCanvas/DialogPanel/OptionPanel/HowToPanel/Body").GetComponent<UiText>()->Text();
    EXPECT_TRUE(body.starts_with(opening)) << language << ": " << body;
  }
}

TEST_F(DialogTest, PortraitSwitchShowsWhetherPortraitsAreShown) {
  StartToMap();
  GameObject* strip = CommonCanvas::s_CommonCanvas->mainPanel->friendBG;
  ASSERT_NE(strip, nullptr);
  dialogs().OpenOptionPanel();
  // Waits out the pop-in, so the tap further down meets the button at its final place.
  game_->RunSeconds(0.5);
  EXPECT_EQ(Text(options().friendImageButtonText), "ON");
  EXPECT_TRUE(strip->ActiveSelf());

  TapDialog("OptionPanel/FriendRow/FriendImageButton");
  // The switch is kept as an int in the record: 0 hides the portraits. The label and the strip
  // must both follow it.
  EXPECT_EQ(record().friendImageBoolInt, 0);
  EXPECT_EQ(Text(options().friendImageButtonText), "OFF");
  EXPECT_FALSE(strip->ActiveSelf());

  // Reopening reads the record, not the label.
  dialogs().CloseDialogPanel();
  dialogs().OpenOptionPanel();
  EXPECT_EQ(Text(options().friendImageButtonText), "OFF");
  // Called directly, so there is no need to wait for the reopened card to pop in.
  options().ChangeFriendImage();
  EXPECT_EQ(Text(options().friendImageButtonText), "ON");
  EXPECT_TRUE(strip->ActiveSelf());
}

TEST_F(DialogTest, CreditsPrivacyAndHowToPagesOpenAndCloseWithTheirSounds) {
  StartToMap("ja-JP");
  dialogs().OpenOptionPanel();
  game_->RunSeconds(0.5);
  struct Case {
    const char* open;
    const char* close;
    GameObject* page;
  };
  const std::vector<Case> cases = {
      {"OptionPanel/CreditButton", "OptionPanel/CreditPanel/Close", options().creditPanel},
      {"OptionPanel/PraporiButton", "OptionPanel/PraporiPanel/Close", options().praporiPanel},
      {"OptionPanel/HowToButton", "OptionPanel/HowToPanel/Close", options().howToPanel},
  };
  // Each page is closed before the next one is opened, so no page covers the button of another.
  // The sound is read after each tap, since LastSE knows only the newest effect.
  for (const Case& c : cases) {
    EXPECT_FALSE(c.page->ActiveSelf()) << c.open;
    TapDialog(c.open);
    EXPECT_TRUE(c.page->ActiveSelf()) << c.open;
    EXPECT_EQ(LastSE(), "Sound/SE/0.wav") << c.open;
    TapDialog(c.close);
    EXPECT_FALSE(c.page->ActiveSelf()) << c.close;
    EXPECT_EQ(LastSE(), "Sound/SE/1.wav") << c.close;
  }
  // A page left open is hidden again when the dialog is reopened.
  options().ChangeCreditPanel();
  dialogs().CloseDialogPanel();
  dialogs().OpenOptionPanel();
  EXPECT_FALSE(options().creditPanel->ActiveSelf());
}

TEST_F(DialogTest, StrengtheningCostsTenToOneHundredNineCrystalsAndStopsAtMax) {
  StartToMap();
  FriendData& ally = Hire(0, 3);
  const int total = (10 + 109) * 100 / 2;  // 10 + 11 + ... + 109
  // All hundred levels cost 5950, so starting with 5957 must leave exactly 7. A wrong price
  // anywhere would show in that remainder.
  record().crystal = total + 7;
  dialogs().OpenFriendStatusPanel(0);
  // At strengthening level 0 the amount is left blank rather than written as "+0", and the first
  // price is 10.
  EXPECT_EQ(Text(friendPanel().kyokaAmountText), "");
  EXPECT_EQ(Text(friendPanel().needAmountText), "x 10");
  // Going from level k to k + 1 costs 10 + k: 10 for the first purchase and 109 for the last,
  // where k is 99. The ASSERTs stop at the first wrong step, as each later one builds on it.
  for (int k = 0; k < FriendStatusPanel::MAX_LEVEL; ++k) {
    ASSERT_TRUE(friendPanel().kyokaButton->Object().ActiveSelf()) << k;
    ASSERT_TRUE(friendPanel().kyokaButton->Pressable()) << k;
    const int before = record().crystal;
    friendPanel().PressKyokaButton();
    ASSERT_EQ(before - record().crystal, 10 + k) << k;
    ASSERT_EQ(ally.kyokaLevel, k + 1);
  }
  EXPECT_EQ(record().crystal, 7);
  EXPECT_EQ(Text(friendPanel().kyokaAmountText), "+MAX");
  EXPECT_FALSE(friendPanel().kyokaButton->Object().ActiveSelf());
  EXPECT_EQ(Text(friendPanel().haveStoneText), "7");
  // 100 % for each strengthening level: level 100 shows 10000 %, as level 5 shows 500 % in the
  // test below.
  EXPECT_EQ(Text(friendPanel().friendRateText), "x 10000 %");
  // Each purchase is saved at once.
  EXPECT_EQ(Stored()["crystal"], 7);
  EXPECT_EQ(Stored()["friendDataList"][0]["kyokaLevel"], 100);
  EXPECT_EQ(LastSE(), "Sound/SE/7.wav");
}

TEST_F(DialogTest, StrengtheningButtonNeedsTheWholePrice) {
  StartToMap();
  FriendData& ally = Hire(0, 1);
  ally.kyokaLevel = 5;  // price 15
  struct Case {
    int crystal;
    bool pressable;
  };
  // One crystal short, exactly enough, and none. Level 5 costs 10 + 5 = 15, and having just that
  // is enough. The balance is set before each opening, so the dialog is filled in from it.
  for (const Case c : {Case{14, false}, Case{15, true}, Case{0, false}}) {
    record().crystal = c.crystal;
    dialogs().OpenFriendStatusPanel(0);
    EXPECT_EQ(friendPanel().kyokaButton->Pressable(), c.pressable) << c.crystal;
    EXPECT_EQ(Text(friendPanel().kyokaAmountText), "+5");
    EXPECT_EQ(Text(friendPanel().friendRateText), "x 500 %");
    EXPECT_EQ(Text(friendPanel().needAmountText), "x 15");
    dialogs().CloseDialogPanel();
  }
}

TEST_F(DialogTest, FramesFollowTheStrengtheningTiersOnTheDialogAndTheBattlePortrait) {
  StartToMap();
  const CommonCanvas& canvas = *CommonCanvas::s_CommonCanvas;
  // One frame for each of the tiers 0 to 3, which index this list in the checks below.
  ASSERT_EQ(canvas.rareFrameImageList.size(), 4u);
  FriendData& ally = Hire(0, 1);
  FriendImage* portrait = canvas.mainPanel->friendImageObjectList.at(0);
  ASSERT_NE(portrait, nullptr);
  struct Case {
    int kyoka, tier;
  };
  // The levels lie on both sides of each limit: tier 1 starts at 20, tier 2 at 50 and tier 3 at
  // 100, so 19, 49 and 99 still belong to the tier below.
  for (const Case c : {Case{0, 0}, Case{19, 0}, Case{20, 1}, Case{49, 1}, Case{50, 2}, Case{99, 2}, Case{100, 3}}) {
    ally.kyokaLevel = c.kyoka;
    // The level was written straight into the record, so opening the dialog has to bring both its
    // own frame and the one on the battle portrait up to date.
    dialogs().OpenFriendStatusPanel(0);
    EXPECT_EQ(friendPanel().rareFrame->sprite, canvas.rareFrameImageList[static_cast<std::size_t>(c.tier)]) << c.kyoka;
    // The portrait's frame is compared only when the portrait has one.
    if (portrait->rareFrameImage) {
      EXPECT_EQ(portrait->rareFrameImage->sprite, canvas.rareFrameImageList[static_cast<std::size_t>(c.tier)]) << c.kyoka;
    }
    // Compares two truth values, so it fails both when level 100 lacks "+MAX" and when a lower
    // level shows it.
    EXPECT_EQ(Text(friendPanel().kyokaAmountText) == "+MAX", c.kyoka == 100) << c.kyoka;
    dialogs().CloseDialogPanel();
  }
}

TEST_F(DialogTest, AllyDetailShowsLevelDamageAndInterval) {
  StartToMap();
  CommonCanvas& canvas = *CommonCanvas::s_CommonCanvas;
  Hire(2, 12);
  dialogs().OpenFriendStatusPanel(2);
  const FriendMaster& row = canvas.friendMasterTable.All()[2];
  // StartToMap uses en-US by default, hence the English name.
  EXPECT_EQ(Text(friendPanel().friendNameText), row.NameList[kEnglish]);
  const std::string status = Text(friendPanel().statusText);
  // Worked out with the game's own functions, so this test covers how the text is put together,
  // not the damage formula.
  const std::string damage = DamageCalcMaster::CalcTani(canvas.characters->CalcFriendDamage(2));
  char speed[32];
  // %g drops trailing zeros, so an interval of 2.0 is expected as "2s" and one of 1.5 as "1.5s".
  std::snprintf(speed, sizeof speed, "%g", row.Speed);
  EXPECT_EQ(status, "12\n" + damage + "\n" + speed + "s");
  // Ally 2 is expected to show picture 5, so the picture list is not indexed by the ally's number.
  EXPECT_EQ(friendPanel().friendImage->sprite, canvas.friendImageList.at(5));
  EXPECT_EQ(friendPanel().zokuseiImage1->sprite, canvas.zokuseiImageList.at(static_cast<std::size_t>(row.ZokuseiNumber)));
  EXPECT_EQ(friendPanel().zokuseiImage2->sprite, friendPanel().zokuseiImage1->sprite);

  // Poking the portrait wobbles it and settles back.
  game_->RunSeconds(0.5);
  TapDialog("FriendStatusPanel/Frame/FriendImage");
  EXPECT_EQ(LastSE(), "Sound/SE/12.wav");
  game_->RunSeconds(0.5);
  EXPECT_FLOAT_EQ(friendPanel().friendImage->Object().transform.scale.x, 1);
}

TEST_F(DialogTest, TutorialIsMarkedAndSavedWhenShownAndClosesOnlyAfterASecond) {
  StartToMap();
  // The flag is cleared and saved, so the store holds 0 before the popup. The 1 read back from it
  // below can then only come from ShowOnce.
  record().tutorialBoolIntList[1] = 0;
  SaveData::Save();
  TutorialPanel* popup = TutorialPanel::ShowOnce(1);
  ASSERT_NE(popup, nullptr);
  // The popup hangs from the canvas itself, not from the host of the other dialogs.
  EXPECT_EQ(popup->Object().Parent(), &CommonCanvas::s_CommonCanvas->Object());
  ASSERT_EQ(popup->tutorialList.size(), 8u);
  // Exactly one page may be active, the one whose index equals the tutorial's number.
  for (std::size_t i = 0; i < popup->tutorialList.size(); ++i) EXPECT_EQ(popup->tutorialList[i]->ActiveSelf(), i == 1) << i;
  EXPECT_EQ(Stored()["tutorialBoolIntList"][1], 1);  // saved before any close
  // The flag is already 1, so a second call returns null even though the first popup is still
  // open.
  EXPECT_EQ(TutorialPanel::ShowOnce(1), nullptr);

  // The card pops in after a short delay; the background closes it only after 1 s.
  EXPECT_FLOAT_EQ(popup->childPanel->transform.scale.x, 0);
  // After 0.6 s the card is fully open but the 1 s lock still holds, so the first tap must do
  // nothing. Another 0.5 s makes 1.1 s, and the second tap closes the popup.
  game_->RunSeconds(0.6);
  EXPECT_FLOAT_EQ(popup->childPanel->transform.scale.x, 1);
  TapBackground();
  ASSERT_NE(game_->FindObjectOfType<TutorialPanel>(), nullptr);
  game_->RunSeconds(0.5);
  TapBackground();
  // Lets a frame pass before the popup is looked for, so that its removal can take effect.
  game_->RunFrames(1);
  EXPECT_EQ(game_->FindObjectOfType<TutorialPanel>(), nullptr);
}

TEST_F(DialogTest, TutorialLeftOpenWhenTheGameStopsIsNotShownAgain) {
  StartToMap();
  record().tutorialBoolIntList[3] = 0;
  ASSERT_NE(TutorialPanel::ShowOnce(3), nullptr);
  StartToMap();  // a new process over the same store, the popup never closed
  EXPECT_EQ(record().tutorialBoolIntList[3], 1);
  EXPECT_EQ(TutorialPanel::ShowOnce(3), nullptr);
  EXPECT_EQ(game_->FindObjectOfType<TutorialPanel>(), nullptr);
}

TEST_F(DialogTest, TutorialWithoutAPageShowsNoPage) {
  StartToMap();
  // The popup has eight pages, numbered 0 to 7, so 8 is the first number without one.
  record().tutorialBoolIntList[8] = 0;
  TutorialPanel* popup = TutorialPanel::ShowOnce(8);
  ASSERT_NE(popup, nullptr);
  for (GameObject* page : popup->tutorialList) EXPECT_FALSE(page->ActiveSelf());
}

TEST_F(DialogTest, TutorialPagesAreWrittenInEveryLanguage) {
  const std::vector<std::pair<std::string, int>> languages = {{"ja-JP", 0}, {"en-US", 1}, {"zh-CN", 2}, {"ko-KR", 3}};
  std::vector<std::string> firstTitles;
  for (const auto& [language, number] : languages) {
    StartToMap(language);
    ASSERT_EQ(CommonCanvas::LOCALIZE_NUMBER, number);
    record().tutorialBoolIntList[0] = 0;
    // One popup holds all the pages, so showing tutorial 0 is enough to read each of them, hidden
    // or not.
    TutorialPanel* popup = TutorialPanel::ShowOnce(0);
    ASSERT_NE(popup, nullptr);
    for (GameObject* page : popup->tutorialList) {
      for (const char* label : {"Title", "Body"}) {
        GameObject* child = nullptr;
        // The labels are found by name among the page's direct children, so renaming one breaks
        // this test.
        for (GameObject* c : page->Children())
          if (c->Name() == label) child = c;
        ASSERT_NE(child, nullptr);
        EXPECT_FALSE(child->GetComponent<UiText>()->Text().empty()) << language << " " << label;
      }
    }
    // Taken by position, as the first page's second child, so the order of its children matters
    // here.
    firstTitles.push_back(popup->tutorialList[0]->Children()[1]->GetComponent<UiText>()->Text());
  }
  // Four different texts, not one language four times.
  std::sort(firstTitles.begin(), firstTitles.end());
  // std::unique drops only equal neighbours, hence the sort before it. It returns end() exactly
  // when no two texts are the same.
  EXPECT_EQ(std::unique(firstTitles.begin(), firstTitles.end()), firstTitles.end());
}

}  // namespace
}  // namespace orv
