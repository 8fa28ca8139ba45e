/*
 * Tests the headless backend and the harness together. A small title scene with a tappable box and
 * a clock checks input delivery and simulated time; WAV files written to a temporary folder check
 * which sounds are recorded on which channel. The text measurer and the platform services are
 * tested directly, without an engine.
 */
#include "engine/backend/headless/harness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/audio_source.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// A stand-in for a button: counts presses released inside its box (world position, size).
class TapTarget : public Component, public InputHandler {
 public:
  int taps = 0;
  bool down = false;
  // The engine is handed a reference to this component, so OnDestroy must take it back before the
  // object goes away.
  void Awake() override { GetEngine().AddInputHandler(*this); }
  void OnDestroy() override { GetEngine().RemoveInputHandler(*this); }
  void HandleInput(const InputEvent& e) override {
    const Vec2 p = Object().WorldPosition(), s = Object().transform.size;
    const bool inside = RectF{p.x, p.y, s.x, s.y}.contains(e.x, e.y);
    // Set on each press, so a press outside the box also clears an earlier one.
    if (e.kind == InputEvent::Kind::PointerDown) down = inside;
    // Must come before the line that clears down, or no release would count.
    if (e.kind == InputEvent::Kind::PointerUp && down && inside) ++taps;
    if (e.kind == InputEvent::Kind::PointerUp) down = false;
  }
};

// Counts game seconds with a sequence, the way the game's timers do.
class Clock : public Component {
 public:
  int seconds = 0;
  void Start() override { StartSequence(Tick()); }
  Sequence Tick() {
    for (;;) {
      // The wait comes first, so seconds goes up one full second after the sequence starts, not at
      // once.
      co_await WaitSeconds{1};
      ++seconds;
    }
  }
};

HarnessOptions TitleScene() {
  HarnessOptions o;
  o.install = [](Engine& e) {
    // Only registers the scene; the objects are created when Boot loads it.
    e.Scenes().Register("Title", [](Engine& e) {
      GameObject& canvas = e.CreateObject("Canvas");
      GameObject& button = e.CreateObject("StartButton", &canvas);
      button.transform.position = {100, 600};
      button.transform.size = {250, 80};
      button.AddComponent<TapTarget>();
      canvas.AddComponent<Clock>();
    });
  };
  return o;
}

TEST(Harness, BootTapAndReadState) {
  GameHarness h(TitleScene());
  h.Boot("Title");
  h.RunFrames(1);
  auto& button = h.GetComponent<TapTarget>("Canvas/StartButton");
  h.Tap(200, 640);
  h.Tap(10, 10);  // outside
  h.Press(200, 640);
  h.RunFrames(1);
  h.Release(10, 10);  // dragged off before release
  h.RunFrames(1);
  // Only the first tap counts: (200, 640) lies within x 100 to 350 and y 600 to 680. The second
  // tap starts outside, and the third press is released outside.
  EXPECT_EQ(button.taps, 1);
  EXPECT_THROW(h.Get("Canvas/Nope"), std::runtime_error);
  EXPECT_EQ(h.FindObjectOfType<TapTarget>(), &button);
}

TEST(Harness, TenSimulatedMinutesAtTheDefaultFrameTime) {
  GameHarness h(TitleScene());
  h.Boot("Title");
  h.RunSeconds(600);
  // 48 frames a second for 600 seconds is 28,800 frames; one extra frame from clock rounding would
  // fail this.
  EXPECT_EQ(h.engine().FrameCount(), 600u * 48u);
  EXPECT_NEAR(h.engine().GameTime(), 600.0, 1e-6);
  // Started in frame 1 (t = 1/48), so the 600th second ends one frame after t = 600.
  EXPECT_EQ(h.GetComponent<Clock>("Canvas").seconds, 599);
  h.RunFrames(1);
  EXPECT_EQ(h.GetComponent<Clock>("Canvas").seconds, 600);
  // Three more game seconds are needed, well inside the limit of 5; the check after it can only
  // end by running out of time.
  EXPECT_TRUE(h.RunUntil([&] { return h.GetComponent<Clock>("Canvas").seconds == 603; }, 5));
  EXPECT_FALSE(h.RunUntil([] { return false; }, 0.5));
}

