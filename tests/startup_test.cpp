// Start-up as a player meets it: the title, the start button, "Load" and the first field map, on
// the headless backend from an empty store.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <algorithm>
#include <map>
#include <sstream>
#include <cmath>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/backend/headless/harness.h"
#include "engine/core/resources.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_widgets.h"
#include "game/battle/characters.h"
#include "game/core/master_table.h"
#include "game/core/preference_store.h"
#include "game/core/save_data.h"
#include "game/core/test_record.h"
#include "game/core/text_resources.h"
#include "game/online/backend_master.h"
#include "game/online/ranking_panel.h"
#include "game/battle/skill_master.h"
#include "game/scenes/game_scenes.h"
#include "game/ui/header.h"
#include "game/ui/sound_manager.h"
#include "game/ui/tradition_panel.h"

namespace orv {
namespace {

using nlohmann::json;

// The shipped tables, noting what the store held when the first of them was read.
class WatchedTables : public TextResources {
 public:
  // Keeps a reference to the store, so the store must outlive this object; in the fixture store_
  // is declared before tables_ and is destroyed after it.
  WatchedTables(std::vector<std::filesystem::path> roots, MemoryPreferenceStore& store)
      : folder_(std::move(roots)), store_(store) {}
  std::optional<std::string> LoadText(std::string_view path) const override {
    // Just the first path under "Table/" is noted. Later reads skip this block, so the snapshot
    // keeps the state from before any table was used.
    if (!firstTableRead && path.starts_with("Table/")) {
      firstTableRead = std::string(path);
      // Takes the flushed text, not merely the set one, so a record that was changed but not yet
      // written out would not count as saved.
      recordWhenTablesLoaded = store_.Flushed(SaveData::kSaveKey);
    }
    return folder_.LoadText(path);
  }
  // Both notes are mutable because LoadText is const in the interface and still has to record
  // them.
  mutable std::optional<std::string> firstTableRead;
  mutable std::optional<std::string> recordWhenTablesLoaded;

 private:
  FolderTextResources folder_;
  MemoryPreferenceStore& store_;
};

InputEvent AppEvent(InputEvent::Kind kind) {
  InputEvent e;
  e.kind = kind;
  return e;
}

// Holds one store across several launches, which is how a test restarts the game on the record an
// earlier run left. Launch builds the game at the title, StartToMap goes on to the map, and Stored
// reads what was flushed. StartFailure is separate: it replaces the store and builds and drops its
// own game.
class StartupTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The game is torn down while the store is still set. After that SaveData, which holds the
    // store statically, must let go of store_ before the fixture is destroyed.
    game_.reset();
    SaveData::SetStore(nullptr);
  }

  // A fresh process over the same store: the title scene, one frame in.
  void Launch(const std::string& language = "en-US") {
    // The old game has to go before tables_ is replaced below, because its engine holds a plain
    // pointer to the previous tables.
    game_.reset();
    SaveData::SetStore(&store_);  // also forgets the record in memory, as a new process would
    HarnessOptions options;
    options.install = [this](Engine& e) {
      InstallGame(e, settings_);
      // Set after InstallGame, so the watched tables are the text service in place when the game
      // reads its tables. The roots come from the engine itself, so the same files are read as
      // without the watcher.
      tables_ = std::make_unique<WatchedTables>(e.GetResources().Roots(), store_);
      e.SetService<TextResources>(tables_.get());
    };
    game_ = std::make_unique<GameHarness>(std::move(options));
    // The language is set between building the harness and booting, so it is already in place when
    // the first scene starts.
    game_->backend().Services().language = language;
    game_->Boot(kTitleScene);
    game_->RunFrames(1);
  }

  void TapObject(const std::string& path) {
    const RectF r = ComputeUiFrame(game_->Get(path)).Rect();
    game_->Tap(r.x + r.w / 2, r.y + r.h / 2);
  }

  // Title → start → "Load" → the current map, with the transition cover gone.
  void StartToMap() {
    // Waits in the order start-up happens: the canvas appears, then the map named by the record is
    // loaded, then the cover hides. Each wait has its own limit of 2 seconds and ends the helper
    // on failure, so callers that go on to use the canvas should check HasFatalFailure.
    TapObject("TitleCanvas/StartButton");
    ASSERT_TRUE(game_->RunUntil([&] { return CommonCanvas::s_CommonCanvas != nullptr; }, 2));
    const std::string map = CommonCanvas::MapSceneName(SaveData::Instance().nowMapNumber);
    ASSERT_TRUE(game_->RunUntil([&] { return game_->engine().Scenes().IsSceneLoaded(map); }, 2));
    ASSERT_TRUE(game_->RunUntil([&] { return !Cover().ActiveSelf(); }, 2));
  }

  // From a fresh record with `overlay` searched before the shipped assets: title -> start -> two
  // seconds in. The message of the ResourceError that stopped it, or nothing when the game went on.
  std::optional<std::string> StartFailure(const std::filesystem::path& overlay) {
    game_.reset();
    // A fresh store takes away the record of an earlier call, so each failure comes from the
    // overlay and not from a saved game.
    store_ = MemoryPreferenceStore();
    SaveData::SetStore(&store_);
    HarnessOptions options;
    // The roots are searched in order, so a file in the overlay hides the shipped one of the same
    // name, and files the overlay lacks still come from the assets.
    options.engine.resourceRoots = {overlay, ORVANE_SOURCE_ASSETS, ORVANE_GENERATED_ASSETS};
    options.install = [&](Engine& e) { InstallGame(e, settings_); };
    std::optional<std::string> failure;
    // Building, booting and tapping are all inside the try, because a data file can be read at any
    // of these points. Only a ResourceError is turned into a result; another exception type would
    // end the test as an error.
    try {
      game_ = std::make_unique<GameHarness>(std::move(options));
      game_->Boot(kTitleScene);
      game_->RunFrames(1);
      TapObject("TitleCanvas/StartButton");
      game_->RunSeconds(2);
    } catch (const ResourceError& e) {
      failure = e.what();
    }
    game_.reset();
    return failure;
  }

