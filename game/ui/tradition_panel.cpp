/*
 * Raises the cover, resets the hero's touch point, waits until the named scene is loaded, shows
 * the map name for 0.8 s, then resets the point again and hides the cover.
 */
#include "game/ui/tradition_panel.h"

#include "engine/core/engine.h"
#include "engine/ui/ui_widgets.h"
#include "game/battle/hero.h"
#include "game/field/touch_point.h"
#include "game/ui/common_canvas.h"
#include "game/ui/header.h"

namespace orv {

void TranditionPanel::StopHero() {
  if (Hero::s_hero && Hero::s_hero->touchPoint) Hero::s_hero->touchPoint->DefaultNextPoint();
}

void TranditionPanel::ChangeScene(const std::string& nextSceneName) {
  const int language = CommonCanvas::LOCALIZE_NUMBER;
  if ((language == 2 || language == 3) && Header::s_header) stageNameFont = Header::s_header->defaultFont;
  if (stageNameText) stageNameText->SetText("");
  Object().SetActive(true);
  StopHero();
  StartSequence(Close(nextSceneName));
}

// The name is taken by value because the coroutine outlives the ChangeScene call, whose reference
// may be gone by the next frame.
Sequence TranditionPanel::Close(std::string nextSceneName) {
  while (!GetEngine().Scenes().IsSceneLoaded(nextSceneName)) co_await NextFrame{};
  if (stageNameText && Header::s_header && Header::s_header->mapNameText)
    stageNameText->SetText(Header::s_header->mapNameText->Text());
  co_await WaitSeconds{0.8};
  StopHero();
  Object().SetActive(false);
}

}  // namespace orv