// Sounds as files: a WAV of a given length in a temporary resource root.
class AudioRecording : public ::testing::Test {
 protected:
  // Named after the running test, so tests of this fixture do not share a folder.
  fs::path root = fs::temp_directory_path() /
                  ("orv_audio_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  void SetUp() override {
    fs::create_directories(root / "Sound/SE");
    Wav(root / "Sound/SE/0.wav", 0.5);
    Wav(root / "Sound/SE/1.wav", 2.0);
    // Seven bytes, too short for the 12-byte header the loader reads first, so loading it gives no
    // clip.
    std::ofstream(root / "Sound/SE/9.wav") << "garbage";
  }
  void TearDown() override { fs::remove_all(root); }
  static void Wav(const fs::path& p, double seconds) {
    // One byte per sample makes the byte rate equal the sample rate, which is why rate is written
    // twice below. The loader divides data size by byte rate: 0.5 s gives 4000 bytes, and 4000 /
    // 8000 is 0.5 again.
    const std::uint32_t rate = 8000, bytes = static_cast<std::uint32_t>(rate * seconds);  // 8-bit mono
    std::ofstream out(p, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out << "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data header make 36, plus the samples.
    u32(36 + bytes);
    out << "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate);
    u16(1);
    u16(8);
    out << "data";
    u32(bytes);
    // 0x80 is the midpoint of unsigned 8-bit samples, which is silence.
    out << std::string(bytes, '\x80');
  }
};

TEST_F(AudioRecording, RecordsWhichClipPlayedOnWhichChannel) {
  HarnessOptions o;
  o.engine.resourceRoots = {root};
  GameHarness h(o);
  GameObject& sound = h.engine().CreateObject("SoundManager");
  // Added before se, so it holds channel 1 and se channel 2; the checks on Played depend on this
  // order.
  auto& bgm = sound.AddComponent<AudioSource>();
  auto& se = sound.AddComponent<AudioSource>();
  bgm.SetClip("Sound/SE/1");
  bgm.SetLoop(true);
  bgm.Play();
  se.SetClip("Sound/SE/0");
  se.Play();
  h.RunSeconds(1);
  EXPECT_TRUE(bgm.IsPlaying());   // looping outlasts its clip
  EXPECT_FALSE(se.IsPlaying());   // a 0.5 s effect has ended
  se.SetMute(true);
  // Muting does not keep a sound from playing, so this adds a second Play event for the same clip.
  se.Play();
  EXPECT_TRUE(se.IsPlaying() && se.Mute());
  bgm.Stop();
  EXPECT_FALSE(bgm.IsPlaying());

  auto& rec = h.backend().Audio();
  // Events carry absolute paths, so the expected ones are made absolute too.
  const std::string se0 = fs::absolute(root / "Sound/SE/0.wav").string();
  const std::string se1 = fs::absolute(root / "Sound/SE/1.wav").string();
  EXPECT_THAT(rec.Played(1), ElementsAre(se1));
  EXPECT_THAT(rec.Played(2), ElementsAre(se0, se0));
  EXPECT_THAT(rec.Played(), ElementsAre(se1, se0, se0));
  // bgm.Stop() was the last call to change a channel, so its event is the last.
  EXPECT_EQ(rec.Events().back().kind, AudioEvent::Kind::Stop);
  EXPECT_EQ(rec.Events().back().channel, 1);
  EXPECT_EQ(bgm.Clip()->seconds(), 2.0);

  EXPECT_THROW(se.SetClip("Sound/SE/9"), ResourceError);  // unreadable
  EXPECT_THROW(se.SetClip("Sound/SE/7"), ResourceError);  // missing
}

struct MeasureCase {
  const char* text;
  float wrap;
  float width, height;
};

TEST(SimpleTextMeasurer, AsciiWideLinesAndWrapping) {
  SimpleTextMeasurer m;
  for (const MeasureCase& c : {
           MeasureCase{"abcd", 0, 24, 12},
           MeasureCase{"\xe5\x8b\x87\xe8\x80\x85", 0, 20, 12},  // two wide characters
           MeasureCase{"ab\nabcd", 0, 24, 24},
           MeasureCase{"abcdef", 13, 12, 36},  // two per line at 6 units each
           MeasureCase{"", 0, 0, 12},
       }) {
    const RectF r = m.measure(c.text, 10, c.wrap);
    EXPECT_NEAR(r.w, c.width, 1e-4) << c.text;
    EXPECT_NEAR(r.h, c.height, 1e-4) << c.text;
  }
}

TEST(RecordingServices, RecordsCallsAndWritesAReadableCapture) {
  HeadlessBackend b;
  auto& s = b.Services();
  s.openUrl("https://example.invalid/store");
  s.share("I tapped 200 times", "https://example.invalid/store", "/tmp/image.png");
  const fs::path png = fs::temp_directory_path() / "orv_capture_test.png";
  EXPECT_TRUE(s.captureScreen(png.string()));
  EXPECT_EQ(ReadPngSize(png).width, 1);
  fs::remove(png);
  s.captureFails = true;
  EXPECT_FALSE(s.captureScreen(png.string()));
  EXPECT_THAT(s.openedUrls, ElementsAre("https://example.invalid/store"));
  ASSERT_EQ(s.shares.size(), 1u);
  EXPECT_EQ(s.shares[0].imagePath, "/tmp/image.png");
  // The failed capture is listed as well, since the path is recorded before the outcome is
  // decided.
  EXPECT_EQ(s.captures.size(), 2u);
}

}  // namespace
}  // namespace orv
