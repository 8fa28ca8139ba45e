/*
 * Holds one scroll offset and mirrors it, negated, into the content's y position; the setters, the
 * drag and the wheel end in Apply, which clamps first.
 */
#include "engine/ui/ui_scroll_view.h"

#include <cmath>

namespace orv {

float UiScrollView::ContentHeight() const { return content ? content->transform.size.y : 0; }

void UiScrollView::SetContentHeight(float h) {
  if (!content) return;
  content->transform.size.y = h;
  Apply();
}

void UiScrollView::SetScrollOffset(float offset) {
  offset_ = offset;
  Apply();
}

void UiScrollView::Apply() {
  offset_ = ClampScroll(offset_, ContentHeight(), ViewHeight());
  if (content) content->transform.position.y = -offset_;
}

void UiScrollView::OnPointerDown(const PointerEvent&) { dragStartOffset_ = offset_; }

void UiScrollView::OnDrag(const PointerEvent& e) {
  // Canvas units to local units of the viewport (a scaled popup scrolls at finger speed).
  const float h = CanvasRect().h, local = ViewHeight();
  // A 200-high view shown 100 high gives 2 local units per canvas unit; an empty box falls back to
  // 1 rather than dividing by zero.
  const float perUnit = h > 0 && local > 0 ? local / h : 1;
  SetScrollOffset(dragStartOffset_ + (e.pressPosition.y - e.position.y) * perUnit);
}

void UiScrollView::OnScroll(float wheelY) { SetScrollOffset(offset_ - wheelY * wheelStep); }

}  // namespace orv
