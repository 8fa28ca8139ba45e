// The fixture the whole-game tests share: an in-memory store, the game booted on the headless
// backend from the title to a field map, and taps and look-ups on the canvas by object path.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/backend/headless/harness.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_widgets.h"
#include "game/core/preference_store.h"
#include "game/core/save_data.h"
#include "game/core/test_record.h"
#include "game/scenes/game_scenes.h"
#include "game/ui/common_canvas.h"
#include "game/ui/footer_panel.h"

namespace orv {

// Frames until `pred` holds, letting the wall clock run (for a real server's answers); false if
// it did not within `seconds` of real time.
inline bool RunUntilRealTime(GameHarness& game, const std::function<bool()>& pred, double seconds = 10) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until) return false;
    game.RunFrames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class GameTest : public ::testing::Test {
 protected:
  using Prepare = std::function<void(SaveData&)>;

  void TearDown() override {
    game_.reset();
    SaveData::SetStore(nullptr);
  }

  // A returning player: every tutorial seen, past the first start (the first-run preparation
  // would wipe what a test sets) and every element list filled.
  static void ReturningPlayer(SaveData& r) {
    r.tutorialBoolIntList.fill(1);
    FillElementRecords(r);
  }

  // Stores the record as `prepare` leaves it, for the game to load at start.
  void SaveRecord(const Prepare& prepare) {
    SaveData::SetStore(&store_);
    if (prepare) prepare(SaveData::Instance());
    SaveData::Save();
    SaveData::SetStore(&store_);
  }

  // A returning player's record, edited by `prepare`, through the title to its map in `language`;
  // `coverSeconds` is how long the transition cover may take to lift.
  void Boot(const Prepare& prepare = {}, const std::string& language = "en-US", double coverSeconds = 3) {
    SaveRecord([&](SaveData& r) {
      ReturningPlayer(r);
      if (prepare) prepare(r);
    });
    StartFromTitle(language);
    if (HasFatalFailure()) return;
    ReachMap(CommonCanvas::MapSceneName(SaveData::Instance().nowMapNumber), coverSeconds);
  }

  // A fresh harness on the stored record: the title, its start button, until the canvas is up.
  void StartFromTitle(const std::string& language = "en-US") {
    HarnessOptions options;
    options.install = [this](Engine& e) { InstallGame(e, settings_); };
    game_ = std::make_unique<GameHarness>(std::move(options));
    game_->backend().Services().language = language;
    game_->Boot(kTitleScene);
    game_->RunFrames(1);
    Tap("TitleCanvas/StartButton");
    ASSERT_TRUE(game_->RunUntil([&] { return CommonCanvas::s_CommonCanvas != nullptr; }, 2));
  }

  // Until scene `map` is loaded and both the transition and the loading covers are gone.
  void ReachMap(const std::string& map, double coverSeconds = 3) {
    ASSERT_TRUE(game_->RunUntil([&] { return game_->engine().Scenes().IsSceneLoaded(map); }, 3));
    ASSERT_TRUE(game_->RunUntil([&] { return !game_->Get("CommonCanvas/TranditionPanel").ActiveSelf(); }, coverSeconds));
    ASSERT_TRUE(game_->RunUntil(
        [&] {
          GameObject* loading = game_->Find("CommonCanvas/CommonLoadCanvas");
          return !loading || !loading->ActiveInHierarchy();
        },
        3));
  }

  // A tap at the centre of the object's frame; a fixture may let the game settle after it.
  virtual void Tap(const std::string& path) {
    const RectF r = ComputeUiFrame(game_->Get(path)).Rect();
    game_->Tap(r.x + r.w / 2, r.y + r.h / 2);
  }
  // The footer's tab `i`, past the opening slide.
  void OpenTab(int i) {
    Tap("CommonCanvas/Footer/FooterBar/Tab" + std::to_string(i) + "/Button");
    game_->RunSeconds(0.25);
  }
  UiText& Text(const std::string& path) { return *game_->Get(path).GetComponent<UiText>(); }
  // A big number as a double, for comparisons with a tolerance.
  static double Value(const DamageSet& d) { return static_cast<double>(d.damage) * std::pow(1000.0, d.rate); }
  // An application event (background, foreground, quit) for the backend to deliver.
  static InputEvent AppEvent(InputEvent::Kind kind) {
    InputEvent e;
    e.kind = kind;
    return e;
  }
  UiButton& Button(const std::string& path) { return *game_->Get(path).GetComponent<UiButton>(); }
  CommonCanvas& Canvas() { return *CommonCanvas::s_CommonCanvas; }
  FooterPanel& Footer() { return *Canvas().footerPanel; }

  MemoryPreferenceStore store_;
  GameSettings settings_;
  std::unique_ptr<GameHarness> game_;
};

}  // namespace orv
