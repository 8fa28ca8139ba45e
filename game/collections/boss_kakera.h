#pragma once
// Boss pieces: the list entries of the pieces menu (one per map boss, one per area boss), the boss
// card that shows a boss's versus strength and picks the defending boss, and the timer that applies
// the lists' new-mark rule a moment after a refresh.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/platform/render.h"
#include "game/core/masters.h"

namespace orv {

class Engine;
class UiButton;
class UiImage;
class UiText;

// Runs `apply` once, 0.01 s (and at least one frame) after the last Schedule. Lives on an object
// that stays active while the menus are closed, so closed lists still raise their tab's badge.
// A deadline checked in Update, not a sequence: footer refreshes follow every defeat.
class NewMarkTimer : public Component {
 public:
  static constexpr double kDelay = 0.01;
  std::function<void()> apply;
  void Schedule();
  void Update() override;

 private:
  bool pending_ = false;
  double deadline_ = 0;
  std::uint64_t frame_ = 0;
};

// A map boss's entry (bossNumber = its map); AreaBossKakeraContent is an area boss's (its row).
class BossKakeraContent : public Component {
 public:
  UiText* bossNameText = nullptr;
  UiText* kakeraAmountText = nullptr;
  UiText* abilityText = nullptr;
  GameObject* newImage = nullptr;
  UiImage* bossImage = nullptr;
  bool isGotImage = false;  // the picture is loaded on the first showing only
  int bossNumber = 0;

  // Fills the entry; false (and hidden) when no piece of this boss is held.
  virtual bool Init(int num);
  // Opens the boss card once the versus mode is open.
  void PressSelf();
  // The new-mark step for this entry (see boss_rules::ApplyNewMark); the footer badge goes to
  // menu 3.
  void ApplyNewMark();

 protected:
  virtual bool IsArea() const { return false; }
  // Shows the entry with its name, ability line, count and (the first time) its picture.
  void Fill(const LocalizedText& name, int abilityNumber, float abilityAmount, int kakera, const char* pictureFolder,
            int pictureNumber);

 private:
  std::string line_;  // kept: refreshes follow every defeat
};

class AreaBossKakeraContent : public BossKakeraContent {
 public:
  bool Init(int num) override;

 protected:
  bool IsArea() const override { return true; }
};

// "Effect/BossStatusPrefab": a boss's versus strength.
class BossStatusPrefab : public Component {
 public:
  static constexpr const char* kTemplate = "Effect/BossStatusPrefab";
  // The versus battle's start (its own feature); nothing happens until it is set.
  static inline std::function<void()> startTaisen;

  UiText* bossNameText = nullptr;
  UiText* kakeraText = nullptr;
  UiText* hpText = nullptr;
  UiImage* bossBGImage = nullptr;
  UiImage* bossImage = nullptr;
  std::array<UiImage*, 6> zokuseiImageList{};
  GameObject* selectButton = nullptr;
  GameObject* taisenStartButton = nullptr;
  Color bossBG{255, 255, 255, 255};      // map-boss card background (set up with the template)
  Color areaBossBG{255, 255, 255, 255};  // area-boss card background
  int bossNumber = 0;
  Color darkColor{80, 80, 80, 255};
  Color trueColor{255, 255, 255, 255};

  // isTaisen 1: another player's boss in the versus mode. bossNum: a map, or 100 + an area boss.
  void Init(int isTaisen, int bossNum, int kakera);
  void PressSelect();
  void PressStart();
  void SelfDestroy();
};

// Registers "Effect/BossStatusPrefab" (once per engine) and lets the versus base's own-boss object
// fill the card.
void RegisterBossStatusPrefab(Engine& engine);

}  // namespace orv
