/*
 * Recurses up to the nearest canvas or the root, then composes ChildFrame on the way back down, so
 * nothing is remembered between calls.
 */
#include "engine/ui/ui_rect.h"

#include "engine/ui/ui_canvas.h"

namespace orv {

UiFrame ComputeUiFrame(const GameObject& obj) {
  const GameObject* parent = obj.Parent();
  if (!parent || obj.GetComponent<UiCanvas>()) return UiFrame::Canvas();
  const UiFrame pf = parent->GetComponent<UiCanvas>() ? UiFrame::Canvas() : ComputeUiFrame(*parent);
  return ChildFrame(pf, obj.transform, obj.GetComponent<UiRect>(), obj.ScaleAtRest());
}

}  // namespace orv
