/*
 * Runs a real SoundManager on the headless backend, whose audio device records channels and play
 * events, so the tests can check what was played and where without any sound. The fixture swaps
 * the loaded clips for made-up ones with known names and lengths. Advancing the backend's clock
 * lets clips end and frees their channels. The last test runs without the fixture to cover the
 * case of no manager.
 */
#include "game/ui/sound_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/backend/headless/headless_backend.h"
#include "engine/core/engine.h"
#include "game/core/log.h"

namespace orv {
namespace {

class SoundManagerTest : public ::testing::Test {
 protected:
  SoundManagerTest() {
    GameObject& o = engine_.CreateObject("SoundManager");
    // Tagged before the component is added, so that Awake's search by tag can count it.
    o.SetTag(SoundManager::kTag);
    sound_ = &o.AddComponent<SoundManager>();
    auto clips = [](const std::string& kind, int n, double seconds) {
      SoundManager::Clips out;
      for (int i = 0; i < n; ++i) out.push_back(std::make_shared<HeadlessClip>(kind + std::to_string(i), seconds));
      return out;
    };
    // Replaces whatever Awake loaded; the counts set the limits used below, such as SE numbers 0
    // to 12.
    sound_->BGM = clips("bgm", 5, 30);
    sound_->SE = clips("se", 13, 0.5);
    sound_->LongSE = clips("long", 7, 3);
    sound_->OtherSE = clips("other", 1, 0.2);
  }
  RecordingAudioDevice& Audio() { return backend_.Audio(); }
  int PlayingIn(const auto& pool) {
    int n = 0;
    for (const auto& c : pool) n += c->isPlaying();
    return n;
  }

