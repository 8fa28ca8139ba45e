/*
 * Checks the language choice as a plain function over a table of cases, then the component itself
 * on a label in a headless engine.
 */
#include "game/ui/localize_text_box.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/backend/headless/headless_backend.h"
#include "engine/core/engine.h"
#include "engine/ui/ui_widgets.h"
#include "game/ui/common_canvas.h"

namespace orv {
namespace {

TEST(LocalizeTextBox, ChoosesTheLanguageWithFallbacks) {
  struct Case {
    int language;
    const char *en, *zh, *ko, *shown;
  };
  const Case cases[] = {
      {0, "Start", "开始", "시작", "スタート"},
      {1, "Start", "开始", "시작", "Start"},
      {2, "Start", "开始", "시작", "开始"},
      {3, "Start", "开始", "시작", "시작"},
      {3, "Start", "开始", "", "Start"},  // no Korean text: English
      {2, "Start", "", "시작", "Start"},  // no Chinese text: English
      {1, "", "开始", "시작", "スタート"},  // no English text: the label keeps its Japanese
      {3, "", "", "", ""},             // nothing but Japanese: Korean shows English, here empty
  };
  // The message names the inputs, since a bare mismatch would not tell which row of the table
  // failed.
  for (const auto& c : cases)
    EXPECT_EQ(LocalizeTextBox::Choose(c.language, "スタート", c.en, c.zh, c.ko), c.shown)
        << "language " << c.language << " en '" << c.en << "' zh '" << c.zh << "' ko '" << c.ko << "'";
}

TEST(LocalizeTextBox, AppliesWhenTheLabelFirstBecomesActive) {
  HeadlessBackend backend;
  Engine engine(backend);
  // The language is a static shared by the whole process, so it is put back at the end for the
  // tests that run after this one.
  const int saved = CommonCanvas::LOCALIZE_NUMBER;
  CommonCanvas::LOCALIZE_NUMBER = 2;
  GameObject& o = engine.CreateObject("Label");
  // Inactive before the component is added, so that waking is held back and the untranslated text
  // can be checked first.
  o.SetActive(false);
  UiText& text = o.AddComponent<UiText>("スタート");
  o.AddComponent<LocalizeTextBox>("Start", "开始", "");
  EXPECT_EQ(text.Text(), "スタート");
  o.SetActive(true);
  EXPECT_EQ(text.Text(), "开始");
  CommonCanvas::LOCALIZE_NUMBER = saved;
}

}  // namespace
}  // namespace orv
