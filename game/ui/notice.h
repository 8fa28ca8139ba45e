#pragma once
// A short message over the battle that goes away by itself: what just happened ("Time up!"), or
// why a button did nothing ("Clear the map first"). One at a time; a new message replaces the one
// on screen. It never takes a tap, so the fight goes on underneath.
//
// Messages live in Data/notices.json by key, in the four display languages; "{0}" in a message is
// replaced by the argument (an amount, a map name).
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/object.h"
#include "game/core/localization.h"

namespace orv {

class Engine;
class UiText;

class Notice : public Component {
 public:
  // Shows the message `key` in the display language on the canvas's notice, if there is one.
  // An unknown key shows nothing and logs.
  static void Show(Engine& engine, std::string_view key, std::string_view arg = {});

  void ShowKey(std::string_view key, std::string_view arg = {});
  void ShowText(std::string_view text);
  bool IsShown() const;
  const std::string& ShownText() const;

  void Update() override;

  GameObject* box = nullptr;  // the panel behind the text; hidden while nothing is shown
  UiText* text = nullptr;
  float showSeconds = 2.4f;
  float popSeconds = 0.12f;
  std::unordered_map<std::string, LocalizedText> messages;

 private:
  double hideAt_ = 0;
  std::string formatted_;  // kept so a message with an argument allocates only when it grows
};

// {"ja", "en", "zh", "ko"} of a data file; Chinese and Korean fall back to English.
LocalizedText ReadLocalizedText(const nlohmann::json& texts);

// Builds Layout/Shell/Notice into `parent` and reads the messages from Data/notices.
Notice& BuildNotice(Engine& engine, GameObject& parent);

}  // namespace orv
