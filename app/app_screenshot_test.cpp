// Runs the real program offscreen with a script and checks the screenshot it wrote.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/sample_screen.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

struct Result {
  int exitCode = -1;
  std::string output;
};

// `prefix` goes before the program on the shell line (an environment change, a time limit).
Result runProgram(const std::string& args, const std::string& prefix = "") {
  std::string cmd = prefix + "'" + ORVANE_RUSH_PROGRAM + "' " + args + " 2>&1";
  Result r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) r.output += buf;
  int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

class Screenshot {
 public:
  explicit Screenshot(const std::string& path) {
    if (SDL_Surface* raw = IMG_Load(path.c_str())) {
      s_ = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_FreeSurface(raw);
    }
  }
  ~Screenshot() { SDL_FreeSurface(s_); }
  bool ok() const { return s_ != nullptr; }
  int width() const { return s_->w; }
  int height() const { return s_->h; }
  float scale() const { return s_->w / 450.0f; }
  Color at(float cx, float cy) const {
    int x = static_cast<int>(cx * scale()), y = static_cast<int>(cy * scale());
    Uint32 p = static_cast<const Uint32*>(s_->pixels)[y * s_->pitch / 4 + x];
    return {Uint8(p >> 16), Uint8(p >> 8), Uint8(p), 255};
  }
  // Pixels in a canvas box that are not `background`, and how many of them are white or black.
  struct Ink {
    int count = 0, white = 0, black = 0;
  };
  Ink ink(RectF box, Color background) const {
    Ink r;
    for (float y = box.y; y < box.y + box.h; y += 1 / scale())
      for (float x = box.x; x < box.x + box.w; x += 1 / scale()) {
        Color c = at(x, y);
        if (near(c, background, 10)) continue;
        ++r.count;
        if (c.r > 220 && c.g > 220 && c.b > 220) ++r.white;
        if (c.r < 40 && c.g < 40 && c.b < 40) ++r.black;
      }
    return r;
  }
  static bool near(Color a, Color b, int t = 4) {
    return std::abs(a.r - b.r) <= t && std::abs(a.g - b.g) <= t && std::abs(a.b - b.b) <= t;
  }

 private:
  SDL_Surface* s_ = nullptr;
};

bool same(Color a, Color b) { return Screenshot::near(a, b); }

class SampleRun : public testing::Test {
 protected:
  void SetUp() override {
    // The process id too: other checkouts on the machine run the same tests at the same time.
    dir = fs::temp_directory_path() / ("orvane_app_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
                                       "_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir);  // kept for a look when something failed
  }
  std::string write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  }
  fs::path dir;
};

