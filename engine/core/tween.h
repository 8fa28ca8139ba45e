#pragma once
// Tweens on an object's transform, advanced by the engine every frame after the sequences, in game
// time. A tween starts after its delay (reading the start value then), runs its time, lands exactly
// on the target and then calls its completion. A tween whose object is destroyed ends silently.
// Starting a tween of the same kind (scale, shake position, shake scale, move) on the same object
// replaces the old one, whose completion is never called.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace orv {

class GameObject;

enum class Ease : std::uint8_t { Linear, OutQuad, InQuad, InOutQuad, OutBack };
float ApplyEase(Ease ease, float t);

// Which axes a scale or move tween drives; the others are left alone.
enum class Axes : std::uint8_t { X = 1, Y = 2, XY = 3 };

struct TweenOptions {
  double delay = 0;
  Ease ease = Ease::Linear;
  std::function<void()> onComplete{};
};

void ScaleTo(GameObject& obj, Vec2 scale, double seconds, TweenOptions options = {}, Axes axes = Axes::XY);
void MoveTo(GameObject& obj, Vec2 localPosition, double seconds, TweenOptions options = {}, Axes axes = Axes::XY);
// Random offsets of up to `amount` per axis that fade out over `seconds`; the value returns exactly
// to where it was when the shake began.
void ShakePosition(GameObject& obj, Vec2 amount, double seconds, TweenOptions options = {});
void ShakeScale(GameObject& obj, Vec2 amount, double seconds, TweenOptions options = {});
// Ends every tween of the object now, leaving values where they are; no completions.
void StopTweens(GameObject& obj);
bool HasTween(const GameObject& obj);

// Owned by the Engine.
class TweenRunner {
 public:
  enum class Kind : std::uint8_t { Scale, Move, ShakePosition, ShakeScale };
  struct Tween {
    Ref<GameObject> target;
    Kind kind = Kind::Scale;
    Axes axes = Axes::XY;
    Ease ease = Ease::Linear;
    bool started = false;
    bool live = false;
    Vec2 from, to;  // shakes: from = rest value, to = amount
    double delay = 0, duration = 0, elapsed = 0;
    std::function<void()> onComplete{};
  };

  // Room for a frame's completions up front: the first frame with several would allocate mid-play.
  explicit TweenRunner(std::uint64_t seed = 0x5eed) : rng_(seed | 1) { completions_.reserve(16); }
  void Start(GameObject& obj, Kind kind, Vec2 to, double seconds, TweenOptions options, Axes axes);
  void StopAll(GameObject& obj);
  bool Has(const GameObject& obj) const;
  void Advance(double dt);
  void Clear();
  std::size_t ActiveCount() const;

 private:
  float Random();  // in [-1, 1]
  // Tells the object where its scale settles while a started scale tween or shake moves it.
  void RefreshScaleAtRest(GameObject& obj) const;
  std::vector<Tween> tweens_;
  std::vector<std::function<void()>> completions_;  // reused
  std::uint64_t rng_;
};

}  // namespace orv
