// A player's hands for the whole-game tests that play a fresh record: tap the enemy, buy hero and
// ally levels, challenge the map boss again after a loss, close whatever pops up, walk the field.
// Only presses a player could make; the record is never edited.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/backend/headless/harness.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_widgets.h"
#include "engine/world/world.h"
#include "game/battle/hero.h"
#include "game/battle/main_panel.h"
#include "game/collections/soubi_get_prefab.h"
#include "game/core/save_data.h"
#include "game/field/field_objects.h"
#include "game/field/touch_point.h"
#include "game/ui/avatar_drop_item.h"
#include "game/ui/common_canvas.h"
#include "game/ui/footer_menus.h"
#include "game/ui/footer_panel.h"
#include "game/ui/friend_content.h"
#include "game/ui/hero_content.h"
#include "game/ui/tutorial_panel.h"

namespace orv::play {

inline void TapAt(GameHarness& game, const GameObject& obj) {
  const RectF r = ComputeUiFrame(obj).Rect();
  game.Tap(r.x + r.w / 2, r.y + r.h / 2);
}

inline bool Pressable(const GameObject* obj) {
  if (!obj || !obj->ActiveInHierarchy()) return false;
  const UiButton* b = obj->GetComponent<UiButton>();
  return b && b->Pressable();
}

// Closes one popup standing over the game (tutorial, equipment or avatar card, a dialog with a
// close button); false when nothing was in the way.
inline bool ClosePopup(GameHarness& game) {
  if (auto* t = game.FindObjectOfType<TutorialPanel>()) {
    if (t->panelBgButton && t->panelBgButton->Pressable()) TapAt(game, t->panelBgButton->Object());
    else game.RunSeconds(0.25);
    return true;
  }
  if (auto* s = game.FindObjectOfType<SoubiGetPrefab>()) {
    if (s->panelBgButton && s->panelBgButton->Pressable()) TapAt(game, s->panelBgButton->Object());
    else game.RunSeconds(0.1);
    return true;
  }
  if (auto* a = game.FindObjectOfType<AvatarGetPrefab>()) {
    if (a->panelBgButton && a->panelBgButton->Pressable()) TapAt(game, a->panelBgButton->Object());
    else game.RunSeconds(0.1);
    return true;
  }
  if (GameObject* ad = game.Find("HouseAds/HouseInterstitial/Card/CloseButton"); Pressable(ad)) {
    TapAt(game, *ad);
    return true;
  }
  GameObject* dialogs = game.Find("CommonCanvas/DialogPanel");
  if (dialogs && dialogs->ActiveInHierarchy()) {
    for (GameObject* d : dialogs->Children()) {
      if (!d->ActiveSelf()) continue;
      GameObject* close = game.Find("CommonCanvas/DialogPanel/" + d->Name() + "/Close");
      if (Pressable(close)) {
        TapAt(game, *close);
        game.RunSeconds(0.1);
        return true;
      }
    }
    game.RunSeconds(0.1);  // still locked
    return true;
  }
  return false;
}

inline void CloseAllPopups(GameHarness& game) {
  for (int i = 0; i < 200 && ClosePopup(game); ++i) {
  }
}

inline void TapEnemy(GameHarness& game, int taps) {
  GameObject& area = game.Get("CommonCanvas/MainPanel/Battle/TapArea");
  for (int i = 0; i < taps; ++i) TapAt(game, area);
}

// Opens footer tab `i` (closing whatever menu is open first is the tab bar's own business).
inline void OpenTab(GameHarness& game, int i) {
  TapAt(game, game.Get("CommonCanvas/Footer/FooterBar/Tab" + std::to_string(i) + "/Button"));
  game.RunSeconds(0.3);
}

inline void CloseMenu(GameHarness& game) {
  GameObject* close = game.Find("CommonCanvas/Footer/FooterBar/MenuParent/CloseButton");
  if (Pressable(close)) {
    TapAt(game, *close);
    game.RunSeconds(0.3);
  }
}

// Spends the gold: hero levels (they carry the taps, unless `alliesOnly`), then the allies shown.
inline void SpendGold(GameHarness& game, bool alliesOnly = false) {
  if (!alliesOnly) {
    OpenTab(game, 0);
    const std::string hero = "CommonCanvas/Footer/FooterBar/MenuParent/Menus/Menu0/Menu0Content/HeroRow/LevelUpButton";
    for (int i = 0; i < 60 && Pressable(game.Find(hero)); ++i) TapAt(game, game.Get(hero));
  }
  OpenTab(game, 1);
  auto* menu = game.FindObjectOfType<FooterMenu1>();
  if (menu) {
    const RectF view = ComputeUiFrame(game.Get("CommonCanvas/Footer/FooterBar/MenuParent/Menus/Menu1/Menu1Content/List")).Rect();
    for (FriendContent* row : menu->friendContentList) {
      if (!row || !row->levelUpButton) continue;
      const RectF r = row->levelUpButton->CanvasRect();
      if (r.y < view.y || r.y + r.h > view.y + view.h) continue;  // scrolled out of sight
      for (int i = 0; i < 10 && row->levelUpButton->Pressable(); ++i) game.Tap(r.x + r.w / 2, r.y + r.h / 2);
    }
  }
  CloseMenu(game);
}

// Walks the hero toward world point `to` for at most `seconds`, as a held finger would.
inline void WalkToward(GameHarness& game, Vec2 to, double seconds) {
  const int frames = static_cast<int>(seconds * 48);
  for (int f = 0; f < frames; ++f) {
    if (!Hero::s_hero || !Hero::s_hero->touchPoint) return;
    OrthoCamera* cam = Hero::s_hero->touchPoint->mainCamera.get();
    if (!cam) return;
    // Press at the point on screen in the target's direction, inside the field's view.
    const Vec2 here = Hero::s_hero->Object().WorldPosition();
    Vec2 d = to - here;
    const float len = d.length();
    if (len < 0.05f) return;
    if (len > 1.5f) d = d * (1.5f / len);
    const Vec2 p = cam->WorldToCanvas(here + d);
    if (f == 0) game.Press(p.x, p.y);
    else game.Move(p.x, p.y);
    game.RunFrames(1);
    if (!TouchPoint::isHeroMoveEnable) break;  // a contact or a scene change let go
  }
  const Vec2 here = Hero::s_hero ? Hero::s_hero->Object().WorldPosition() : Vec2{};
  const Vec2 p = Hero::s_hero && Hero::s_hero->touchPoint && Hero::s_hero->touchPoint->mainCamera
                     ? Hero::s_hero->touchPoint->mainCamera->WorldToCanvas(here)
                     : Vec2{};
  game.Release(p.x, p.y);
  game.RunFrames(1);
}

}  // namespace orv::play
