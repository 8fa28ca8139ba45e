/*
 * Turns a text script into input events that appear frame by frame, as if a person were playing.
 * load parses the whole text into steps_ before anything runs, so a bad line is found early.
 * beginFrame then works through the steps from next_, and phase_ counts the frames already spent
 * inside the current one. A screenshot step raises capturePending_, which holds back later steps
 * until endFrame has taken the picture. So the two calls must alternate, with the frame drawn in
 * between.
 */
#include "engine/backend/sdl/script_runner.h"

#include <SDL.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace orv {

namespace {

// Script numbers are read as float: allow for "0.4" being a hair above 0.4.
int framesFor(double seconds, int fps) { return std::max(0, static_cast<int>(std::ceil(seconds * fps - 1e-4))); }

InputEvent pointerEvent(InputEvent::Kind k, float x, float y) {
  InputEvent e;
  e.kind = k;
  e.x = x;
  e.y = y;
  return e;
}

}  // namespace

// Also resets the playback state, so one runner can load a second script and start from its first
// step. Errors leave through fail, which names the line and empties steps_, so a half-read script
// can't be played.
bool ScriptRunner::load(const std::string& script, int fps, std::string& error) {
  steps_.clear();
  next_ = 0;
  phase_ = 0;
  capturePending_ = false;
  failed_ = false;
  std::istringstream in(script);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(number) + ": " + why;
    steps_.clear();
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    // A '#' starts a comment only when no quote stands before it. In tap 1 1 # centre there is no
    // quote, and npos is larger than any position, so the rest is cut. In text "a # b" the quote
    // comes first and the line stays whole.
    if (auto hash = line.find('#'); hash != std::string::npos && line.find('"') > hash) line.erase(hash);
    std::istringstream words(line);
    std::string verb;
    if (!(words >> verb)) continue;
    Step s;
    // Succeeds only when the line holds exactly as many numbers as there are targets: a word left
    // over fails it, so tap 1 2 3 is refused as well as tap 1.
    auto numbers = [&](std::initializer_list<float*> outs) {
      for (float* o : outs)
        if (!(words >> *o)) return false;
      std::string extra;
      return !(words >> extra);
    };
    using Op = Step::Op;
    if (verb == "tap" || verb == "press" || verb == "move" || verb == "release") {
      s.op = verb == "tap" ? Op::Tap : verb == "press" ? Op::Press : verb == "move" ? Op::Move : Op::Release;
      if (!numbers({&s.x, &s.y})) return fail("expected: " + verb + " X Y");
    } else if (verb == "drag") {
      float seconds = 0;
      s.op = Op::Drag;
      if (!numbers({&s.x, &s.y, &s.x2, &s.y2, &seconds}) || seconds < 0)
        return fail("expected: drag X1 Y1 X2 Y2 SECONDS");
      // At least one frame, so a drag of 0 seconds still sends a move to its end point before the
      // release. Part frames round up: 0.41 s at 10 fps is 4.1, which gives 5.
      s.frames = std::max(1, framesFor(seconds, fps));
    } else if (verb == "wait") {
      float seconds = 0;
      s.op = Op::WaitFrames;
      if (!numbers({&seconds}) || seconds < 0) return fail("expected: wait SECONDS");
      s.frames = framesFor(seconds, fps);
    } else if (verb == "wait-frames") {
      float n = 0;
      s.op = Op::WaitFrames;
      // Read as a float so a fraction can be seen and refused: 1.5 differs from its floor, 1.
      if (!numbers({&n}) || n < 0 || n != std::floor(n)) return fail("expected: wait-frames N");
      s.frames = static_cast<int>(n);
    } else if (verb == "screenshot") {
      s.op = Op::Screenshot;
      std::string extra;
      if (!(words >> s.text) || (words >> extra)) return fail("expected: screenshot FILE.png");
    } else if (verb == "key") {
      s.op = Op::Key;
      std::string name, extra;
      if (!(words >> name) || (words >> extra)) return fail("expected: key NAME");
      using K = InputEvent::Kind;
      s.key = K::KeyDown;  // a bindable key only, unless it also edits text
      // Backspace, left and right set just the editing event, enter and escape set both fields,
      // and the other names set just the binding. The casts for digits and letters need Key values
      // equal to the character codes, upper case for letters: q becomes 'Q'.
      if (name == "backspace") s.key = K::KeyBackspace;
      else if (name == "enter") s.key = K::KeyEnter, s.bound = Key::Enter;
      else if (name == "left") s.key = K::KeyLeft;
      else if (name == "right") s.key = K::KeyRight;
      else if (name == "escape") s.key = K::KeyEscape, s.bound = Key::Escape;
      else if (name == "space") s.bound = Key::Space;
      else if (name == "f1") s.bound = Key::F1;
      else if (name == "question") s.bound = Key::Question;
      else if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') s.bound = static_cast<Key>(name[0]);
      else if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') s.bound = static_cast<Key>(name[0] - 'a' + 'A');
      else return fail("unknown key \"" + name + "\"");
    } else if (verb == "text") {
      s.op = Op::Text;
      // Takes the raw line between the first and the last quote, so spaces and inner quotes are
      // kept and there are no escapes. A single quote is found by both searches, which makes open
      // equal close and the line an error.
      auto open = line.find('"');
      auto close = line.rfind('"');
      if (open == std::string::npos || close == open) return fail("expected: text \"...\"");
      s.text = line.substr(open + 1, close - open - 1);
    } else if (verb == "quit") {
      s.op = Op::Quit;
    } else {
      return fail("unknown command \"" + verb + "\"");
    }
    steps_.push_back(std::move(s));
  }
  return true;
}

