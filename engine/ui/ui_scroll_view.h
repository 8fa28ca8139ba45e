#pragma once
// A vertical scroll view. Its box is the viewport: it blocks the pointer, clips its children and
// scrolls `content` (a child, anchored and pivoted at the top centre by the layout builder) whose
// height the game sets. Dragging anywhere inside, including on buttons of the list, scrolls once the
// pointer moves past the drag threshold (the button then does not click); the wheel scrolls by
// `wheelStep` per notch. The offset stays within [0, content height - viewport height].
#include "engine/core/ref.h"
#include "engine/ui/ui_element.h"

namespace orv {

// The furthest a content of `contentHeight` scrolls in a viewport of `viewHeight`.
inline float MaxScroll(float contentHeight, float viewHeight) {
  return contentHeight > viewHeight ? contentHeight - viewHeight : 0;
}
inline float ClampScroll(float offset, float contentHeight, float viewHeight) {
  const float max = MaxScroll(contentHeight, viewHeight);
  return offset < 0 ? 0 : offset > max ? max : offset;
}

class UiScrollView : public UiElement, public UiPointerHandler {
 public:
  Ref<GameObject> content;
  float wheelStep = 40;

  void SetContent(GameObject& c) { content = c.SelfRef(); Apply(); }
  // Content height in local units (the content's transform.size.y).
  float ContentHeight() const;
  void SetContentHeight(float h);
  float ViewHeight() const { return Object().transform.size.y; }
  float ScrollOffset() const { return offset_; }
  void SetScrollOffset(float offset);
  void ScrollToTop() { SetScrollOffset(0); }

  void LateUpdate() override { Apply(); }
  bool BlocksPointer() const override { return true; }
  bool ClipsChildren() const override { return true; }

  // UiPointerHandler
  bool WantsDrag() const override { return true; }
  void OnPointerDown(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  bool WantsScroll() const override { return true; }
  void OnScroll(float wheelY) override;

 private:
  // Clamps the offset to the current sizes and moves the content there.
  void Apply();
  float offset_ = 0;
  float dragStartOffset_ = 0;
};

}  // namespace orv
