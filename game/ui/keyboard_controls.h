#pragma once
// Playing from the keyboard. Each key does what a finger would do at that moment, through the
// same handlers: Space or Enter taps the enemy (only where a tap on it would land, so a dialog in
// front blocks it), 1-6 press the footer tabs, Q W E R T Y cast the six skills when their use
// button would be pressable, Esc closes the top dialog or the open menu, F1 or ? shows the key
// list. A held key acts once: the system's repeats never become extra taps.
#include <array>
#include <bitset>

#include "engine/core/hooks.h"
#include "engine/core/object.h"

namespace orv {

class DialogPanel;
class Engine;
class FooterMenu0;
class FooterPanel;
class OptionPanel;
class TapArea;
class UiButton;

class KeyboardControls : public Component, public InputHandler {
 public:
  static KeyboardControls* Instance() { return s_instance; }

  TapArea* battleTap = nullptr;
  TapArea* taisenTap = nullptr;  // the versus battle's, in front of the battle while it runs
  FooterPanel* footer = nullptr;
  FooterMenu0* skillMenu = nullptr;
  DialogPanel* dialogs = nullptr;
  GameObject* help = nullptr;  // the key list overlay

  void Awake() override;
  void OnDestroy() override;
  void HandleInput(const InputEvent& e) override;

  void ShowHelp(bool shown);
  bool HelpShown() const;

  // What a key press did, for tests and the log.
  enum class Action { None, Tap, Tab, Skill, Close, Help };
  Action Press(Key key);

 private:
  bool TapEnemy();
  bool PressTab(int tab);
  bool CastSkill(int skill);
  bool CloseTop();
  static inline KeyboardControls* s_instance = nullptr;
  std::bitset<0x110> held_;  // by key code
};

// Builds the key list overlay (Layout/Shell/KeyHelp) into `node` and puts KeyboardControls on it.
KeyboardControls& BuildKeyboardControls(Engine& engine, GameObject& node);

}  // namespace orv
