/*
 * Tests sound first without a device and then on SDL's dummy driver. The silent tests write small
 * WAV files and move a clock by hand, so what counts as playing can be checked at exact times
 * without waiting. The last test opens the real mixer with more channels than it starts with, and
 * destroys the device while its clips and channels are still alive. Files written on the way are
 * listed in g_cleanup and removed at exit.
 */
#include "engine/backend/sdl/sdl_audio.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace orv {
namespace {

// Per process: ctest runs test cases in parallel processes.
std::string tempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("orvane_sdl_" + std::to_string(getpid()) + "_" + name)).string();
}

// Removes this process's files when the test binary ends.
struct Cleanup {
  std::vector<std::string> paths;
  ~Cleanup() {
    for (auto& p : paths) std::filesystem::remove(p);
  }
} g_cleanup;

// A mono 16-bit WAV of `seconds` silence at 8000 Hz.
std::string writeWav(const std::string& name, double seconds) {
  auto path = tempPath(name);
  g_cleanup.paths.push_back(path);
  // For 0.5 s this gives 4000 samples and 8000 bytes, as each sample takes two.
  std::uint32_t rate = 8000, samples = static_cast<std::uint32_t>(seconds * rate), bytes = samples * 2;
  std::ofstream f(path, std::ios::binary);
  // Writes the number in the machine's own byte order. WAV is little-endian, so the helper needs a
  // little-endian host.
  auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f.write("RIFF", 4);
  // Counts everything after this field: 4 bytes of WAVE, 24 of the format block, 8 of the data
  // header, then the samples.
  u32(36 + bytes);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  f.write("data", 4);
  u32(bytes);
  std::vector<char> zeros(bytes);
  f.write(zeros.data(), bytes);
  return path;
}

class SilentAudio : public testing::Test {
 protected:
  // The device's clock reads this member, so a test moves time by assigning to it.
  double now = 0;
  SdlAudioDevice device{false, [this] { return now; }};
};

TEST_F(SilentAudio, ClipsKnowTheirLengthWithoutADevice) {
  ASSERT_TRUE(device.silent());
  auto clip = device.loadClip(writeWav("half.wav", 0.5));
  ASSERT_TRUE(clip);
  EXPECT_NEAR(clip->seconds(), 0.5, 1e-6);
  EXPECT_FALSE(device.loadClip("/no/such/sound.wav"));
  // The unnamed stream closes at the end of the statement, so the text is on disk before loadClip
  // opens it.
  std::ofstream(tempPath("bad.wav")) << "not a wav";
  g_cleanup.paths.push_back(tempPath("bad.wav"));
  EXPECT_FALSE(device.loadClip(tempPath("bad.wav")));
}

// The checks at 0.49 and 0.51 sit just either side of the clip's 0.5 s length.
TEST_F(SilentAudio, PlayingFollowsTheClipOnTheClock) {
  auto clip = device.loadClip(writeWav("half.wav", 0.5));
  auto effect = device.createChannel();
  effect->play();  // nothing to play yet
  EXPECT_FALSE(effect->isPlaying());
  effect->setClip(clip);
  effect->play();
  now = 0.49;
  EXPECT_TRUE(effect->isPlaying());
  now = 0.51;
  EXPECT_FALSE(effect->isPlaying());
  // Starts again at 0.51, so the clip now lasts until 1.01 and is still going at 0.9.
  effect->play();  // replays from the start
  now = 0.9;
  EXPECT_TRUE(effect->isPlaying());
  effect->stop();
  EXPECT_FALSE(effect->isPlaying());
}

// At 100 s the half-second clip would be long over, so only the loop keeps it playing.
TEST_F(SilentAudio, MusicLoopsUntilStoppedOrReplaced) {
  auto a = device.loadClip(writeWav("half.wav", 0.5));
  auto b = device.loadClip(writeWav("short.wav", 0.1));
  auto music = device.createChannel();
  music->setClip(a);
  music->setLoop(true);
  music->play();
  now = 100;
  EXPECT_TRUE(music->isPlaying());
  music->setClip(a);  // same clip: keeps playing
  EXPECT_TRUE(music->isPlaying());
  music->setClip(b);  // another clip waits for play()
  EXPECT_FALSE(music->isPlaying());
  EXPECT_EQ(music->clip(), b);
  // Without a clip play() does nothing, even though the channel is still set to loop.
  music->setClip(nullptr);
  music->play();
  EXPECT_FALSE(music->isPlaying());
}

// Out-of-range volumes land on the nearest end, 3 on 1 and -1 on 0, and the settings hold although
// there is no mixer channel behind them.
TEST_F(SilentAudio, SettingsAreKeptAndVolumeIsClamped) {
  auto ch = device.createChannel();
  EXPECT_FALSE(ch->mute());
  EXPECT_FLOAT_EQ(ch->volume(), 1);
  ch->setMute(true);
  ch->setVolume(0.25f);
  EXPECT_TRUE(ch->mute());
  EXPECT_FLOAT_EQ(ch->volume(), 0.25f);
  ch->setVolume(3);
  EXPECT_FLOAT_EQ(ch->volume(), 1);
  ch->setVolume(-1);
  EXPECT_FLOAT_EQ(ch->volume(), 0);
}

// The real mixer on SDL's dummy driver: no speakers needed.
TEST(MixerAudio, ChannelsPlayOnTheDummyDevice) {
  // Set before the audio subsystem starts, because that is when SDL picks its driver.
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
  {
    auto device = std::make_unique<SdlAudioDevice>(true, [] { return 0.0; });
    ASSERT_FALSE(device->silent());
    auto clip = device->loadClip(writeWav("long.wav", 5));
    ASSERT_TRUE(clip);
    EXPECT_NEAR(clip->seconds(), 5, 1e-6);
    std::vector<std::unique_ptr<AudioChannel>> channels;
    // Twenty channels make the pool grow three times, to 8, 16 and then 32.
    for (int i = 0; i < 20; ++i) channels.push_back(device->createChannel());  // more than the mixer's default 8
    for (auto& c : channels) {
      c->setClip(clip);
      c->play();
    }
    // All twenty share one clip and sound together. It lasts 5 s, long enough not to run out
    // during the checks.
    for (auto& c : channels) EXPECT_TRUE(c->isPlaying());
    channels[3]->setMute(true);  // muted still plays, silently
    EXPECT_TRUE(channels[3]->isPlaying());
    channels[4]->stop();
    EXPECT_FALSE(channels[4]->isPlaying());
    EXPECT_TRUE(channels[5]->isPlaying());
    // The device may go first; clips and channels still tear down safely.
    device.reset();
    // The clip still holds the mixer here, so the audio closes at the end of this block, before
    // SDL's audio subsystem is shut down below.
    channels.clear();
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace
}  // namespace orv
