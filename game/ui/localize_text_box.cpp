/*
 * Swaps a label's text for its translation when the component wakes: Awake takes the label's own
 * text as the Japanese source, and Choose picks which of the four strings is shown.
 */
#include "game/ui/localize_text_box.h"

#include "engine/ui/ui_widgets.h"
#include "game/ui/common_canvas.h"

namespace orv {

std::string_view LocalizeTextBox::Choose(int language, std::string_view japanese, std::string_view english,
                                         std::string_view chinese, std::string_view korean) {
  switch (language) {
    case 0:
      return japanese;
    case 3:
      return korean.empty() ? english : korean;
    case 2:
      return chinese.empty() ? english : chinese;
    default:
      return english.empty() ? japanese : english;
  }
}

void LocalizeTextBox::Awake() {
  UiText* label = GetComponent<UiText>();
  if (!label) return;
  // A copy, because Choose may return a view of this string while SetText replaces the label's
  // own.
  const std::string japanese = label->Text();
  label->SetText(Choose(CommonCanvas::LOCALIZE_NUMBER, japanese, englishText, chaiText, kanText));
}

}  // namespace orv
