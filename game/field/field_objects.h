#pragma once
// The things on a field map that react when the hero walks into them: characters that turn to face
// the hero, floors to other maps and out of the versus base, the area bosses standing on the map and
// the player's own defending boss in the versus base. Every contact is with the object tagged
// "Hero": characters and bosses by body contact, floors by their trigger areas.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "engine/ui/ui_element.h"

namespace orv {

class SpriteRenderer;

inline constexpr std::string_view kHeroTag = "Hero";

class NPC : public Component {
 public:
  int tojyoEventRank = 0;
  std::string npcImageName;  // empty means "0"
  int defaultStateNumber = 0;
  std::vector<std::string> normalTalkList, engNormalList, chuNormalList, kanNormalList;
  std::vector<Sprite> charaImageList;
  bool isHitedHero = false;
  SpriteRenderer* sp = nullptr;  // the child "NPCImage"
  int spriteNum = 0;
  int stateNumber = 0;
  std::array<int, 4> intList{1, 0, 1, 2};
  int boolInt = 0;
  std::string imagePassName = "NPC/";

  void Awake() override;
  void Init() { stateNumber = defaultStateNumber; }
  void OnCollisionEnter(GameObject& other) override;
  void Changer();
  virtual void HitedHero() {}
};

// The shopkeeper: a character whose contact opens the shop.
class ShopNPC : public NPC {
 public:
  void HitedHero() override;
};

class MoveFloor : public Component {
 public:
  std::string nextFloorName;
  int nextFloorPointNum = 0;

  void OnTriggerEnter(GameObject& other) override;

 private:
  Sequence LoadNext();
  bool leaving_ = false;  // one change per visit, even if the hero brushes the area twice
};

class TaisenMoveFloor : public Component {
 public:
  int nextFloorPointNum = 0;

  void OnTriggerEnter(GameObject& other) override;

 private:
  Sequence LoadMap(std::string mapName);
  bool leaving_ = false;
};

class BossObject : public Component {
 public:
  static inline BossObject* nowBattleBossObject = nullptr;
  int bossTableNumber = 0;

  void Awake() override;
  void OnDestroy() override;
  void OnCollisionEnter(GameObject& other) override;
};

class MyBossObject : public Component {
 public:
  SpriteRenderer* bossImage = nullptr;
  int num = 0;
  bool isAreaBoss = false;
  int kakera = 0;
  // Fills the popup made from "Effect/BossStatusPrefab" (not versus mode, boss `num`, its pieces);
  // set by the code that owns the popup.
  static inline std::function<void(GameObject& popup, int mode, int num, int kakera)> initStatusPopup;

  void Init();
  void OnCollisionEnter(GameObject& other) override;
};

// Steps a walk animation (`Changer` of a hero or character) every `interval` seconds.
class WalkTicker : public Component {
 public:
  std::function<void()> changer;
  float interval = 0.15f;
  void Update() override;

 private:
  double elapsed_ = 0;
};

// The field's touch surface: steering is on while the finger that went down on it stays down, and
// a press always sets a target, even one released before the frame ends.
class FieldTouchSurface : public Component, public UiPointerHandler {
 public:
  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  void OnPointerCancel() override;
  void OnDisable() override;
};

// Halts the walking hero, if there is one (dialogs, contacts and scene changes call it).
void StopHero();

}  // namespace orv
