#pragma once
// A small animation controller: named states, boolean parameters and transitions between states
// when a parameter takes a value ("isDeath" true: play the death state). A state may step through
// sprite frames (shown on the SpriteRenderer or UiImage of the same object), drive anything over
// time through `apply`, call `onFrame` at each frame step (walk cycles) and `onEnd` when a
// non-looping state finishes, then go on to `next`.
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/resources.h"

namespace orv {

struct AnimationState {
  std::string name;
  std::vector<Sprite> frames;
  float fps = 8;
  bool loop = true;
  // Seconds until the state ends; 0: frames / fps (a looping state or one without frames never ends).
  float duration = 0;
  std::function<void(GameObject&, float seconds)> apply;  // seconds since the state began
  std::function<void(int frame)> onFrame;
  std::function<void()> onEnd;
  std::string next;  // state after the end; empty: hold the last frame
};

class Animator : public Component {
 public:
  // The first state added is the one the animator starts in.
  AnimationState& AddState(AnimationState state);
  // From `from` ("" = any state other than `to`) to `to` while `param` equals `value`.
  void AddTransition(std::string from, std::string to, std::string param, bool value);

  void SetBool(std::string_view param, bool value);
  bool GetBool(std::string_view param) const;

  // Enters a state now (from its start); unknown names are ignored.
  void Play(std::string_view state);
  const std::string& CurrentState() const;
  int CurrentFrame() const { return frame_; }
  float StateTime() const { return time_; }

  // Speed multiplier (0 pauses).
  float speed = 1;

  void Start() override;
  void Update() override;

 private:
  struct Transition {
    int from;  // -1: any
    int to;
    int param;
    bool value;
  };
  int StateIndex(std::string_view name) const;
  int ParamIndex(std::string_view name, bool create);
  void Enter(int state);
  void ShowFrame();
  void CheckTransitions();

  std::vector<AnimationState> states_;
  std::vector<Transition> transitions_;
  std::vector<std::string> paramNames_;
  std::vector<char> paramValues_;
  int current_ = -1;
  int frame_ = 0;
  float time_ = 0;
  bool ended_ = false;
};

}  // namespace orv
