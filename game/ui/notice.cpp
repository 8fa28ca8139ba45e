/*
 * Shows one short message at a time and hides it again after a set time. A key is looked up in the
 * table that BuildNotice filled, its text is taken in the display language, and ShowText puts it
 * on screen and sets the deadline that Update watches.
 */
#include "game/ui/notice.h"

#include <nlohmann/json.hpp>

#include "engine/core/data_json.h"
#include "engine/core/engine.h"
#include "engine/core/tween.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_widgets.h"
#include "game/core/log.h"
#include "game/ui/common_canvas.h"

namespace orv {

void Notice::Show(Engine& engine, std::string_view key, std::string_view arg) {
  if (Notice* notice = engine.FindObjectOfType<Notice>()) notice->ShowKey(key, arg);
}

void Notice::ShowKey(std::string_view key, std::string_view arg) {
  auto it = messages.find(std::string(key));
  if (it == messages.end()) {
    Log::Error("notice without a message: " + std::string(key));
    return;
  }
  const std::string& message = it->second[CommonCanvas::Language()];
  formatted_.assign(message);
  // Only the first "{0}" is filled; a message without one is shown as it stands and the argument
  // is dropped.
  if (const std::size_t at = formatted_.find("{0}"); at != std::string::npos) formatted_.replace(at, 3, arg);
  ShowText(formatted_);
}

void Notice::ShowText(std::string_view shown) {
  if (!box || !text) return;
  text->SetText(shown);
  box->SetActive(true);
  // Starts slightly small on each message, so a replacement pops again even when the box is
  // already up.
  box->transform.scale = {0.8f, 0.8f};
  ScaleTo(*box, {1, 1}, popSeconds, {.ease = Ease::OutBack});
  // A newer message moves the deadline and gets its full time: shown at 10 s with 2.4 s to stay,
  // it goes at the first Update from about 12.4 s on.
  hideAt_ = GetEngine().GameTime() + showSeconds;
}

bool Notice::IsShown() const { return box && box->ActiveSelf(); }

const std::string& Notice::ShownText() const {
  static const std::string kNone;
  return text ? text->Text() : kNone;
}

void Notice::Update() {
  if (!box || !box->ActiveSelf() || GetEngine().GameTime() < hideAt_) return;
  box->SetActive(false);
}

LocalizedText ReadLocalizedText(const nlohmann::json& texts) {
  LocalizedText t;
  t[kJapanese] = texts.value("ja", "");
  t[kEnglish] = texts.value("en", "");
  // English has to be read before this, as it is the fallback for both lines below.
  t[kChinese] = texts.value("zh", t[kEnglish]);
  t[kKorean] = texts.value("ko", t[kEnglish]);
  return t;
}

Notice& BuildNotice(Engine& engine, GameObject& parent) {
  LayoutRefs ui = LoadLayoutRefs(engine, "Layout/Shell/Notice", &parent);
  Notice& notice = parent.AddComponent<Notice>();
  notice.box = &ui.Object("Box");
  notice.text = &ui.Get<UiText>("Box/Text");
  notice.showSeconds = ui.Number("showSeconds");
  notice.popSeconds = ui.Number("popSeconds");
  ReadDataJson(engine.GetResources(), "Data/notices", [&notice](const nlohmann::json& data) {
    for (const auto& [key, texts] : data.items()) notice.messages[key] = ReadLocalizedText(texts);
  });
  notice.box->SetActive(false);
  return notice;
}

}  // namespace orv
