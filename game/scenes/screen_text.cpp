#include "game/scenes/screen_text.h"

#include "game/ui/localize_text_box.h"

namespace orv {

void AddLocalizeTexts(const LayoutRefs& ui) {
  const auto it = ui.Data().find("localize");
  if (it == ui.Data().end()) return;
  for (const auto& [path, texts] : it->items()) {
    ui.Get<UiText>(path);  // fails naming the layout when the label is missing
    ui.Object(path).AddComponent<LocalizeTextBox>(texts.value("en", std::string()), texts.value("zh", std::string()),
                                                  texts.value("ko", std::string()));
  }
}

}  // namespace orv
