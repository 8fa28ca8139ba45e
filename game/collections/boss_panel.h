#pragma once
// The area-boss panel (a dialog): the boss's picture, its stats on the current map, the elements it
// absorbs, its drops and the start button; and the victory dialog after an area-boss win.
//
// Field code opens the panel with BossPanel::Open(bossTableNum) when the hero touches an area boss.
#include <array>
#include <functional>
#include <string>

#include "engine/core/ref.h"
#include "engine/core/resources.h"
#include "game/ui/dialog_panel.h"

namespace orv {

class UiButton;
class UiImage;
class UiText;

class BossPanel : public DialogParent {
 public:
  // The single panel of the running game (empty before "Load" is built and once it is gone).
  static inline Ref<BossPanel> s_bossPanel;
  // The area boss last shown (its row in the boss table).
  static inline int bossTableNumber = 0;

  static constexpr float kLockSeconds = 0.5f;
  static constexpr int kDropSlotCount = 5;  // at most the five DropList entries

  UiText* bossNameText = nullptr;
  UiText* statusText = nullptr;
  UiText* buttonText = nullptr;
  UiImage* bossImage = nullptr;
  std::array<UiImage*, 6> zokuseiImageList{};
  std::array<UiImage*, kDropSlotCount> dropRareFrameList{};
  std::array<UiImage*, kDropSlotCount> dropImageList{};
  UiButton* startButton = nullptr;
  Sprite kuran;   // empty drop slot
  Sprite hatena;  // equipment not owned yet
  std::array<std::string, 4> buttonOn{"戦闘開始", "BATTLE", "战斗开始", "전투 시작"};
  std::array<std::string, 4> buttonOff{"戦闘不可", "Still impossible", "不战", "전투 불가"};

  // Opens the panel for boss-table row `bossTableNum` through the canvas's dialogs; false when
  // there is no panel or the row is outside the table.
  static bool Open(int bossTableNum);

  // Fills the panel and opens the dialog.
  void BossPanelInit(int bossTableNum);
  // Starts the fight (MainPanel::CreateAreaBoss) and closes the dialog.
  void PressStartButton();
};

class BossWinPanel : public DialogParent {
 public:
  static inline Ref<BossWinPanel> s_bossWinPanel;
  static constexpr float kLockSeconds = 1.0f;

  UiText* bossNameText = nullptr;
  UiText* gekihaTimeText = nullptr;
  UiText* getSoubiNameText = nullptr;
  UiImage* bossImage = nullptr;
  UiImage* gekihaImage = nullptr;
  UiImage* soubiRareFrame = nullptr;
  UiImage* soubiImage = nullptr;
  UiImage* kakeraImage = nullptr;
  GameObject* getBG0 = nullptr;  // the equipment area
  GameObject* getBG1 = nullptr;  // the piece area
  // The defeat stamp for Japanese and for the other languages (stamps with their own lettering).
  GameObject* win0 = nullptr;
  GameObject* win1 = nullptr;
  int lastSoubiNumber = -1;      // equipment given by the last victory (-1 none)
  bool lastKakera = false;       // whether the last victory gave a piece
  // Rolls: a uniform float in [0, 100]. Tests may replace the source.
  std::function<float()> rollSource;

  // Pays the victory of boss-table row `bossNum` won in `t` seconds, shows it and opens the dialog.
  void BossWinPanelInit(int bossNum, float t);

 private:
  float Roll();
};

class MainPanel;
// Builds both panels under the dialog host (the canvas's "DialogPanel" node), the treasure draw
// result into `dialogs.hihouGetPanel`, registers "Effect/BossStatusPrefab", and opens the victory
// dialog from `battle.onAreaBossWin` (a handler already there still runs, after it).
void BuildBossDialogs(Engine& engine, DialogPanel& dialogs, MainPanel& battle);

}  // namespace orv
