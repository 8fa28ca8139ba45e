#pragma once
// The versus base: the scene "Taisen" where the hero walks among other players' spots (their
// defending boss and their character) and the player's own defending boss, and leaves by the exit
// floor. Also the map object that unlocks the versus mode and the opponent's profile popup.
#include <array>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "game/online/sever_user_data.h"

namespace orv {

class MyBossObject;
class SpriteRenderer;
class StartPoint;
class TutorialPanel;
class UiImage;
class UiText;

class PlayerSet : public Component {
 public:
  SpriteRenderer* bossImage = nullptr;
  std::vector<Sprite> charaImageList = std::vector<Sprite>(12);
  SeverUserData d;
  // The opponent chosen for the coming battle.
  static inline SeverUserData s_TaisenData;

  // Shows opponent `num` of the fetched list; a spot past the end of a short list stays empty.
  void Init(int num);
  void HitBoss();
  void HitPlayer();
};

class TaisenBossImage : public Component {
 public:
  PlayerSet* p = nullptr;
  void OnCollisionEnter(GameObject& other) override;
};

class TaisenPlayerImage : public Component {
 public:
  PlayerSet* p = nullptr;
  SpriteRenderer* sp = nullptr;
  int spriteNum = 0;
  std::array<int, 4> intList{1, 0, 1, 2};
  void OnCollisionEnter(GameObject& other) override;
  void Changer();
};

class TaisenMaster : public Component {
 public:
  static constexpr std::array<const char*, 4> s1{"対戦の拠点", "Battle field", "战场", "대전 장"};
  static inline int s_StartPointNumber = 0;
  int mapNumber = 0;
  int bgmNumber = 0;
  std::vector<StartPoint*> startPointList;
  MyBossObject* myBoss = nullptr;
  std::vector<PlayerSet*> playerList;
  // Tests fix the spots here: spot i shows entry forcedFirstOpponent + i; otherwise the spots
  // show distinct entries drawn by the engine's generator.
  static inline int forcedFirstOpponent = 0;

  void Start() override;
};

// "Effect/TaisenPlayerPrefab": another player's profile.
class TaisenPlayerPrefab : public Component {
 public:
  static constexpr const char* kTemplate = "Effect/TaisenPlayerPrefab";
  UiText* tenseiText = nullptr;
  UiText* mugenText = nullptr;
  UiText* nameText = nullptr;
  UiText* seisekiText = nullptr;
  UiImage* heroImage = nullptr;

  void Init(const SeverUserData& d);
  void SelfDestroy();
};

// On its map: unlocks the versus mode the first time the hero gets there.
class TaisenOpen : public Component {
 public:
  void Start() override;

 private:
  Sequence Announce(Ref<TutorialPanel> tutorial);
};

// The scene "Taisen" from `Data/Field/Taisen`, and the popup template.
void BuildTaisenScene(Engine& engine);
void RegisterTaisenTemplates(Engine& engine);
// The map whose arrival unlocks versus (`openMap` of `Data/Field/Taisen`).
int TaisenOpenMap(Engine& engine);
// Puts the unlocking object on map `mapNumber` when it is that map.
void AddTaisenOpen(Engine& engine, int mapNumber);

}  // namespace orv
