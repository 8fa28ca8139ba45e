/*
 * Plays a sprite sequence on an image by turning accumulated frame time into a frame index,
 * touching the image only when that index changes.
 */
#include "game/battle/battle_widgets.h"

#include "engine/core/engine.h"
#include "engine/ui/ui_widgets.h"

namespace orv {

void FrameAnimation::OnEnable() {
  time_ = 0;
  shown_ = -1;
  if (image && !frames.empty()) {
    image->sprite = frames[0];
    shown_ = 0;
  }
}

void FrameAnimation::Update() {
  if (frames.empty() || fps <= 0) return;
  time_ += static_cast<float>(GetEngine().DeltaTime());
  int frame = static_cast<int>(time_ * fps);
  const int n = static_cast<int>(frames.size());
  if (frame >= n) {
    if (!loop) {
      SelfClose();
      return;
    }
    // One full run comes off: four frames at 16 fps last 0.25 s, so 0.27 s wraps to frame 0 with
    // 0.02 s kept.
    time_ -= static_cast<float>(n) / fps;
    frame %= n;
  }
  if (frame != shown_ && image) {
    image->sprite = frames[static_cast<std::size_t>(frame)];
    shown_ = frame;
  }
}

}  // namespace orv
