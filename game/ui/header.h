#pragma once
// The bar across the top of the persistent canvas: gold, map name, stage and enemy labels, the
// enemy's hit-point bar and the boss time bar, the boss buttons, the idle-gold offer, the video
// offer, the versus and ranking buttons and the equipment stock. The battle panel decides what the
// bars show; the header only draws them.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/object.h"
#include "game/core/big_number.h"
#include "game/ui/fonts.h"
#include "game/ui/header_rules.h"

namespace orv {

class UiButton;
class UiText;
class SoubiStok;

class Header : public Component {
 public:
  static inline Header* s_header = nullptr;

  std::string defaultFont{fonts::kDefault};
  // The font the map name is drawn with; switches to `defaultFont` in Chinese and Korean.
  std::string mapNameFont{fonts::kPanel};

  // Buttons the battle panel shows and hides (objects, so SetActive shows them).
  GameObject* bossBattleButton = nullptr;  // challenge the map boss again after a retreat
  GameObject* bossLoseButton = nullptr;    // give up the boss fight
  GameObject* goldGetButton = nullptr;     // shown while idle gold is on offer
  GameObject* dougaButton = nullptr;       // shown while a video is offered
  GameObject* rankingButton = nullptr;
  UiButton* taisenButton = nullptr;

  GameObject* enemyHpBar = nullptr;  // drawn by its horizontal scale 0 to 1
  GameObject* timeBar = nullptr;     // drawn by its horizontal scale
  GameObject* timeBG = nullptr;      // shown by the battle panel during boss fights

  UiText* mapNameText = nullptr;
  UiText* enemyHpText = nullptr;
  UiText* goldText = nullptr;
  UiText* stageText = nullptr;
  UiText* timeText = nullptr;
  UiText* enemyNameText = nullptr;

  SoubiStok* soubiStok = nullptr;

  DamageSet houchiGoldSet;                            // idle gold on offer; zero when none
  float dougaTimer = header_rules::kDougaFirstOffer;  // seconds until the next video offer

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Shows the record's gold.
  void SetGold();
  // The enemy's bar at fraction `f` and its label `t` + " HP". No allocation once warmed up.
  void SetEnemyHpBar(float f, std::string_view t);
  void SetStage(std::string_view s, std::string_view enemyName);
  void SetMapNameText(const std::string& s);
  // The boss bar at fraction `f` and the seconds left with two decimals. No allocation.
  void SetTimeBar(float f, float t);

  // Offers idle gold for `houchiTime` whole seconds away (more than 100 needed); a new offer
  // replaces an unclaimed one.
  void CalcHouchiGold(std::int64_t houchiTime);
  void PressHouchiGoldButton();

  // Whether a rewarded video is ready for the "rewardedVideo" placement.
  bool DougaKakunin() const;
  void PressDougaButton();
  void ShowRewardedAd();
  void HandleShowResult(header_rules::ShowResult result);

  void PressTaisenButton();
  void PressTaisenLock();
  // Versus unlocked or not: the versus button pressable and the ranking shown.
  void SetTaisenEnabled(bool enabled);
  void PressRankingButton();
  // The versus base: no versus entry from there; back on a map it is pressable again.
  void SetTaisenScene();
  void SetNormalScene();

  // The boss buttons hand over to the battle panel.
  void PressBossLoseButton();
  void PressBossBattleButton();

 private:
  float NextDougaTimer();
};

// Builds the header's widgets from `Layout/Shell/Header` under `parent` (the canvas's "Header"
// node) and puts the `Header` component on `parent`.
Header& BuildHeader(Engine& engine, GameObject& parent);

}  // namespace orv
