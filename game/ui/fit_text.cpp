#include "game/ui/fit_text.h"

#include "engine/core/engine.h"
#include "engine/platform/backend.h"
#include "engine/ui/ui_widgets.h"

namespace orv {

void SetFittedText(UiText& label, std::string_view text, float fontSize, float minFontSize) {
  TextMeasurer& measurer = label.GetEngine().GetBackend().textMeasurer();
  const float width = label.Object().transform.size.x;
  const FittedText fit = FitText(text, fontSize, minFontSize, width, [&](std::string_view t, float size) {
    return measurer.measure(t, size, 0).w;
  });
  label.SetFontSize(fit.fontSize);
  label.SetText(fit.text);
}

}  // namespace orv