  // Declared before engine_, which is built on it, and so destroyed after it.
  HeadlessBackend backend_;
  Engine engine_{backend_};
  SoundManager* sound_ = nullptr;
};

TEST_F(SoundManagerTest, ChannelsAreMadeOnceAndTheManagerSurvivesScenes) {
  // One for music plus 8 + 6 + 2 for effects.
  EXPECT_EQ(Audio().Channels().size(), 17u);
  EXPECT_TRUE(sound_->BGMsource->loop());
  EXPECT_TRUE(sound_->Object().IsPersistent());
  EXPECT_EQ(&SoundManager::Instance(), sound_);

  // A manager placed in a later scene goes; the first one stays.
  GameObject& second = engine_.CreateObject("SoundManager2");
  second.SetTag(SoundManager::kTag);
  second.AddComponent<SoundManager>();
  // The second manager is gone after this step; the count stays 17 since it left Awake before
  // making channels.
  engine_.Step();
  EXPECT_EQ(engine_.Find("SoundManager2"), nullptr);
  EXPECT_EQ(&SoundManager::Instance(), sound_);
  EXPECT_EQ(Audio().Channels().size(), 17u);
}

TEST_F(SoundManagerTest, EachPoolPlaysOnAFreeChannelAndDropsWhenFull) {
  for (int i = 0; i < 9; ++i) sound_->PlaySE(3);  // the ninth finds every channel busy
  EXPECT_EQ(PlayingIn(sound_->SEsources), 8);
  int plays = 0;
  for (const auto& e : Audio().Events()) plays += e.kind == AudioEvent::Kind::Play;
  EXPECT_EQ(plays, 8);

  for (int i = 0; i < 7; ++i) sound_->PlayLongSE(i);
  EXPECT_EQ(PlayingIn(sound_->LongSEsources), 6);
  EXPECT_EQ(sound_->LongSEsources[5]->clip()->path(), "long5");  // the seventh was dropped
  sound_->PlayOtherSE(0);
  sound_->PlayOtherSE(0);
  sound_->PlayOtherSE(0);
  EXPECT_EQ(PlayingIn(sound_->OtherSEsources), 2);

  // Once a clip has ended its channel is free again, first in order.
  backend_.AdvanceClock(0.6);
  // 0.6 s outlasts the 0.5 s effects but not the 3 s long ones, which StopLongSE must end below.
  sound_->PlaySE(5);
  EXPECT_EQ(sound_->SEsources[0]->clip()->path(), "se5");
  EXPECT_EQ(PlayingIn(sound_->SEsources), 1);

  sound_->StopLongSE();
  EXPECT_EQ(PlayingIn(sound_->LongSEsources), 0);
  EXPECT_EQ(sound_->LongSEsources[0]->clip(), nullptr);
}

TEST_F(SoundManagerTest, OutOfRangeNumbersAreIgnored) {
  // Clears what the setup recorded, so that an empty list proves the calls did nothing.
  Audio().ClearEvents();
  sound_->PlaySE(13);  // 13 clips: numbers 0 to 12
  sound_->PlaySE(-1);
  sound_->PlayLongSE(7);
  sound_->PlayOtherSE(1);
  sound_->PlayBGM(5);
  sound_->PlayBGM(-1);
  EXPECT_TRUE(Audio().Events().empty());
  sound_->PlaySE(12);
  EXPECT_EQ(PlayingIn(sound_->SEsources), 1);
}

TEST_F(SoundManagerTest, TheCurrentTuneIsNeverRestarted) {
  sound_->PlayBGM(3);
  EXPECT_EQ(sound_->nowBGMNumber, 3);
  Audio().ClearEvents();
  sound_->PlayBGM(3);
  EXPECT_TRUE(Audio().Events().empty());

  sound_->PlayBGM(1);
  EXPECT_EQ(sound_->nowBGMNumber, 1);
  // Events were cleared after tune 3 began, so only tune 1 is listed.
  EXPECT_EQ(Audio().Played(1), std::vector<std::string>{"bgm1"});

  sound_->StopBGM();
  EXPECT_FALSE(sound_->BGMsource->isPlaying());
  EXPECT_EQ(sound_->BGMsource->clip(), nullptr);
  EXPECT_EQ(sound_->nowBGMNumber, 1);  // kept, so a video can restart it
  sound_->PlayBGM(1);                  // after a stop the same tune starts from the beginning
  EXPECT_EQ(Audio().Played(1), (std::vector<std::string>{"bgm1", "bgm1"}));
}

TEST_F(SoundManagerTest, VolumesComeFromTheRecordValues) {
  sound_->PlayBGM(0);
  sound_->SetVolume(0, 0);
  EXPECT_TRUE(sound_->BGMsource->mute());
  EXPECT_TRUE(sound_->BGMsource->isPlaying());  // the tune plays on, silently
  for (auto* c : Audio().Channels()) EXPECT_TRUE(c->mute()) << "channel " << c->id();

  sound_->SetVolume(7, 1);
  EXPECT_FALSE(sound_->BGMsource->mute());
  EXPECT_FLOAT_EQ(sound_->BGMsource->volume(), 0.7f);
  // The music, at 0.7, is skipped: the second argument sets all 16 effect channels to 1 / 10.
  for (auto* c : Audio().Channels()) {
    if (c == sound_->BGMsource.get()) continue;
    EXPECT_FALSE(c->mute());
    EXPECT_FLOAT_EQ(c->volume(), 0.1f);
  }
}

TEST(SoundManagerInstance, MissingManagerLogsAndPlaysNothing) {
  std::vector<std::string> errors;
  // The sink is swapped to collect errors and put back before the check.
  auto old = Log::SetSink([&](LogLevel level, std::string_view m) {
    if (level == LogLevel::Error) errors.emplace_back(m);
  });
  // Each Instance call without a manager logs once, so two calls give two errors.
  SoundManager::Instance().PlaySE(0);
  SoundManager::Instance().PlayBGM(0);
  Log::SetSink(old);
  EXPECT_EQ(errors, (std::vector<std::string>{"SoundManager Instance Error", "SoundManager Instance Error"}));
}

}  // namespace
}  // namespace orv
