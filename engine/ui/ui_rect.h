#pragma once
// Where interface boxes sit on the 450 x 800 canvas (y down). A widget's box comes from its
// transform (position, size, scale) and, optionally, a UiRect giving its anchoring:
//  - fixed: the box is transform.size; transform.position is the offset of the box's pivot from the
//    anchor point in the parent's box (both normalised, (0,0) top-left, (1,1) bottom-right);
//  - stretch: the box is the parent's size plus `sizeOffset` (popups use (6, 6)).
// Without a UiRect the anchor and the pivot are the centres. Scale applies about the pivot and to
// the children; a bar drawn by its horizontal scale puts its pivot on the left edge.
// Rotation is not part of interface layout.
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/platform/render.h"

namespace orv {


// Anchoring as plain data (a UiRect carries it; layout math takes it).
struct UiAnchoring {
  Vec2 anchor{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  bool stretch = false;
  Vec2 sizeOffset;

  static UiAnchoring Fixed(Vec2 anchor, Vec2 pivot) { return {anchor, pivot, false, {}}; }
  // Stretched to the parent's size plus `offset`, centred.
  static UiAnchoring Stretch(Vec2 offset) { return {{0.5f, 0.5f}, {0.5f, 0.5f}, true, offset}; }
};

class UiRect;  // ui_element.h


// A box placed on the canvas: the canvas point of its pivot, the accumulated scale (canvas units per
// local unit), its local size and its normalised pivot.
struct UiFrame {
  Vec2 origin;
  Vec2 scale{1, 1};
  Vec2 size;
  Vec2 pivot;
  // While a scale tween moves this box or an ancestor: the accumulated scale once they settle.
  bool scaleInMotion = false;
  Vec2 restScale{1, 1};

  // The whole canvas: the frame every canvas's children are laid out in.
  static UiFrame Canvas() { return {{0, 0}, {1, 1}, {kCanvasWidth, kCanvasHeight}, {0, 0}}; }

  // Axis-aligned box on the canvas (negative scales mirror, the box stays positive).
  RectF Rect() const {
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
  // A point given relative to the pivot in local units, on the canvas.
  Vec2 ToCanvas(Vec2 local) const { return origin + local * scale; }
};

// The frame of a child with transform `t` and anchoring `rect` (nullptr: centred, fixed) in `parent`;
// `scaleAtRest` is where a tween settles the child's own scale (GameObject::ScaleAtRest).
// Inline: drawing and hit testing lay out every node they visit.
inline UiFrame ChildFrame(const UiFrame& parent, const Transform& t, const UiAnchoring* rect,
                          const Vec2* scaleAtRest = nullptr) {
  const Vec2 anchor = rect ? rect->anchor : Vec2{0.5f, 0.5f};
  // The anchor point relative to the parent's pivot, in the parent's local units.
  const Vec2 anchorLocal = (anchor - parent.pivot) * parent.size;
  UiFrame f;
  f.origin = parent.ToCanvas(anchorLocal + t.position);
  f.scale = parent.scale * t.scale;
  f.size = rect && rect->stretch ? parent.size + rect->sizeOffset : t.size;
  f.pivot = rect ? rect->pivot : Vec2{0.5f, 0.5f};
  f.scaleInMotion = parent.scaleInMotion || scaleAtRest;
  f.restScale = parent.restScale * (scaleAtRest ? *scaleAtRest : t.scale);
  return f;
}

// The frame of `obj` now, composed from the nearest ancestor carrying a UiCanvas (which stands for
// the whole canvas). An object outside any canvas is laid out as if its root were the canvas.
UiFrame ComputeUiFrame(const GameObject& obj);

}  // namespace orv