  GameObject& Cover() { return game_->Get("CommonCanvas/TranditionPanel"); }
  std::string CoverText() { return game_->GetComponent<UiText>("CommonCanvas/TranditionPanel/StageNameText").Text(); }
  // Parses the flushed text, not the record in memory. value() throws when nothing has been
  // flushed yet, so this is for use after a save.
  json Stored() { return json::parse(store_.Flushed(SaveData::kSaveKey).value()); }
  static std::int64_t Now() {
    using namespace std::chrono;
    // Whole seconds since the Unix epoch, the unit that nowtime and oldPlayTime are compared in.
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
  }

  // The order of these members matters: they are destroyed from the last to the first, so the game
  // goes before the tables, settings and store that it points to.
  MemoryPreferenceStore store_;
  GameSettings settings_;
  std::unique_ptr<WatchedTables> tables_;
  std::unique_ptr<GameHarness> game_;
};

TEST_F(StartupTest, TitleShowsTheNameAndPlaysItsTune) {
  Launch();
  EXPECT_EQ(game_->GetComponent<UiText>("TitleCanvas/TitleText").Text(), "Orvane\nRush");
  EXPECT_EQ(game_->GetComponent<UiText>("TitleCanvas/StartButton/Label").Text(), "Start");
  SoundManager& sound = SoundManager::Instance();
  EXPECT_TRUE(sound.BGMsource->isPlaying());
  // Tune 3 belongs to the title; map 0 switches to 4 later in start-up.
  EXPECT_EQ(sound.nowBGMNumber, 3);
  EXPECT_EQ(sound.BGMsource->clip(), sound.BGM.at(3));
  EXPECT_EQ(game_->engine().TargetFrameRate(), 60);  // the canvas sets 48 later
}

