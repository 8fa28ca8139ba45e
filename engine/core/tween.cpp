/*
 * Changes an object's scale or position over game time, by easing towards a target or by a fading
 * shake. The free functions all go through TweenRunner::Start, which fills a slot in one shared
 * vector; Advance then walks that vector, counts down delays, writes the value for the frame and
 * retires what has finished. Slots are marked by `live` and reused rather than erased. Completions
 * are gathered during the walk and called after it. Alongside, the object is told where its scale
 * will settle while a started scale tween or shake moves it.
 */
#include "engine/core/tween.h"

#include <algorithm>

#include "engine/core/engine.h"

namespace orv {

float ApplyEase(Ease ease, float t) {
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    case Ease::InQuad: return t * t;
    // The halves meet at t = 0.5, where both formulas give 0.5, so the motion has no jump in the
    // middle.
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    // Passes 1 before it settles: at t = 0.5, u is -0.5 and the result is 1 - 0.338 + 0.425, about
    // 1.088, so the value overshoots its target and comes back.
    case Ease::OutBack: {
      constexpr float c1 = 1.70158f, c3 = c1 + 1;
      const float u = t - 1;
      return 1 + c3 * u * u * u + c1 * u * u;
    }
  }
  return t;
}

void ScaleTo(GameObject& obj, Vec2 scale, double seconds, TweenOptions options, Axes axes) {
  obj.GetEngine().Tweens().Start(obj, TweenRunner::Kind::Scale, scale, seconds, std::move(options), axes);
}
void MoveTo(GameObject& obj, Vec2 localPosition, double seconds, TweenOptions options, Axes axes) {
  obj.GetEngine().Tweens().Start(obj, TweenRunner::Kind::Move, localPosition, seconds, std::move(options), axes);
}
void ShakePosition(GameObject& obj, Vec2 amount, double seconds, TweenOptions options) {
  obj.GetEngine().Tweens().Start(obj, TweenRunner::Kind::ShakePosition, amount, seconds, std::move(options), Axes::XY);
}
void ShakeScale(GameObject& obj, Vec2 amount, double seconds, TweenOptions options) {
  obj.GetEngine().Tweens().Start(obj, TweenRunner::Kind::ShakeScale, amount, seconds, std::move(options), Axes::XY);
}
void StopTweens(GameObject& obj) { obj.GetEngine().Tweens().StopAll(obj); }
bool HasTween(const GameObject& obj) { return obj.GetEngine().Tweens().Has(obj); }

namespace {
Vec2& Field(GameObject& o, TweenRunner::Kind k) {
  return k == TweenRunner::Kind::Scale || k == TweenRunner::Kind::ShakeScale ? o.transform.scale : o.transform.position;
}
// Axes are bits: axis 1 is x and 2 is y, so XY (3) matches both tests.
bool Drives(Axes a, int axis) { return (static_cast<int>(a) & axis) != 0; }
bool MovesScale(TweenRunner::Kind k) { return k == TweenRunner::Kind::Scale || k == TweenRunner::Kind::ShakeScale; }
}  // namespace

// Only when a scale tween starts, ends or is replaced, so the scan is rare.
void TweenRunner::RefreshScaleAtRest(GameObject& obj) const {
  const Tween* settles = nullptr;
  for (const Tween& t : tweens_) {
    if (!t.live || !t.started || !MovesScale(t.kind) || t.target.get() != &obj) continue;
    // A Scale tween wins over a shake whichever slot comes first. Start keeps one live tween per
    // kind and object, so no second Scale can compete.
    if (!settles || t.kind == Kind::Scale) settles = &t;
  }
  if (!settles) {
    obj.SetScaleAtRest(nullptr);
    return;
  }
  Vec2 rest = settles->from;  // a shake returns to where it began
  if (settles->kind == Kind::Scale) {
    // An axis the tween doesn't drive rests at its present value: scale (0.5, 1) with a Y-only
    // tween to (9, 0) gives (0.5, 0).
    rest = obj.transform.scale;
    if (Drives(settles->axes, 1)) rest.x = settles->to.x;
    if (Drives(settles->axes, 2)) rest.y = settles->to.y;
  }
  obj.SetScaleAtRest(&rest);
}

float TweenRunner::Random() {
  // Xorshift maps zero to zero forever, which is why the constructor sets the lowest bit of the
  // seed.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 7;
  rng_ ^= rng_ << 17;
  // The top 53 bits over 2^53 give a fraction from 0 to 1, which is then stretched to -1..1.
  return static_cast<float>((rng_ >> 11) * (1.0 / 9007199254740992.0)) * 2.0f - 1.0f;
}