TEST_F(SampleRun, ScriptedTapsShowUpInTheScreenshot) {
  std::string shot = (dir / "shot.png").string();
  // A tap near the button's corner counts; a drag that leaves the button and a tap beside it do not.
  std::string script = write("s.txt",
                             "wait 0.2\n"
                             "tap 225 425\n"
                             "tap 130 395\n"
                             "drag 225 425 225 600 0.2\n"
                             "tap 225 425\n"
                             "tap 20 425\n"
                             "screenshot " + shot + "\n");
  Result r = runProgram("--sample backend --offscreen --script '" + script + "' --data-dir '" + dir.string() + "'");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  Screenshot s(shot);
  ASSERT_TRUE(s.ok()) << r.output;
  EXPECT_EQ(s.width(), 540);
  EXPECT_EQ(s.height(), 960);

  using namespace sample;
  EXPECT_PRED2(same, s.at(5, 85), kHeaderColor);
  EXPECT_PRED2(same, s.at(30, 115), kPanelColor);
  EXPECT_PRED2(same, s.at(5, 400), kBackground);
  // The sprite sheet frame, crisp, and its mirror image.
  EXPECT_PRED2(same, s.at(kSprite.x + 30, kSprite.y + 50), kSpriteLeft);
  EXPECT_PRED2(same, s.at(kSprite.x + 66, kSprite.y + 50), kSpriteRight);
  EXPECT_PRED2(same, s.at(kSprite.x + 1, kSprite.y + 1), kPanelColor);  // transparent corner
  EXPECT_PRED2(same, s.at(kSpriteMirrored.x + 30, kSpriteMirrored.y + 50), kSpriteRight);
  EXPECT_PRED2(same, s.at(kSpriteMirrored.x + 66, kSpriteMirrored.y + 50), kSpriteLeft);
  // Three real taps lit three lamps.
  for (int i = 0; i < kLamps; ++i) {
    RectF l = lamp(i);
    EXPECT_PRED2(same, s.at(l.x + l.w / 2, l.y + l.h / 2), i < 3 ? kLampOn : kLampOff) << "lamp " << i;
  }
  // The clipped bar stops at the clip's edges.
  EXPECT_PRED2(same, s.at(225, kClipped.y + 15), kClippedColor);
  EXPECT_PRED2(same, s.at(kClip.x + 2, kClipped.y + 15), kClippedColor);
  EXPECT_PRED2(same, s.at(kClip.x - 3, kClipped.y + 15), kBackground);
  EXPECT_PRED2(same, s.at(kClip.x + kClip.w + 3, kClipped.y + 15), kBackground);

  // White title with a black outline inside its box; the header beside it stays plain.
  Screenshot::Ink title = s.ink({100, kTitle.y, 250, kTitle.h}, kHeaderColor);
  EXPECT_GT(title.white, 300);
  EXPECT_GT(title.black, 100);
  EXPECT_EQ(s.ink({0, 0, 60, 50}, kHeaderColor).count, 0);
  // Wrapped CJK and Latin text on the panel, three lines of it.
  for (float y : {245.0f, 272.0f, 299.0f})
    EXPECT_GT(s.ink({45, y, 300, 20}, kPanelColor).white, 80) << "line at " << y;
  EXPECT_EQ(s.ink({45, 330, 360, 25}, kPanelColor).count, 0);
  // Hangul, Chinese and kana line near the bottom.
  EXPECT_GT(s.ink({40, 705, 370, 26}, kBackground).white, 300);
}

TEST_F(SampleRun, TypingAndBackspaceReachTheScreen) {
  std::string before = (dir / "a.png").string(), after = (dir / "b.png").string();
  std::string script = write("s.txt", "text \"WWWWWW\"\nscreenshot " + before + "\nkey backspace\nkey backspace\n"
                                          "key backspace\nkey backspace\nkey backspace\nscreenshot " + after + "\n");
  Result r = runProgram("--sample backend --offscreen --script '" + script + "' --data-dir '" + dir.string() + "'");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  Screenshot a(before), b(after);
  ASSERT_TRUE(a.ok() && b.ok());
  Color footer{50, 50, 70, 255};
  // The footer shows the typed text right-aligned; five of six letters gone leaves much less ink.
  int inkBefore = a.ink({10, 750, 430, 45}, footer).count, inkAfter = b.ink({10, 750, 430, 45}, footer).count;
  EXPECT_GT(inkBefore, 4 * inkAfter);
  EXPECT_GT(inkAfter, 0);
}

#ifdef ORVANE_HAVE_ENGINE
// The engine's sample screen through the engine's main loop: taps reach its button, and the rows
// it adds are drawn in its scroll list.
TEST_F(SampleRun, EngineSampleCountsTaps) {
  std::string before = (dir / "a.png").string(), after = (dir / "b.png").string();
  std::string script = write("s.txt", "wait-frames 2\nscreenshot " + before +
                                          "\ntap 225 241\ntap 225 241\ntap 20 241\ntap 225 241\n"
                                          "wait-frames 2\nscreenshot " + after + "\n");
  Result r = runProgram("--sample engine --offscreen --script '" + script + "' --data-dir '" + dir.string() + "'");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  Screenshot a(before), b(after);
  ASSERT_TRUE(a.ok() && b.ok()) << r.output;
  const Color card{0x2a, 0x22, 0x38, 255}, plus{0xf0, 0xc0, 0x40, 255};
  EXPECT_PRED2(same, b.at(50, 150), card);
  EXPECT_PRED2(same, b.at(170, 225), plus);
  EXPECT_GT(b.ink({65, 156, 320, 48}, card).white, 50) << "the count";
  Color list = b.at(70, 470);  // the list's own shade, below the rows
  for (int row = 0; row < 4; ++row) {
    RectF text{70, 280.0f + row * 50 + 10, 200, 30};
    EXPECT_EQ(a.ink(text, a.at(70, 470)).white, 0) << "row " << row << " before any tap";
    if (row < 3)
      EXPECT_GT(b.ink(text, b.at(68, text.y + 2)).white, 30) << "row " << row;
    else
      EXPECT_EQ(b.ink(text, list).count, 0) << "the tap beside the button added no fourth row";
  }
}
#endif

