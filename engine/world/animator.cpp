/*
 * Plays named states, each driving sprite frames and callbacks from the time since it was entered.
 * State changes from parameters, from direct requests and from a finished state all go through
 * Enter, which resets the clock. Update checks transitions first, then advances time, steps
 * frames, calls apply and last handles the end of the state.
 */
#include "engine/world/animator.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/ui/ui_widgets.h"
#include "engine/world/world.h"

namespace orv {

// The returned reference points into states_, so a later AddState may invalidate it.
AnimationState& Animator::AddState(AnimationState state) {
  states_.push_back(std::move(state));
  return states_.back();
}

void Animator::AddTransition(std::string from, std::string to, std::string param, bool value) {
  // Names become indices here, so add the states first; a target not found is -1 and is skipped
  // later.
  transitions_.push_back({from.empty() ? -1 : StateIndex(from), StateIndex(to), ParamIndex(param, true), value});
}

int Animator::StateIndex(std::string_view name) const {
  for (std::size_t i = 0; i < states_.size(); ++i)
    if (states_[i].name == name) return static_cast<int>(i);
  return -1;
}

int Animator::ParamIndex(std::string_view name, bool create) {
  for (std::size_t i = 0; i < paramNames_.size(); ++i)
    if (paramNames_[i] == name) return static_cast<int>(i);
  if (!create) return -1;
  paramNames_.emplace_back(name);
  paramValues_.push_back(0);
  return static_cast<int>(paramNames_.size() - 1);
}

void Animator::SetBool(std::string_view param, bool value) {
  paramValues_[ParamIndex(param, true)] = value;
  // React at once, so the state is right even before the next Update.
  if (current_ >= 0) CheckTransitions();
}

bool Animator::GetBool(std::string_view param) const {
  for (std::size_t i = 0; i < paramNames_.size(); ++i)
    if (paramNames_[i] == param) return paramValues_[i] != 0;
  return false;
}

const std::string& Animator::CurrentState() const {
  static const std::string kNone;
  return current_ >= 0 ? states_[current_].name : kNone;
}

void Animator::Play(std::string_view state) {
  const int i = StateIndex(state);
  if (i >= 0) Enter(i);
}

void Animator::Enter(int state) {
  current_ = state;
  frame_ = 0;
  time_ = 0;
  ended_ = false;
  ShowFrame();
  const AnimationState& s = states_[current_];
  if (s.apply) s.apply(Object(), 0);
  if (s.onFrame && !s.frames.empty()) s.onFrame(0);
}

void Animator::ShowFrame() {
  const AnimationState& s = states_[current_];
  if (s.frames.empty()) return;
  // frame_ keeps counting in a loop: 5 with 4 frames shows frame 1.
  const Sprite& sp = s.frames[static_cast<std::size_t>(frame_) % s.frames.size()];
  if (auto* r = GetComponent<SpriteRenderer>()) r->sprite = sp;
  else if (auto* img = GetComponent<UiImage>()) img->sprite = sp;
}

// The first match in the order added wins. Skipping the current state keeps an "any" transition
// from restarting its target while the parameter holds.
void Animator::CheckTransitions() {
  for (const Transition& t : transitions_) {
    if (t.to < 0 || t.to == current_) continue;
    if (t.from >= 0 && t.from != current_) continue;
    if ((paramValues_[t.param] != 0) != t.value) continue;
    Enter(t.to);
    return;
  }
}

void Animator::Start() {
  if (current_ < 0 && !states_.empty()) Enter(0);
}

void Animator::Update() {
  if (current_ < 0) {
    if (states_.empty()) return;
    Enter(0);
  }
  CheckTransitions();
  if (ended_) return;
  const AnimationState* s = &states_[current_];
  time_ += static_cast<float>(GetEngine().DeltaTime()) * speed;

  const int count = static_cast<int>(s->frames.size());
  if (count > 0 && s->fps > 0) {
    const int step = static_cast<int>(std::floor(time_ * s->fps));
    // Without loop the last frame holds: 2 frames at 10 fps after 0.3 s give step 3, target 1.
    const int target = s->loop ? step : std::min(step, count - 1);
    // One onFrame per step passed, so a walk cycle never skips a beat on a slow frame.
    while (frame_ < target) {
      ++frame_;
      if (s->onFrame) s->onFrame(frame_ % count);
      if (current_ < 0 || &states_[current_] != s) return;  // the callback changed state
    }
    ShowFrame();
  }
  if (s->apply) s->apply(Object(), time_);

  const float length = s->duration > 0 ? s->duration : (count > 0 && s->fps > 0 && !s->loop ? count / s->fps : 0);
  if (length > 0 && time_ >= length && !s->loop) {
    ended_ = true;
    // onEnd may change the state itself; `next` must not override that.
    const int me = current_;
    if (s->onEnd) s->onEnd();
    if (current_ == me && !s->next.empty()) Play(s->next);
  } else if (length > 0 && time_ >= length && s->loop && s->duration > 0) {
    // Keeps the overshoot: 1.25 s with duration 1 becomes 0.25. frame_ goes back as well, or
    // stepping would stall until time caught up with it.
    time_ = std::fmod(time_, length);
    frame_ = 0;
  }
}

}  // namespace orv