TEST_F(StartupTest, TheTitleSaysWhenTheStoredRecordCouldNotBeRead) {
  struct Case {
    const char* name;
    std::vector<std::string> flushedTexts;  // oldest first; the last one is the current text
    bool restored;
    bool lost;
  };
  // The text of a default record, which serves as intact content without depending on a game
  // having run.
  const std::string good = SaveData().ToJson();
  const Case cases[] = {
      {"nothing stored", {}, false, false},
      {"intact record", {good}, false, false},
      {"damaged, last good copy kept", {good, "{\"heroLevel\": 3"}, true, false},
      {"damaged, no good copy", {"not a record"}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store_ = MemoryPreferenceStore();
    // Each text gets its own flush, so in the damaged case the good text has been written out
    // before the broken one replaces it and is there to be restored.
    for (const std::string& text : c.flushedTexts) {
      store_.Set(SaveData::kSaveKey, text);
      store_.Flush();
    }
    Launch();
    game_->RunFrames(1);
    EXPECT_EQ(game_->Get("TitleCanvas/RecordRestoredNotice").ActiveSelf(), c.restored);
    EXPECT_EQ(game_->Get("TitleCanvas/RecordLostNotice").ActiveSelf(), c.lost);
    if (c.restored) {
      EXPECT_EQ(game_->GetComponent<UiText>("TitleCanvas/RecordRestoredNotice").Text(),
                "Your saved game could not be read, so play continues from the last good save.");
    }
  }
}

// Whatever the stored text holds, the game starts: damage is kept aside and the last good copy
// used (the title says so), out-of-range numbers are clamped, and start-up stays quick.
TEST_F(StartupTest, NoStoredRecordStopsTheGameFromStarting) {
  SaveData goodRecord;
  // The record is filled in like one from a played game, so the lists that the cases replace have
  // real entries.
  FillElementRecords(goodRecord);
  goodRecord.tutorialBoolIntList.fill(1);
  // A value a fresh record would not be expected to hold: reading 77 after a restore shows that
  // the good copy came back and not a new record.
  goodRecord.crystal = 77;
  const std::string good = goodRecord.ToJson();
  // The good record with one member's value replaced by `value` (the text as stored).
  auto with = [&](std::string_view member, std::string_view value) {
    const std::string key = "\"" + std::string(member) + "\":";
    std::string text = good;
    // Starts right after the colon, so the scan below covers the value and nothing of the key.
    const std::size_t at = text.find(key) + key.size();
    std::size_t end = at;
    int depth = 0;
    // Walks to the end of the value by counting brackets. For goldSet the comma between rate and
    // damage is at depth 1 and is passed over; the comma after the closing brace is at depth 0 and
    // ends the value.
    for (; end < text.size(); ++end) {
      const char c = text[end];
      if (c == '[' || c == '{') ++depth;
      if (c == ']' || c == '}') {
        // A closing bracket at depth 0 belongs to the record itself, which is how the value of the
        // last member ends, as no comma follows it.
        if (depth == 0) break;
        --depth;
      }
      if (c == ',' && depth == 0) break;
    }
    return text.replace(at, end - at, value);
  };
  // 1 << 20 is 1048576 characters; the name that comes back is expected to be cut to 24.
  const std::string longName(1 << 20, 'n');
  // The brackets number 200000 in total, opened 100000 deep inside the object and then closed
  // again, so the text is valid JSON and its depth is the whole difficulty.
  const std::string deep = "{\"heroName\":" + std::string(100000, '[') + std::string(100000, ']') + "}";

  // What the title is expected to say: nothing when the record was read and at most clamped,
  // Restored when the last good copy took over, and Lost when there was no copy to use.
  enum class Seen { Nothing, Restored, Lost };
  struct Case {
    const char* name;
    std::string stored;
    Seen seen;
    // Runs once the map is reached, because some limits, such as the last map and a map's
    // MaxStage, come from tables that are not yet loaded at the title.
    std::function<void(const SaveData&)> check;
  };
  const Case cases[] = {
      {"a gold exponent past the double range", with("goldSet", R"({"rate":1e400,"damage":1.0})"), Seen::Restored,
       [](const SaveData& r) { EXPECT_EQ(r.crystal, 77); }},
      {"a gold exponent past the float range", with("goldSet", R"({"rate":1e300,"damage":1.0})"), Seen::Restored,
       [](const SaveData& r) { EXPECT_EQ(r.crystal, 77); }},
      {"nesting two hundred thousand deep", deep, Seen::Restored, [](const SaveData& r) { EXPECT_EQ(r.crystal, 77); }},
      {"cut off half way", good.substr(0, good.size() / 2), Seen::Restored,
       [](const SaveData& r) { EXPECT_EQ(r.crystal, 77); }},
      {"a text where a number belongs", with("crystal", "\"77\""), Seen::Restored,
       [](const SaveData& r) { EXPECT_EQ(r.crystal, 77); }},
      {"a map before the first", with("nowMapNumber", "-1"), Seen::Nothing,
       [](const SaveData& r) { EXPECT_EQ(r.nowMapNumber, 0); }},
      {"a map past the last", with("nowMapNumber", "999"), Seen::Nothing,
       [](const SaveData& r) {
         // Map numbers start at 0, so the last valid one is the number of table rows less one, and
         // 999 is pulled back to it.
         EXPECT_EQ(r.nowMapNumber, static_cast<int>(CommonCanvas::s_CommonCanvas->enemyMasterTable.All().size()) - 1);
       }},
      {"the hero at the top of the int range", with("heroLevel", "2147483647"), Seen::Nothing,
       [](const SaveData& r) { EXPECT_EQ(r.heroLevel, 2147483647); }},
      {"an ally at the top of the int range", with("friendDataList", R"([{"friendLevel":2147483647,"isEnableBoolInt":0,"kyokaLevel":0}])"),
       Seen::Nothing, [](const SaveData& r) { EXPECT_EQ(r.friendDataList[0]->friendLevel, 2147483647); }},
      {"a skill at the top of the int range", with("skillDataList", R"([{"skillLevel":2147483647,"usedTime":0}])"),
       Seen::Nothing, [](const SaveData& r) { EXPECT_EQ(r.skillDataList[0]->skillLevel, SaveData::kMaxSkillLevel); }},
      {"a stage past its map's last", with("stageNumberList", "[2147483647]"), Seen::Nothing,
       [](const SaveData& r) { EXPECT_EQ(r.stageNumberList[0], CommonCanvas::s_CommonCanvas->enemyMasterTable.All()[0].MaxStage); }},
      {"a level below zero", with("heroLevel", "-5"), Seen::Nothing, [](const SaveData& r) { EXPECT_EQ(r.heroLevel, 0); }},
      {"a megabyte name", with("heroName", "\"" + longName + "\""), Seen::Nothing,
       [](const SaveData& r) { EXPECT_EQ(r.heroName, std::string(24, 'n')); }},
      {"unknown equipment in stock", with("soubiStokList", "[3,500,-2]"), Seen::Nothing,
       [](const SaveData& r) { EXPECT_EQ(r.soubiStokList, std::vector<int>{3}); }},
      {"no reading from the first tap", with("crystalGetCount", "0"), Seen::Nothing,
       [](const SaveData& r) { EXPECT_EQ(r.crystalGetCount, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store_ = MemoryPreferenceStore();
    // The good record is flushed first and the case's text second, so a restore has something to
    // fall back on.
    store_.Set(SaveData::kSaveKey, good);
    store_.Flush();
    store_.Set(SaveData::kSaveKey, c.stored);
    store_.Flush();
    Launch();
    game_->RunFrames(1);
    EXPECT_EQ(game_->Get("TitleCanvas/RecordRestoredNotice").ActiveSelf(), c.seen == Seen::Restored);
    EXPECT_EQ(game_->Get("TitleCanvas/RecordLostNotice").ActiveSelf(), c.seen == Seen::Lost);
    if (c.seen == Seen::Restored) {
      // A restore must put exactly one text aside, byte for byte as stored. Records that were just
      // clamped are not damaged, so nothing may be quarantined for them.
      ASSERT_EQ(store_.quarantined().size(), 1u);
      EXPECT_EQ(store_.quarantined()[0], c.stored) << "the damaged text is kept as it was";
    } else {
      EXPECT_TRUE(store_.quarantined().empty());
    }
    StartToMap();
    // The checks read through the canvas, which may not exist if StartToMap failed.
    if (HasFatalFailure()) return;
    c.check(SaveData::Instance());
  }
}

TEST_F(StartupTest, FirstRunPreparesTheRecordBeforeTheTablesAndReachesMap0) {
  Launch();
  TapObject("TitleCanvas/StartButton");
  ASSERT_FALSE(game_->backend().Audio().Played().empty());
  EXPECT_TRUE(game_->backend().Audio().Played().back().ends_with("Sound/SE/0.wav"));  // the confirm sound
  EXPECT_FALSE(BackendMaster::isServerDataGot);
  const std::int64_t nowtime = BackendMaster::s_BackEndMaster->userData.nowtime;
  // The tolerance of 5 seconds covers the time between the game's reading of the clock and this
  // one.
  EXPECT_NEAR(static_cast<double>(nowtime), static_cast<double>(Now()), 5);
  EXPECT_EQ(SaveData::Instance().oldPlayTime, nowtime);

  ASSERT_TRUE(game_->RunUntil([&] { return CommonCanvas::s_CommonCanvas != nullptr; }, 2));
  EXPECT_EQ(game_->engine().TargetFrameRate(), 48);
  EXPECT_EQ(CommonCanvas::LOCALIZE_NUMBER, 1);

  // Saved before the first table was read, with everything the first run prepares.
  ASSERT_EQ(tables_->firstTableRead, "Table/tap - enemy_table");
  // Empty if nothing had been flushed when the first table was read, which would mean the
  // first-run record was saved too late.
  ASSERT_TRUE(tables_->recordWhenTablesLoaded);
  const json r = json::parse(*tables_->recordWhenTablesLoaded);
  EXPECT_EQ(r["firstGameSceneBoolInt"], 1);
  for (const char* list : {"friendDataList", "skillDataList", "soubiDataList", "hihouDataList", "bossKakeraList",
                           "areaBossKakeraList"}) {
    // An empty slot would be written as null, so each entry has to be an object already, before
    // any table is loaded.
    for (const json& e : r[list]) ASSERT_TRUE(e.is_object()) << list << " has an empty slot";
  }
  EXPECT_EQ(r["heroAvatarGetBoolIntList"][0], 1);
  EXPECT_EQ(r["getAvatarAmount"], 1);
  const auto login = LocalDateTime::Parse(r["firstLoginTime"].get<std::string>());
  ASSERT_TRUE(login);
  // Both sides are local time, so the time zone cancels out and just the few seconds of the run
  // remain.
  EXPECT_LE(std::chrono::abs(login->ToLocalSeconds() - LocalDateTime::Now().ToLocalSeconds()), std::chrono::seconds(5));

  // The numbers were built from the record: a new hero's first price.
  const Characters& characters = *CommonCanvas::s_CommonCanvas->characters;
  // The product is about 9.98. A wrong level or a record read too late would give a different
  // first price.
  EXPECT_FLOAT_EQ(characters.heroDamageSet.damage, 9.1f * 1.097f);
  EXPECT_EQ(characters.atkTimerList.size(), CommonCanvas::s_CommonCanvas->friendMasterTable.All().size());
  for (const auto& rank : CommonCanvas::s_CommonCanvas->soubiRareRankList) EXPECT_FALSE(rank.empty());

  // The first frame loads Map0 in the background behind the cover; the loading cover goes once it is in.
  ASSERT_TRUE(game_->RunUntil([&] { return game_->engine().Scenes().IsSceneLoaded("Map0"); }, 2));
  // The scene counts as loaded before its first frame has run, so the loading cover must still be
  // there; the next frame removes it, while the transition cover stays.
  EXPECT_NE(game_->Find("CommonCanvas/CommonLoadCanvas"), nullptr);
  game_->RunFrames(1);  // the map's first frame; the cover waits 0.8 s more
  EXPECT_TRUE(Cover().ActiveSelf());
  EXPECT_EQ(game_->Find("CommonCanvas/CommonLoadCanvas"), nullptr);
  ASSERT_NE(game_->Find("CommonCanvas"), nullptr);
  EXPECT_EQ(game_->Find("TitleCanvas"), nullptr);
  EXPECT_NE(game_->Find("Hero"), nullptr);
  EXPECT_EQ(SoundManager::Instance().nowBGMNumber, 4);  // map 0's tune
}

TEST_F(StartupTest, SecondRunLeavesTheFirstRunPreparationAlone) {
  Launch();
  StartToMap();
  const json first = Stored();
  SaveData::Instance().friendDataList[2]->friendLevel = 7;
  SaveData::Instance().heroAvatarGetBoolIntList[0] = 0;  // as if changed by play; Init must not redo it
  // The edits are saved before the relaunch, since Launch forgets the record in memory and the
  // second run sees just what was stored.
  SaveData::Save();

  Launch();
  StartToMap();
  const json second = Stored();
  EXPECT_EQ(second["firstLoginTime"], first["firstLoginTime"]);
  // Level 7 and the cleared avatar flag both have to survive: a repeated first-run preparation
  // would put the flag back to 1 and give a new login time.
  EXPECT_EQ(second["friendDataList"][2]["friendLevel"], 7);
  EXPECT_EQ(second["heroAvatarGetBoolIntList"][0], 0);
  EXPECT_EQ(CommonCanvas::s_CommonCanvas->characters->atkTimerList.size(),
            CommonCanvas::s_CommonCanvas->friendMasterTable.All().size());
}

TEST_F(StartupTest, ASecondLoadBuildsNoSecondCanvasButReappliesTheVolumes) {
  Launch();
  StartToMap();
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  // Changed in the record alone, so the sound sources do not know of it until the Load scene runs
  // again and applies the volumes.
  SaveData::Instance().seVolume = 0;
  game_->engine().Scenes().LoadScene(kLoadScene);
  game_->RunFrames(3);
  std::vector<CommonCanvas*> canvases;
  game_->engine().FindObjectsOfType(canvases, true);
  // The second load must find the existing canvas and keep it. The pointer check below also rules
  // out that the old canvas was swapped for a new one.
  ASSERT_EQ(canvases.size(), 1u);
  EXPECT_EQ(canvases[0], canvas);
  EXPECT_EQ(CommonCanvas::s_CommonCanvas, canvas);
  std::vector<Header*> headers;
  game_->engine().FindObjectsOfType(headers, true);
  EXPECT_EQ(headers.size(), 1u);
  for (const auto& c : SoundManager::Instance().SEsources) EXPECT_TRUE(c->mute());
}

TEST_F(StartupTest, BackgroundStoresTheIdleReferenceAndTheReturnPaysForTheTimeAway) {
  Launch();
  StartToMap();
  HeadlessBackend& backend = game_->backend();
  const std::int64_t nowtime = BackendMaster::s_BackEndMaster->userData.nowtime;

  // Advances by the difference, so the clock reads 120.7 whatever start-up used up; the stored
  // reference is then nowtime plus 120.
  backend.AdvanceClock(120.7 - backend.realtimeSinceStartup());
  backend.Push(AppEvent(InputEvent::Kind::Background));
  // Counted before the frame that handles the event, so the increase shows that going to the
  // background flushes at once instead of waiting for a later save.
  const int flushes = store_.flushCount();
  game_->RunFrames(1);
  EXPECT_EQ(Stored()["oldPlayTime"], nowtime + 120);  // the fraction dropped
  EXPECT_GT(store_.flushCount(), flushes);

  // 150.9 s away: truncated to 150, idle gold of the hero's step price × 2.
  RankingPanel::isGotContent = true;
  // Noted before the time away, to show at the end that the backend's clock really moved by more
  // than 150.9 seconds.
  const double left = backend.realtimeSinceStartup();
  backend.AdvanceClock(150.9);
  backend.Push(AppEvent(InputEvent::Kind::Foreground));
  game_->RunFrames(1);
  Header& header = *Header::s_header;
  const DamageSet step = CommonCanvas::s_CommonCanvas->characters->heroGoldSet;
  EXPECT_FLOAT_EQ(header.houchiGoldSet.damage, DamageCalcMaster::CalcBairitu(step, 1).damage);
  EXPECT_TRUE(header.goldGetButton->ActiveSelf());
  EXPECT_EQ(SkillMaster::backGroundTime, 0.0f);  // handed to the skills and cleared
  EXPECT_FALSE(RankingPanel::isGotContent);
  EXPECT_GT(backend.realtimeSinceStartup() - left, 150.9);

  // 100 s away or less offers nothing new; the earlier offer stays.
  header.houchiGoldSet = DamageSet(0, 7);
  backend.Push(AppEvent(InputEvent::Kind::Background));
  game_->RunFrames(1);
  // The fraction is dropped before the comparison, so 100.5 counts as 100 and does not exceed the
  // limit.
  backend.AdvanceClock(100.5);
  backend.Push(AppEvent(InputEvent::Kind::Foreground));
  game_->RunFrames(1);
  EXPECT_FLOAT_EQ(header.houchiGoldSet.damage, 7.0f);
}

TEST_F(StartupTest, QuittingAddsTheRunsWholeSecondsToThePlayTime) {
  Launch();
  // Set after Launch, which forgets the record in memory, and before the run is played, so the
  // run's seconds are added to 1000.
  SaveData::Instance().totalPlayTime = 1000;
  StartToMap();
  game_->RunSeconds(3.3);
  game_->backend().Push(AppEvent(InputEvent::Kind::Quit));
  game_->RunFrames(1);
  // Read after the frame that handled the quit, so it covers the whole run including start-up, and
  // the cast drops the fraction just as the stored total does.
  const double gameTime = game_->engine().GameTime();
  EXPECT_EQ(Stored()["totalPlayTime"], 1000 + static_cast<int>(gameTime));
  // Guards against an empty comparison: if the game time stayed near 0, the line above would pass
  // with nothing added.
  EXPECT_GE(static_cast<int>(gameTime), 4);
}

struct LanguageCase {
  std::string system;
  int number;
  std::string font;  // the cover's face
  std::string hint;  // a label with its own translations
};

TEST_F(StartupTest, MapFourLoadsBehindTheCoverInEveryLanguage) {
  // A system language without its own entry falls back to number 1, English, as fr-FR shows.
  // Numbers 0 and 1 use the panel face, 2 and 3 the default one.
  const LanguageCase cases[] = {
      {"ja-JP", 0, "panel", "タップで攻撃"},
      {"en-GB", 1, "panel", "Tap to attack"},
      {"zh-Hant", 2, "default", "点击攻击"},
      {"ko", 3, "default", "탭하여 공격"},
      {"fr-FR", 1, "panel", "Tap to attack"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.system);
    store_ = MemoryPreferenceStore();
    SaveData::SetStore(&store_);
    // The map number is saved into the new store before Launch, because Launch drops the record in
    // memory and the game must find map 4 in the store.
    SaveData::Instance().nowMapNumber = 4;
    SaveData::Save();
    Launch(c.system);
    TapObject("TitleCanvas/StartButton");
    ASSERT_TRUE(game_->RunUntil([&] { return CommonCanvas::s_CommonCanvas != nullptr; }, 2));
    game_->RunFrames(1);  // the canvas's first frame
    EXPECT_EQ(CommonCanvas::LOCALIZE_NUMBER, c.number);
    EXPECT_TRUE(Cover().ActiveSelf());
    EXPECT_EQ(game_->GetComponent<TranditionPanel>("CommonCanvas/TranditionPanel").stageNameFont, c.font);
    EXPECT_EQ(game_->GetComponent<UiText>("CommonCanvas/MainPanel/Hint").Text(), c.hint);
    EXPECT_EQ(CoverText(), "");  // no name until the map is in

    ASSERT_TRUE(game_->RunUntil([&] { return game_->engine().Scenes().IsSceneLoaded("Map4"); }, 2));
    game_->RunFrames(1);
    // The name comes from table row 4 in the column of the language number. It is checked for
    // being non-empty as well, since an empty name would match an empty cover.
    const std::string name = CommonCanvas::s_CommonCanvas->enemyMasterTable.All()[4].NameList_Map[c.number];
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(CoverText(), name);
    // Measured from the map's first frame, when the name appears, until the cover hides. The
    // margin of 0.05 allows for the wait ending on a frame boundary.
    const double shown = game_->backend().realtimeSinceStartup();
    ASSERT_TRUE(game_->RunUntil([&] { return !Cover().ActiveSelf(); }, 2));
    EXPECT_NEAR(game_->backend().realtimeSinceStartup() - shown, 0.8, 0.05);
    EXPECT_EQ(SaveData::Instance().nowMapNumber, 4);
    EXPECT_EQ(SoundManager::Instance().nowBGMNumber, 8);
  }
}

TEST_F(StartupTest, ATableDataErrorStopsStartUpNamingTableLineAndColumn) {
  SaveData::SetStore(&store_);
  MemoryTextResources broken;
  broken.Set("Table/tap - enemy_table", "AreaNumber,MaxStage\n0,10\n1,lots\n");
  HarnessOptions options;
  options.install = [&](Engine& e) {
    InstallGame(e, settings_);
    e.SetService<TextResources>(&broken);
  };
  game_ = std::make_unique<GameHarness>(std::move(options));
  game_->Boot(kTitleScene);
  game_->RunFrames(1);
  // The tap and the frames after it are both inside the try, because the tables are read somewhere
  // between the press of the button and the canvas's first frames.
  try {
    TapObject("TitleCanvas/StartButton");
    game_->RunFrames(2);
    FAIL() << "start-up went on with a broken table";
  } catch (const TableDataError& e) {
    EXPECT_EQ(e.table(), "Table/tap - enemy_table");
    EXPECT_EQ(e.line(), 3);
    EXPECT_EQ(e.column(), "MaxStage");
  }
}

namespace {

// The shipped tables with one of them changed.
class EditedTables : public TextResources {
 public:
  explicit EditedTables(std::vector<std::filesystem::path> roots) : folder_(std::move(roots)) {}
  std::optional<std::string> LoadText(std::string_view path) const override {
    // An edited table wins over the shipped one; other paths are read from the folders as usual.
    if (auto it = edits.find(std::string(path)); it != edits.end()) return it->second;
    return folder_.LoadText(path);
  }
  std::map<std::string, std::string> edits;

 private:
  FolderTextResources folder_;
};

// A newline at the end of the text adds no empty last line, so the result has exactly one entry
// for each table line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}
// Keeps empty cells, so column positions hold: "a,,b" gives three cells, and a comma at the end
// gives an empty last one. Quotes have no special meaning here.
std::vector<std::string> SplitCells(const std::string& line) {
  std::vector<std::string> cells;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = line.find(',', from);
    // For the last cell `at` is npos, and npos - from is still longer than the rest of the line,
    // so substr takes everything that remains.
    cells.push_back(line.substr(from, at - from));
    if (at == std::string::npos) return cells;
    from = at + 1;
  }
}
std::string Join(const std::vector<std::string>& parts, char sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? std::string(1, sep) : "") + parts[i];
  return out;
}

// Table edits: drop a column, set one cell of data row `row`, keep the first `rows` data rows.
std::string DropColumn(const std::string& table, const std::string& column) {
  auto lines = SplitLines(table);
  const auto header = SplitCells(lines[0]);
  // The position is found in the header and then used for each line, so the cells below stay under
  // their own headings.
  const std::size_t at = static_cast<std::size_t>(std::find(header.begin(), header.end(), column) - header.begin());
  for (auto& line : lines) {
    auto cells = SplitCells(line);
    // Lines whose cell count differs from the header's are left as they are, since the column's
    // position cannot be relied on in them.
    if (cells.size() == header.size()) cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(at));
    line = Join(cells, ',');
  }
  return Join(lines, '\n') + "\n";
}
std::string SetCell(const std::string& table, std::size_t row, const std::string& column, const std::string& value) {
  auto lines = SplitLines(table);
  const auto header = SplitCells(lines[0]);
  auto cells = SplitCells(lines[row + 1]);
  cells[static_cast<std::size_t>(std::find(header.begin(), header.end(), column) - header.begin())] = value;
  lines[row + 1] = Join(cells, ',');
  return Join(lines, '\n') + "\n";
}
std::string KeepRows(const std::string& table, std::size_t rows) {
  auto lines = SplitLines(table);
  // One more than `rows`, for the header; KeepRows(t, 0) leaves the header alone. The min stops
  // resize from adding blank lines to a shorter table.
  lines.resize(std::min(lines.size(), rows + 1));
  return Join(lines, '\n') + "\n";
}

}  // namespace

// Table data the game cannot run on stops start-up with the table, line and column, never a crash
// or a game that cannot be played.
TEST_F(StartupTest, BadTablesStopStartUpNamingTableLineAndColumn) {
  const std::string enemy = "Table/tap - enemy_table", ally = "Table/tap - friend_table",
                    soubi = "Table/tap - soubi_table", boss = "Table/tap - boss_table",
                    ability = "Table/tap - ability_table";
  struct Case {
    const char* name;
    std::string table;
    std::function<std::string(const std::string&)> edit;
    // The line the error must name: 1 for a missing column, as that is the header's fault, row + 2
    // for a bad cell, and 0 with an empty column name when the table as a whole has too few rows.
    int line;
    std::string column;
    std::string problem;
  };
  const Case cases[] = {
      {"no SkillUpCount column", ally, [](auto& t) { return DropColumn(t, "SkillUpCount"); }, 1, "SkillUpCount", "missing"},
      {"a SkillUpCount of 0", ally, [](auto& t) { return SetCell(t, 2, "SkillUpCount", "0"); }, 4, "SkillUpCount", "outside"},
      {"no Speed column", ally, [](auto& t) { return DropColumn(t, "Speed"); }, 1, "Speed", "missing"},
      {"a Speed of 0", ally, [](auto& t) { return SetCell(t, 0, "Speed", "0"); }, 2, "Speed", "above 0"},
      {"free ally levels", ally, [](auto& t) { return SetCell(t, 1, "GoldAmount", "0"); }, 3, "GoldAmount", "above 0"},
      {"an ally of no element", ally, [](auto& t) { return SetCell(t, 0, "ZokuseiNumber", "7"); }, 2, "ZokuseiNumber", "outside"},
      {"no MaxStage column", enemy, [](auto& t) { return DropColumn(t, "MaxStage"); }, 1, "MaxStage", "missing"},
      {"no HpAmount column", enemy, [](auto& t) { return DropColumn(t, "HpAmount"); }, 1, "HpAmount", "missing"},
      {"a map of no stages", enemy, [](auto& t) { return SetCell(t, 3, "MaxStage", "0"); }, 5, "MaxStage", "outside"},
      {"no LimitTime column", boss, [](auto& t) { return DropColumn(t, "LimitTime"); }, 1, "LimitTime", "missing"},
      {"a boss drop past the equipment", boss, [](auto& t) { return SetCell(t, 0, "Drop2", "9999"); }, 2, "Drop2", "outside"},
      {"enemies: only a header", enemy, [](auto& t) { return KeepRows(t, 0); }, 0, "", "at least 1"},
      {"allies: only a header", ally, [](auto& t) { return KeepRows(t, 0); }, 0, "", "at least 1"},
      {"equipment: only a header", soubi, [](auto& t) { return KeepRows(t, 0); }, 0, "", "at least 1"},
      {"too few abilities", ability, [](auto& t) { return KeepRows(t, 10); }, 0, "", "at least 50"},
      {"a rarity past the frames", soubi, [](auto& t) { return SetCell(t, 5, "RareRate", "4"); }, 7, "RareRate", "outside"},
      {"a bonus total that does not exist", soubi, [](auto& t) { return SetCell(t, 0, "AbilityNumber", "50"); }, 2, "AbilityNumber", "outside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game_.reset();
    store_ = MemoryPreferenceStore();
    SaveData::SetStore(&store_);
    std::unique_ptr<EditedTables> tables;
    HarnessOptions options;
    options.install = [&](Engine& e) {
      InstallGame(e, settings_);
      tables = std::make_unique<EditedTables>(e.GetResources().Roots());
      // Reads the shipped text through the engine's own roots, so the edit is applied to the
      // current table and a case breaks one thing in otherwise good data.
      const std::optional<std::string> shipped = FolderTextResources(e.GetResources().Roots()).LoadText(c.table);
      ASSERT_TRUE(shipped);
      tables->edits[c.table] = c.edit(*shipped);
      e.SetService<TextResources>(tables.get());
    };
    game_ = std::make_unique<GameHarness>(std::move(options));
    game_->Boot(kTitleScene);
    game_->RunFrames(1);
    try {
      TapObject("TitleCanvas/StartButton");
      game_->RunFrames(3);
      // A non-fatal failure, so the remaining cases still run when one table is wrongly accepted.
      ADD_FAILURE() << "start-up went on";
    } catch (const TableDataError& e) {
      EXPECT_EQ(e.table(), c.table);
      EXPECT_EQ(e.line(), c.line);
      EXPECT_EQ(e.column(), c.column);
      EXPECT_THAT(e.what(), ::testing::HasSubstr(c.problem));
    }
    // The game must go before the end of the loop body, where `tables` is destroyed while the
    // engine would still hold a plain pointer to it.
    game_.reset();
  }
}

// Data files written over the shipped ones in a folder of this test's own, searched first.
class DataOverlay {
 public:
  // The folder carries the running test's name, so tests that run side by side do not share one.
  // It must be created inside a test, because current_test_info() is null outside of one.
  DataOverlay()
      : root_(std::filesystem::path(::testing::TempDir()) /
              ("orvane-data-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))) {
    Clear();
  }
  ~DataOverlay() { std::filesystem::remove_all(root_); }
  void Clear() {
    // Removes what an earlier run may have left behind as well, then creates the folder again so
    // that it can serve as a resource root straight away.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  void Write(const std::string& file, const std::string& text) {
    // Names such as "Data/Field/Map0" contain folders, and ofstream does not create them. The name
    // is given without its extension, which is added when the file is opened.
    std::filesystem::create_directories((root_ / file).parent_path());
    std::ofstream(root_ / (file + ".json")) << text;
  }
  static json Shipped(const std::string& file) {
    // Reads from the source assets and not from the overlay, so each edit starts from the
    // unchanged file.
    std::ifstream in(std::filesystem::path(ORVANE_SOURCE_ASSETS) / (file + ".json"));
    return json::parse(in);
  }
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

// A broken data file stops start-up naming the file, the line and the column.
TEST_F(StartupTest, ABrokenDataFileStopsStartUpNamingItsFileLineAndColumn) {
  DataOverlay overlay;
  for (const char* file : {"Data/map_scenes", "Data/level_sizes", "Data/pools", "Data/tutorial"}) {
    SCOPED_TRACE(file);
    overlay.Clear();
    overlay.Write(file, "{\n  \"a\": 1,\n  \"b\": [1, 2,,]\n}\n");
    const std::optional<std::string> failure = StartFailure(overlay.root());
    ASSERT_TRUE(failure) << "start-up went on";
    EXPECT_THAT(*failure, ::testing::HasSubstr(std::string(file) + " ("));
    EXPECT_THAT(*failure, ::testing::HasSubstr("line 3, column 14"));
  }
}

// A data file that parses but lacks a key the game reads, or holds a value of the wrong type,
// stops start-up naming the file and the key.
TEST_F(StartupTest, ADataFileLackingAKeyOrOfTheWrongTypeStopsStartUpNamingFileAndKey) {
  struct Case {
    const char* file;
    std::function<void(json&)> edit;
    // The end of the message: the path of the value within the file, then the JSON library's own
    // wording. An edit to the shipped data that moves an entry, such as skillList[2], changes this
    // path.
    const char* problem;
  };
  const Case cases[] = {
      {"Data/skills", [](json& j) { j["skillList"][2].erase("maxLevel"); }, "skillList[2]: key 'maxLevel' not found"},
      {"Data/skills", [](json& j) { j["skillList"][1]["waitTime"] = "soon"; },
       "skillList[1].waitTime: type must be number, but is string"},
      {"Data/map_scenes", [](json& j) { j["field"].erase("walkFrameSeconds"); }, "field: key 'walkFrameSeconds' not found"},
      {"Data/map_scenes", [](json& j) { j["field"]["heroImagePivot"] = 0.5; },
       "field.heroImagePivot: cannot use at() with number"},
      {"Data/level_sizes", [](json& j) { j["levelUpTaniList"][1] = "ten"; },
       "levelUpTaniList[1]: type must be number, but is string"},
      {"Data/pools", [](json& j) { j["MainPanel"]["damageTextPool"]["prepareCount"] = "many"; },
       "MainPanel.damageTextPool.prepareCount: type must be number, but is string"},
      {"Data/crystal_shop", [](json& j) { j["useAmountList"] = json::array({5}); },
       "useAmountList: array index 1 is out of range"},
      {"Data/tutorial", [](json& j) { j["pages"][0].erase("title"); }, "pages[0]: key 'title' not found"},
      {"Data/Field/Map0", [](json& j) { j.erase("tiles"); }, "key 'tiles' not found"},
  };
  DataOverlay overlay;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.problem);
    // Removes the previous case's file, so that just one data file is broken at a time and the
    // message can be traced to it.
    overlay.Clear();
    json data = DataOverlay::Shipped(c.file);
    c.edit(data);
    overlay.Write(c.file, data.dump(2));
    const std::optional<std::string> failure = StartFailure(overlay.root());
    ASSERT_TRUE(failure) << "start-up went on";
    // The start and the end of the message are fixed, while the position in brackets between them
    // is left open, so reformatting a data file does not break the case.
    EXPECT_THAT(*failure, ::testing::StartsWith(std::string(c.file) + " ("));
    EXPECT_THAT(*failure, ::testing::EndsWith(std::string("): ") + c.problem));
  }
}

TEST_F(StartupTest, EffectsAndDeveloperOperations) {
  Launch();
  StartToMap();
  Engine& engine = game_->engine();
  engine.RegisterTemplate("Effect/TestBanner", [](Engine& e, GameObject* parent) -> GameObject& {
    GameObject& o = e.CreateObject("TestBanner", parent);
    // A position other than the default one, so the check below shows that AddEffect keeps the
    // place the template chose when it hangs the object under the canvas.
    o.transform.position = {0, -120};
    return o;
  });
  CommonCanvas& canvas = *CommonCanvas::s_CommonCanvas;
  GameObject* banner = canvas.AddEffect("Effect/TestBanner");
  EXPECT_EQ(banner->Parent(), &canvas.Object());
  EXPECT_EQ(banner->transform.position.y, -120.0f);

  SaveData& r = SaveData::Instance();
  canvas.TestAddHihouButton(3);
  canvas.TestAddBossKakeraButton(2);
  EXPECT_EQ(r.hihouDataList[3]->level, 0);  // without --dev nothing happens
  EXPECT_EQ(r.bossKakeraList[2]->kakera, 0);
  // Changed while the game runs: the game was installed with this same settings object, and the
  // buttons look at the flag at the moment they are pressed.
  settings_.dev = true;
  canvas.TestAddHihouButton(3);
  canvas.TestAddBossKakeraButton(2);
  canvas.TestAddSoubiButton(5);
  EXPECT_EQ(r.hihouDataList[3]->level, 1);
  EXPECT_EQ(r.bossKakeraList[2]->kakera, 1);
  EXPECT_EQ(r.soubiStokList, std::vector<int>{5});

  // Saved first, so there is a stored record for SaveReset to delete; the missing text afterwards
  // then comes from the reset.
  SaveData::Save();
  canvas.SaveReset();
  EXPECT_FALSE(store_.Get(SaveData::kSaveKey));
  EXPECT_EQ(SaveData::Instance().firstGameSceneBoolInt, 0);  // the next access builds a fresh record
}

}  // namespace
}  // namespace orv
