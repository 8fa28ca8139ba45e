#pragma once
// The base of everything the interface layer draws or routes the pointer to, and the pointer
// handler interface components implement to receive presses, clicks, drags and the wheel.
#include "engine/core/object.h"
#include "engine/platform/input.h"
#include "engine/platform/render.h"
#include "engine/ui/ui_rect.h"

namespace orv {

// Handed to each element while the canvas is drawn. Commands fully outside the current clip are
// dropped, so a long scroll list costs only what shows.
struct UiDrawContext {
  DrawList* out = nullptr;
  TextMeasurer* measurer = nullptr;
  double time = 0;  // game time, for blinking carets
  RectF clip{0, 0, kCanvasWidth, kCanvasHeight};

  void Add(const DrawCommand& cmd) const;
};

// A component the canvas visits in draw order: its object's children are drawn after it (on top),
// later siblings after earlier ones.
class UiElement : public Component {
 public:
  // The box on the canvas from the last layout (drawing or hit testing).
  const RectF& CanvasRect() const { return canvasRect_; }

  virtual void Draw(const UiDrawContext& /*ctx*/, const UiFrame& /*frame*/) {}
  // After the children (closing a clip).
  virtual void DrawAfterChildren(const UiDrawContext& /*ctx*/, const UiFrame& /*frame*/) {}
  // Tells the backend what this element will draw, once, when its canvas first draws (shown or
  // not yet): text sizes, so their glyphs can be made in spare time before a dialog opens.
  virtual void PrepareDrawing(TextMeasurer& /*measurer*/) const {}
  // A pointer over this box hits this object and nothing beneath it. Hit testing passes over
  // subtrees where no element blocked when last looked at (enabled or not, active or not): an
  // element whose answer turns true later calls PointerCatchingChanged().
  virtual bool BlocksPointer() const { return false; }
  // Children are drawn and hit only inside this box.
  virtual bool ClipsChildren() const { return false; }
  // Draw emits nothing outside the element's box, so a box outside the clip need not be drawn.
  virtual bool DrawsWithinBox() const { return false; }
  bool IsRectElement() const { return isRect_; }

 protected:
  void PointerCatchingChanged() { Object().MarkSubtreeChanged(); }
  // Sets a widget's own catch-the-pointer flag; turning it on tells hit testing.
  void SetCatchFlag(bool& flag, bool on) {
    if (on == flag) return;
    flag = on;
    if (on) PointerCatchingChanged();
  }
  bool isRect_ = false;  // a UiRect: anchoring only, found without a second cast

 private:
  friend class UiSystem;
  RectF canvasRect_;
};

// Anchoring of its object's box (see ui_rect.h).
class UiRect : public UiElement, public UiAnchoring {
 public:
  UiRect() { isRect_ = true; }
  UiRect(Vec2 anchor_, Vec2 pivot_) : UiAnchoring(Fixed(anchor_, pivot_)) { isRect_ = true; }
  explicit UiRect(Vec2 stretchOffset) : UiAnchoring(Stretch(stretchOffset)) { isRect_ = true; }
};


struct PointerEvent {
  Vec2 position;       // canvas units
  Vec2 pressPosition;  // where the press began
};

// Implemented by components (next to UiElement or on their own) that act on the pointer. A hit goes
// to the nearest handler on the hit object or its ancestors.
class UiPointerHandler {
 public:
  virtual ~UiPointerHandler() = default;
  // False: the press stops here and does nothing (a button that is not pressable).
  virtual bool AcceptsPointer() const { return true; }
  virtual void OnPointerDown(const PointerEvent& /*e*/) {}
  // To the handler that took the press, wherever the pointer is released.
  virtual void OnPointerUp(const PointerEvent& /*e*/) {}
  // Released over the same handler that took the press.
  virtual void OnPointerClick(const PointerEvent& /*e*/) {}
  // The press was handed to a dragging ancestor (a scroll view) or its target went away.
  virtual void OnPointerCancel() {}
  // Dragging handlers take a press over once the pointer moves past the drag threshold.
  virtual bool WantsDrag() const { return false; }
  virtual void OnDrag(const PointerEvent& /*e*/) {}
  virtual bool WantsScroll() const { return false; }
  virtual void OnScroll(float /*wheelY*/) {}
  // Keyboard and committed text while this handler has the focus (see UiSystem::Focus).
  virtual void OnKey(const InputEvent& /*e*/) {}
  virtual void OnFocusLost() {}
};

}  // namespace orv
