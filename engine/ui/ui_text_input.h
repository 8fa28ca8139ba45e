#pragma once
// A single-line text field: pressing it takes the keyboard focus; typed text goes in at the caret;
// Enter confirms (and keeps the focus), Escape or a press elsewhere ends the edit. Draws its text
// (or the placeholder when empty) clipped to its box, scrolled so the caret stays in view, with a
// blinking caret while focused. A background image is a separate UiImage on the same object.
#include <functional>
#include <string>
#include <string_view>

#include "engine/ui/ui_element.h"
#include "engine/ui/utf8_edit.h"

namespace orv {

class UiTextInput : public UiElement, public UiPointerHandler {
 public:
  std::string placeholder;
  float fontSize = 20;
  Color textColor{0, 0, 0, 255};
  Color placeholderColor{128, 128, 128, 255};
  float padding = 8;  // left and right inset of the text
  std::function<void(const std::string&)> onValueChanged;
  std::function<void(const std::string&)> onConfirm;  // Enter
  std::function<void(const std::string&)> onEndEdit;  // focus lost

  const std::string& Text() const { return edit_.Text(); }
  void SetText(std::string_view text);
  void SetCharacterLimit(std::size_t codePoints) { edit_.SetLimit(codePoints); Changed(); }
  std::size_t Caret() const { return edit_.Caret(); }
  bool IsFocused() const { return focused_; }
  void Focus();
  void Blur();

  void OnDisable() override;
  void Draw(const UiDrawContext& ctx, const UiFrame& frame) override;
  bool BlocksPointer() const override { return true; }

  // UiPointerHandler
  void OnPointerClick(const PointerEvent&) override { Focus(); }
  void OnKey(const InputEvent& e) override;
  void OnFocusLost() override;

 private:
  void Changed();
  Utf8LineEdit edit_;
  bool focused_ = false;
  double focusTime_ = 0;
  float scrollX_ = 0;
  std::uint32_t revision_ = 1;
};

}  // namespace orv
