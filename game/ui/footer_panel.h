#pragma once
// The footer bar: six tabs, the menu area that slides open above them (one menu at a time), the
// open menu's two summary texts, the stone and crystal balances, a "new" badge per tab and the
// area-boss banner.
#include <array>
#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace orv {

class Engine;
class UiButton;
class UiText;

// Base of the six menus. Every menu's Init ends with this one, which shows the menu when it is
// the open one (it never hides it).
class FooterMenuParent : public Component {
 public:
  std::string leftString, rightString;
  virtual void Init(int menuNum);
};

class FooterPanel : public Component {
 public:
  static constexpr int kMenuCount = 6;
  // The open menu, -1 when none. Shared by all menus.
  static inline int nowOpenMenuNumber = -1;

  GameObject* menuParent = nullptr;
  std::array<FooterMenuParent*, kMenuCount> menuList{};
  std::array<UiButton*, kMenuCount> footerButtonList{};  // each sits in a frame whose size marks the open tab
  std::array<GameObject*, kMenuCount> newImageList{};
  GameObject* areaBossTextBG = nullptr;
  UiText* stoneText = nullptr;
  UiText* crystalText = nullptr;
  UiText* leftText = nullptr;
  UiText* rightText = nullptr;

  // Tab frame sizes (closed / open) and the slide times, from the layout.
  Vec2 tabSize{75, 30}, openTabSize{75, 35};
  float openTime = 0.2f, closeTime = 0.3f;

  void Awake() override;

  void Init();
  // Rebuilds every menu, even closed ones (that is how the badges stay current).
  void Koushin();
  void SetCrystalText();
  void ShowNewImage(int menuNum, bool b);
  void PressMenuButton(int buttonNum);
  void PressParentCloseButton();
  void CheckAreaBossBattle(bool b);
  void OnCompleteCallback();

  // Shows one-time tutorial `num` through the dialogs' tutorial panel.
  static void ShowTutorial(int num);
};

// Builds the footer layout under `parent` (the canvas's "Footer" node) and wires its menus.
FooterPanel& BuildFooterPanel(Engine& engine, GameObject& parent);

}  // namespace orv
