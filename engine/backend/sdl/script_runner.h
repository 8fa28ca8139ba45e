#pragma once
// Replays a small line-based script as input, frame by frame, for tests and demos:
//
//   tap X Y | press X Y | move X Y | release X Y | drag X1 Y1 X2 Y2 SECONDS
//   wait SECONDS | wait-frames N | screenshot FILE.png | key NAME | text "..." | quit
//
// Coordinates are canvas units; '#' starts a comment. Key names: backspace, enter, left, right,
// escape, space, f1, question, 0-9, a-z. Works with any game: the backend asks it for events each frame and lets it capture
// after each presented frame.
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/input.h"

namespace orv {

class ScriptRunner {
 public:
  struct Step {
    enum class Op { Press, Move, Release, Tap, Drag, WaitFrames, Screenshot, Key, Text, Quit };
    Op op = Op::Quit;
    float x = 0, y = 0, x2 = 0, y2 = 0;
    int frames = 0;
    InputEvent::Kind key = InputEvent::Kind::KeyEnter;  // KeyDown: only `bound` is sent
    Key bound = Key::None;  // also sent as a whole press (KeyDown, KeyUp)
    std::string text;  // screenshot path or typed text
  };

  // Parses a script; on the first bad line returns false with "line N: ..." in `error`.
  // Seconds become frames at `fps`.
  bool load(const std::string& script, int fps, std::string& error);
  bool loadFile(const std::string& path, int fps, std::string& error);

  // Call once per frame before the game sees its input.
  void beginFrame(std::vector<InputEvent>& out);
  // Call once per frame after it was presented; runs a pending screenshot through `capture`.
  void endFrame(const std::function<bool(const std::string&)>& capture);

  bool finished() const { return next_ >= steps_.size() && phase_ == 0 && !capturePending_; }
  bool failed() const { return failed_; }  // a screenshot could not be written
  const std::vector<Step>& steps() const { return steps_; }

 private:
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  int phase_ = 0;  // frames already spent in the current step
  bool capturePending_ = false;
  std::string capturePath_;
  bool failed_ = false;
};

}  // namespace orv
