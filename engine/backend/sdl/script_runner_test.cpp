/*
 * Checks the script player by running short scripts without a window or a game. play steps a
 * runner the way a backend would, and records the events of each frame and the frame index of each
 * screenshot. The tests then compare those records with the timing a script promises: which events
 * share a frame, how many frames pass, and when a capture happens. The last tests cover scripts
 * that don't load.
 */
#include "engine/backend/sdl/script_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv {
namespace {

using K = InputEvent::Kind;

// Runs a script frame by frame and records what each frame received and captured.
struct Played {
  // One entry per frame, empty when the script sent nothing, so the size is the number of frames
  // the script took.
  std::vector<std::vector<InputEvent>> frames;
  std::vector<std::pair<int, std::string>> shots;  // frame index, path
  bool failed = false;
};

// The default of 10 fps keeps the sums short: 0.1 s is one frame. maxFrames stops a script that
// would not finish, and captureWorks is what the fake capture reports back.
Played play(const std::string& script, int fps = 10, int maxFrames = 100, bool captureWorks = true) {
  ScriptRunner r;
  std::string error;
  EXPECT_TRUE(r.load(script, fps, error)) << error;
  Played out;
  for (int f = 0; f < maxFrames && !r.finished(); ++f) {
    out.frames.emplace_back();
    // Input first, then the capture, with drawing left out between them. The capture callback runs
    // inside endFrame, so f is the frame the picture belongs to.
    r.beginFrame(out.frames.back());
    r.endFrame([&](const std::string& path) {
      out.shots.emplace_back(f, path);
      return captureWorks;
    });
  }
  out.failed = r.failed();
  return out;
}

std::vector<K> kinds(const std::vector<InputEvent>& events) {
  std::vector<K> k;
  for (auto& e : events) k.push_back(e.kind);
  return k;
}

// The up repeats the position of the down, so a button under the pointer sees both.
TEST(ScriptRunner, TapIsDownThenUpOnTheNextFrame) {
  Played r = play("tap 100 200\n");
  ASSERT_EQ(r.frames.size(), 2u);
  EXPECT_EQ(kinds(r.frames[0]), std::vector<K>{K::PointerDown});
  EXPECT_EQ(kinds(r.frames[1]), std::vector<K>{K::PointerUp});
  EXPECT_FLOAT_EQ(r.frames[1][0].x, 100);
  EXPECT_FLOAT_EQ(r.frames[1][0].y, 200);
}

TEST(ScriptRunner, WaitsCountFramesAtTheGivenRate) {
  // 0.5 s at 10 fps is five idle frames, then the press lands on the sixth.
  Played r = play("wait 0.5\npress 1 2\nwait-frames 2\nrelease 1 2\n");
  // The frame that sends the press also counts as the first of the two waited frames: five idle,
  // the press, one empty, then the release, which makes eight.
  ASSERT_EQ(r.frames.size(), 8u);
  for (int f = 0; f < 5; ++f) EXPECT_TRUE(r.frames[f].empty()) << f;
  EXPECT_EQ(kinds(r.frames[5]), std::vector<K>{K::PointerDown});
  EXPECT_TRUE(r.frames[6].empty());
  EXPECT_EQ(kinds(r.frames[7]), std::vector<K>{K::PointerUp});
}

TEST(ScriptRunner, DragMovesEvenlyAndReleasesAtTheEnd) {
  Played r = play("drag 0 0 100 50 0.4\n");  // four frames of movement
  ASSERT_EQ(r.frames.size(), 5u);
  EXPECT_EQ(kinds(r.frames[0]), (std::vector<K>{K::PointerDown, K::PointerMove}));
  // In frame 0 the move is at index 1, behind the down. Later frames hold the move alone at index
  // 0. With four frames each move covers a quarter of the way: 25, 50, 75, 100.
  EXPECT_FLOAT_EQ(r.frames[0][1].x, 25);
  EXPECT_FLOAT_EQ(r.frames[2][0].x, 75);
  EXPECT_FLOAT_EQ(r.frames[3][0].x, 100);
  EXPECT_FLOAT_EQ(r.frames[3][0].y, 50);
  EXPECT_EQ(kinds(r.frames[4]), std::vector<K>{K::PointerUp});
}

TEST(ScriptRunner, ScreenshotWaitsForTheFrameThatShowsWhatCameBefore) {
  Played r = play("press 5 5\nscreenshot a.png\nrelease 5 5\nscreenshot b.png\n");
  ASSERT_EQ(r.shots.size(), 2u);
  // The press and the first shot share frame 0; the release comes only after it was taken.
  EXPECT_EQ(r.shots[0], (std::pair<int, std::string>{0, "a.png"}));
  EXPECT_EQ(kinds(r.frames[0]), std::vector<K>{K::PointerDown});
  EXPECT_EQ(kinds(r.frames[1]), std::vector<K>{K::PointerUp});
  // Frame 0's endFrame lifts the hold, so the release and the second shot both fall in frame 1.
  EXPECT_EQ(r.shots[1], (std::pair<int, std::string>{1, "b.png"}));
  EXPECT_FALSE(r.failed);
}

TEST(ScriptRunner, AFailedScreenshotIsReported) {
  EXPECT_TRUE(play("screenshot /nowhere/x.png\n", 10, 10, false).failed);
}

// None of these steps takes time, so a single beginFrame call sends them all, in script order.
TEST(ScriptRunner, KeysTextAndQuitInOneFrame) {
  Played r = play("key backspace\nkey enter\nkey left\nkey right\nkey escape\ntext \"hi # 日本\"\nquit\n");
  ASSERT_EQ(r.frames.size(), 1u);
  // Enter and Escape also edit text, so they go out both ways.
  EXPECT_EQ(kinds(r.frames[0]),
            (std::vector<K>{K::KeyBackspace, K::KeyDown, K::KeyEnter, K::KeyUp, K::KeyLeft, K::KeyRight,
                            K::KeyDown, K::KeyEscape, K::KeyUp, K::TextInput, K::Quit}));
  // Index 1 is the KeyDown of enter, after the lone backspace event. Enter fills 1 to 3, left and
  // right take 4 and 5, so escape starts at 6.
  EXPECT_EQ(r.frames[0][1].key, Key::Enter);
  EXPECT_EQ(r.frames[0][6].key, Key::Escape);
  EXPECT_EQ(r.frames[0][9].text, "hi # 日本");  // a '#' inside the quotes is text
}

// Each key here has a binding and no editing event, so down and up are all that may appear.
TEST(ScriptRunner, GameKeysAreWholePresses) {
  Played r = play("key space\nkey q\nkey 6\nkey f1\nkey question\n");
  ASSERT_EQ(r.frames.size(), 1u);
  std::vector<Key> downs;
  for (const InputEvent& e : r.frames[0]) {
    if (e.kind == K::KeyDown) downs.push_back(e.key);
    else EXPECT_EQ(e.kind, K::KeyUp);
  }
  EXPECT_EQ(downs, (std::vector<Key>{Key::Space, Key::Q, Key::Digit6, Key::F1, Key::Question}));
}

// Two frames are the tap alone. If the trailing comment were not cut, its '#' would be an extra
// word and the line would fail to load.
TEST(ScriptRunner, CommentsAndBlankLinesAreSkipped) {
  Played r = play("# setup\n\n   tap 1 1   # centre\n");
  EXPECT_EQ(r.frames.size(), 2u);
}

// Messages are compared in full, so rewording one in load means changing it here. The second case
// has a good first line, which shows that steps already parsed are dropped when a later line
// fails.
TEST(ScriptRunner, BadLinesNameTheirLine) {
  struct Case {
    const char* script;
    const char* error;
  };
  for (Case c : {Case{"tap 1\n", "line 1: expected: tap X Y"},
                 Case{"wait 1\ntap 1 2 3\n", "line 2: expected: tap X Y"},
                 Case{"jump 1 2\n", "line 1: unknown command \"jump\""},
                 Case{"key tab\n", "line 1: unknown key \"tab\""},
                 Case{"wait -1\n", "line 1: expected: wait SECONDS"},
                 Case{"wait-frames 1.5\n", "line 1: expected: wait-frames N"},
                 Case{"drag 1 2 3 4\n", "line 1: expected: drag X1 Y1 X2 Y2 SECONDS"},
                 Case{"screenshot\n", "line 1: expected: screenshot FILE.png"},
                 Case{"text hello\n", "line 1: expected: text \"...\""}}) {
    ScriptRunner r;
    std::string error;
    EXPECT_FALSE(r.load(c.script, 48, error)) << c.script;
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(r.steps().empty());
  }
}

// Looks just for the path in the message, so the wording around it may change.
TEST(ScriptRunner, MissingFileIsAnError) {
  ScriptRunner r;
  std::string error;
  EXPECT_FALSE(r.loadFile("/no/such/script.txt", 48, error));
  EXPECT_NE(error.find("/no/such/script.txt"), std::string::npos);
}

}  // namespace
}  // namespace orv
