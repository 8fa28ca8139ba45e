#pragma once
// Translations of a label placed with a screen. The label's own text is the Japanese one; the
// others are applied once, when the label first becomes active.
#include <string>
#include <string_view>

#include "engine/core/object.h"

namespace orv {

class LocalizeTextBox : public Component {
 public:
  std::string englishText;
  std::string chaiText;
  std::string kanText;

  LocalizeTextBox() = default;
  LocalizeTextBox(std::string en, std::string zh, std::string ko)
      : englishText(std::move(en)), chaiText(std::move(zh)), kanText(std::move(ko)) {}

  void Awake() override;

  // The text to show in language `language` for a label whose own text is `japanese`; Chinese and
  // Korean fall back to English, English to Japanese.
  static std::string_view Choose(int language, std::string_view japanese, std::string_view english,
                                 std::string_view chinese, std::string_view korean);
};

}  // namespace orv