void TweenRunner::Start(GameObject& obj, Kind kind, Vec2 to, double seconds, TweenOptions options, Axes axes) {
  const GameObject* key = &obj;
  Tween* slot = nullptr;
  for (Tween& t : tweens_) {
    if (!t.live || t.target.get() != key || t.kind != kind) continue;
    // Replaced: a shake that already moved the value puts it back first, so the new one starts from rest.
    if (t.started && (kind == Kind::ShakePosition || kind == Kind::ShakeScale)) Field(obj, kind) = t.from;
    slot = &t;
    break;
  }
  // Read now, because the shared setup below resets `started` on the same slot.
  const bool replacedStarted = slot && slot->started;
  if (!slot)
    for (Tween& t : tweens_)
      if (!t.live) {
        slot = &t;
        break;
      }
  if (!slot) slot = &tweens_.emplace_back();
  slot->target = obj.SelfRef();
  slot->kind = kind;
  slot->axes = axes;
  slot->ease = options.ease;
  // `from` is not set here: Advance reads it when the delay has run out.
  slot->started = false;
  slot->live = true;
  slot->to = to;
  // Negative times count as zero. A zero duration lands on the target in the same Advance that
  // ends the delay.
  slot->delay = std::max(0.0, options.delay);
  slot->duration = std::max(0.0, seconds);
  slot->elapsed = 0;
  slot->onComplete = std::move(options.onComplete);
  // The object still holds the replaced tween's rest scale. The new tween hasn't started, so the
  // scan either clears that value or falls back to another scale tween or shake still running.
  if (replacedStarted && MovesScale(kind)) RefreshScaleAtRest(obj);
}

void TweenRunner::StopAll(GameObject& obj) {
  for (Tween& t : tweens_)
    if (t.live && t.target.get() == &obj) {
      t.live = false;
      t.target.reset();
      t.onComplete = nullptr;
    }
  obj.SetScaleAtRest(nullptr);
}

bool TweenRunner::Has(const GameObject& obj) const {
  for (const Tween& t : tweens_)
    if (t.live && t.target.get() == &obj) return true;
  return false;
}

std::size_t TweenRunner::ActiveCount() const {
  return static_cast<std::size_t>(std::count_if(tweens_.begin(), tweens_.end(), [](const Tween& t) { return t.live; }));
}

void TweenRunner::Clear() {
  // The objects are reachable only through their tweens, so their rest scale is cleared before the
  // list is emptied.
  for (Tween& t : tweens_)
    if (GameObject* obj = t.live ? t.target.get() : nullptr) obj->SetScaleAtRest(nullptr);
  tweens_.clear();
  completions_.clear();
}

void TweenRunner::Advance(double dt) {
  // Index loop: a tween never adds another here, but completions (run after) may.
  for (std::size_t i = 0; i < tweens_.size(); ++i) {
    Tween& t = tweens_[i];
    if (!t.live) continue;
    GameObject* obj = t.target.get();
    if (!obj) {  // its object is gone: end silently
      t.live = false;
      t.target.reset();
      t.onComplete = nullptr;
      continue;
    }
    double step = dt;
    if (!t.started) {
      if (t.delay > step) {
        t.delay -= step;
        continue;
      }
      // What is left of the frame after the delay goes into the tween: dt 0.1 with 0.04 of delay
      // left gives it 0.06 at once.
      step -= t.delay;
      t.delay = 0;
      t.started = true;
      // `started` and `from` must both be set before the refresh, which skips unstarted tweens and
      // uses `from` as a shake's rest value.
      t.from = Field(*obj, t.kind);
      if (MovesScale(t.kind)) RefreshScaleAtRest(*obj);
    }
    t.elapsed += step;
    // The margin absorbs rounding in the summed steps: ten steps of 0.1 add up to slightly less
    // than 1.0 and would otherwise cost one more frame.
    const bool finished = t.elapsed + 1e-9 >= t.duration;
    const float u = finished || t.duration <= 0 ? 1.0f : static_cast<float>(t.elapsed / t.duration);
    Vec2& v = Field(*obj, t.kind);
    switch (t.kind) {
      case Kind::Scale:
      case Kind::Move: {
        const float e = finished ? 1.0f : ApplyEase(t.ease, u);
        if (Drives(t.axes, 1)) v.x = t.from.x + (t.to.x - t.from.x) * e;
        if (Drives(t.axes, 2)) v.y = t.from.y + (t.to.y - t.from.y) * e;
        break;
      }
      case Kind::ShakePosition:
      case Kind::ShakeScale: {
        if (finished) {
          v = t.from;
        } else {
          // Offsets are taken from `from`, not from the last value, so they don't accumulate. With
          // amount 12 and u = 0.25 the fade is 0.75 and the offset stays within 9.
          const float fade = 1.0f - u;
          v = {t.from.x + t.to.x * fade * Random(), t.from.y + t.to.y * fade * Random()};
        }
        break;
      }
    }
    if (finished) {
      // Must be cleared before the refresh, or the finished tween would still count as moving the
      // scale.
      t.live = false;
      t.target.reset();
      if (MovesScale(t.kind)) RefreshScaleAtRest(*obj);
      if (t.onComplete) completions_.push_back(std::move(t.onComplete));
      t.onComplete = nullptr;
    }
  }
  // Completions run after the pass, so one may start a new tween on the same object.
  for (std::size_t i = 0; i < completions_.size(); ++i) {
    // Moved out first so the callable survives a completion that empties this list through
    // Clear().
    auto fn = std::move(completions_[i]);
    fn();
  }
  completions_.clear();
}

}  // namespace orv
