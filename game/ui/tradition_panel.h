#pragma once
// The cover shown over a scene change; it names the map being entered once that map is in.
#include <string>

#include "engine/core/object.h"
#include "game/ui/fonts.h"

namespace orv {

class UiText;

class TranditionPanel : public Component {
 public:
  UiText* stageNameText = nullptr;
  // The face stageNameText is drawn in (see game/ui/fonts.h).
  std::string stageNameFont{fonts::kPanel};

  void ChangeScene(const std::string& nextSceneName);
  Sequence Close(std::string nextSceneName);

 private:
  static void StopHero();
};

}  // namespace orv
