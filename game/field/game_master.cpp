#include "game/field/game_master.h"

#include "engine/world/world.h"
#include "game/battle/hero.h"
#include "game/battle/main_panel.h"
#include "game/core/save_data.h"
#include "game/field/touch_point.h"
#include "game/ui/common_canvas.h"
#include "game/ui/sound_manager.h"

namespace orv {

void StartPoint::SetPoint() {
  Hero* hero = Hero::s_hero;
  if (!hero) return;
  const Vec2 p = Object().WorldPosition();
  hero->Object().SetWorldPosition(p);
  if (TouchPoint* touch = hero->touchPoint) {
    // The camera keeps its own depth; only x and y exist in the world.
    if (touch->mainCamera) touch->mainCamera->Object().SetWorldPosition(p);
    // The target moves with the hero at once; the stop's 0.1 s wait would otherwise walk it back
    // toward where it stood before.
    touch->vec = p;
    touch->DefaultNextPoint();
  }
}

void GameMaster::Start() {
  SoundManager::Instance().PlayBGM(bgmNumber);
  if (!startPointList.empty()) {
    // A point number the map does not have (a data slip) falls back to the first point.
    const auto n = static_cast<std::size_t>(s_StartPointNumber);
    StartPoint* point = n < startPointList.size() ? startPointList[n] : startPointList.front();
    if (point) point->SetPoint();
  }
  if (Hero::s_hero && Hero::s_hero->touchPoint) Hero::s_hero->touchPoint->SetCameraPosition();
  SaveData::Instance().nowMapNumber = mapNumber;
  if (CommonCanvas* canvas = CommonCanvas::s_CommonCanvas; canvas && canvas->mainPanel) canvas->mainPanel->Init();
}

}  // namespace orv