bool ScriptRunner::loadFile(const std::string& path, int fps, std::string& error) {
  std::ifstream f(path);
  if (!f) {
    error = "can't read " + path;
    return false;
  }
  std::stringstream ss;
  ss << f.rdbuf();
  if (!load(ss.str(), fps, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

// Appends to out without clearing it. A step that needs more frames returns without moving next_,
// so the next call enters the same step again. phase_ has to be back at 0 before next_ moves on,
// because the following step counts from it and finished() checks it.
void ScriptRunner::beginFrame(std::vector<InputEvent>& out) {
  using K = InputEvent::Kind;
  using Op = Step::Op;
  if (capturePending_) return;  // the frame before still owes its screenshot
  // Instant steps run back to back; a step that takes time ends this frame's work.
  while (next_ < steps_.size()) {
    const Step& s = steps_[next_];
    switch (s.op) {
      case Op::Press: out.push_back(pointerEvent(K::PointerDown, s.x, s.y)); break;
      case Op::Move: out.push_back(pointerEvent(K::PointerMove, s.x, s.y)); break;
      case Op::Release: out.push_back(pointerEvent(K::PointerUp, s.x, s.y)); break;
      case Op::Key: {
        // In the order the SDL backend sends them: the binding sees a focused field first.
        InputEvent e;
        // Enter goes out as KeyDown, KeyEnter, KeyUp, while left has no binding and sends KeyLeft
        // alone.
        e.key = s.bound;
        if (s.bound != Key::None) {
          e.kind = K::KeyDown;
          out.push_back(e);
        }
        if (s.key != K::KeyDown) {
          e.kind = s.key;
          out.push_back(e);
        }
        if (s.bound != Key::None) {  // the press is whole
          e.kind = K::KeyUp;
          out.push_back(e);
        }
        break;
      }
      case Op::Text: {
        InputEvent e;
        e.kind = K::TextInput;
        e.text = s.text;
        out.push_back(std::move(e));
        break;
      }
      case Op::Quit: {
        InputEvent e;
        e.kind = K::Quit;
        out.push_back(e);
        break;
      }
      case Op::Tap:
        // Down and up on separate frames, as a finger would.
        if (phase_ == 0) {
          // Phase 1 means the finger is down. The next call comes back to this step, sends the up
          // and carries on with the following steps in that same frame.
          out.push_back(pointerEvent(K::PointerDown, s.x, s.y));
          phase_ = 1;
          return;
        }
        out.push_back(pointerEvent(K::PointerUp, s.x, s.y));
        phase_ = 0;
        break;
      case Op::Drag: {
        // The first frame carries both the down and the first move. From x 0 to 60 in 3 frames the
        // moves land on 20, 40 and 60, and the release follows on the fourth call.
        if (phase_ == 0) out.push_back(pointerEvent(K::PointerDown, s.x, s.y));
        if (phase_ < s.frames) {
          ++phase_;
          float t = static_cast<float>(phase_) / s.frames;
          out.push_back(pointerEvent(K::PointerMove, s.x + (s.x2 - s.x) * t, s.y + (s.y2 - s.y) * t));
          return;
        }
        out.push_back(pointerEvent(K::PointerUp, s.x2, s.y2));
        phase_ = 0;
        break;
      }
      case Op::WaitFrames:
        // Holds back exactly s.frames calls; the call after that runs on into the next step. With
        // 0 frames the step passes at once and costs no frame.
        if (phase_ < s.frames) {
          ++phase_;
          return;
        }
        phase_ = 0;
        break;
      case Op::Screenshot:
        // Captured once this frame, with everything before it applied, has been presented.
        capturePending_ = true;
        capturePath_ = s.text;
        // Advances here because the return skips the shared increment at the end of the loop;
        // without it the same screenshot would be asked for again every frame.
        ++next_;
        return;
    }
    ++next_;
  }
}

void ScriptRunner::endFrame(const std::function<bool(const std::string&)>& capture) {
  if (!capturePending_) return;
  // Cleared before the attempt, so a failed capture is not retried and the script goes on. An
  // empty capture function counts as a failure too, and failed_ stays set until the next load.
  capturePending_ = false;
  if (!capture || !capture(capturePath_)) {
    failed_ = true;
    SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "screenshot %s could not be written", capturePath_.c_str());
  }
}

}  // namespace orv
