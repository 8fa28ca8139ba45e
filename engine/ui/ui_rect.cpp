#include "engine/ui/ui_rect.h"

#include "engine/ui/ui_canvas.h"

namespace orv {

RectF UiFrame::Rect() const {
  float w = size.x * scale.x, h = size.y * scale.y;
  float x = origin.x - pivot.x * w, y = origin.y - pivot.y * h;
  if (w < 0) {
    x += w;
    w = -w;
  }
  if (h < 0) {
    y += h;
    h = -h;
  }
  return {x, y, w, h};
}

UiFrame ChildFrame(const UiFrame& parent, const Transform& t, const UiAnchoring* rect) {
  const Vec2 anchor = rect ? rect->anchor : Vec2{0.5f, 0.5f};
  // The anchor point relative to the parent's pivot, in the parent's local units.
  const Vec2 anchorLocal = (anchor - parent.pivot) * parent.size;
  UiFrame f;
  f.origin = parent.ToCanvas(anchorLocal + t.position);
  f.scale = parent.scale * t.scale;
  f.size = rect && rect->stretch ? parent.size + rect->sizeOffset : t.size;
  f.pivot = rect ? rect->pivot : Vec2{0.5f, 0.5f};
  return f;
}

UiFrame ComputeUiFrame(const GameObject& obj) {
  const GameObject* parent = obj.Parent();
  if (!parent || obj.GetComponent<UiCanvas>()) return UiFrame::Canvas();
  const UiFrame pf = parent->GetComponent<UiCanvas>() ? UiFrame::Canvas() : ComputeUiFrame(*parent);
  return ChildFrame(pf, obj.transform, obj.GetComponent<UiRect>());
}

}  // namespace orv