#ifdef ORVANE_HAVE_GAME
// The game by default: the title, then the start button, "Load" and the first map under the canvas.
TEST_F(SampleRun, TheGameStartsFromTheTitleIntoTheFirstMap) {
  const std::string title = (dir / "title.png").string(), map = (dir / "map.png").string();
  std::string script = write("s.txt", "wait 0.5\nscreenshot " + title + "\ntap 225 630\nwait 2\nscreenshot " + map + "\n");
  Result r = runProgram("--offscreen --lang en --script '" + script + "' --data-dir '" + dir.string() + "'");
  ASSERT_EQ(r.exitCode, 0) << r.output;

  Screenshot t(title);
  ASSERT_TRUE(t.ok());
  const Color titleBackground{0x1c, 0x12, 0x26, 255};
  EXPECT_TRUE(same(t.at(20, 20), titleBackground));
  EXPECT_GT(t.ink({60, 360, 330, 160}, titleBackground).count, 2000) << "the title text";

  Screenshot m(map);
  ASSERT_TRUE(m.ok());
  // The canvas's screens are others' to change: only that the title went and the black transition
  // cover lifted off a drawn screen.
  EXPECT_FALSE(same(m.at(20, 20), titleBackground)) << "still the title";
  const int area = static_cast<int>(450 * m.scale()) * static_cast<int>(800 * m.scale());
  EXPECT_GT(m.ink({0, 0, 450, 800}, Color{0, 0, 0, 255}).count, area * 3 / 4) << "the transition cover is still up";
  EXPECT_TRUE(fs::exists(dir / "SaveData.pref")) << "the first run saved the record";
}
#endif

TEST_F(SampleRun, F1ShowsTheKeyListOverTheGame) {
  const std::string before = (dir / "before.png").string(), after = (dir / "after.png").string();
  std::string script = write("s.txt", "wait 0.5\ntap 225 630\nwait 3\nscreenshot " + before + "\nkey f1\nwait 0.2\nscreenshot " +
                                          after + "\n");
  Result r = runProgram("--offscreen --lang en --script '" + script + "' --data-dir '" + dir.string() + "'");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  Screenshot b(before), a(after);
  ASSERT_TRUE(b.ok() && a.ok());
  // The dim over the header, and the card over the field: one flat panel colour where the field
  // was (above the first start's tutorial page).
  const Color header = b.at(200, 10), dimmed = a.at(200, 10);
  EXPECT_LT(dimmed.r + dimmed.g + dimmed.b, header.r + header.g + header.b) << "no dim over the game";
  EXPECT_TRUE(same(a.at(60, 200), a.at(330, 200))) << "no card";
  EXPECT_FALSE(same(b.at(60, 200), a.at(60, 200)));
}

TEST_F(SampleRun, FramesFlagEndsTheRun) {
  Result r = runProgram("--offscreen --frames 5 --data-dir '" + dir.string() + "'");
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST_F(SampleRun, ProblemsAreReportedWithAnExitCode) {
  Result help = runProgram("--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("--script FILE"), std::string::npos);

  Result flag = runProgram("--lang xx");
  EXPECT_EQ(flag.exitCode, 2);
  EXPECT_NE(flag.output.find("expected ja, en, zh or ko"), std::string::npos);

  std::string bad = write("bad.txt", "tap 1 1\nwobble\n");
  Result script = runProgram("--offscreen --script '" + bad + "'");
  EXPECT_EQ(script.exitCode, 1);
  EXPECT_NE(script.output.find("line 2: unknown command \"wobble\""), std::string::npos) << script.output;

  std::string unwritable = write("nowrite.txt", "screenshot /no/such/folder/x.png\n");
  Result shot = runProgram("--offscreen --script '" + unwritable + "' --data-dir '" + dir.string() + "'");
  EXPECT_EQ(shot.exitCode, 1) << shot.output;
}

TEST_F(SampleRun, WithoutADisplayTheGameStopsAtOnceAndNamesOffscreen) {
  // A hang would end in the time limit's 124.
  Result r = runProgram("--mute --data-dir '" + dir.string() + "'",
                        "timeout 30 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ");
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_NE(r.output.find("run with --offscreen"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace orv
