#pragma once
// Translations of a screen's fixed labels, kept in the layout's data:
//   "data": { "localize": { "Path/To/Label": { "en": "...", "zh": "...", "ko": "..." } } }
// The label's own text in the layout is the Japanese one.
#include "engine/ui/layout.h"

namespace orv {

// Puts a LocalizeTextBox beside every label the layout's data lists.
void AddLocalizeTexts(const LayoutRefs& ui);

}  // namespace orv
