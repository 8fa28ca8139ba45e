#include "game/ui/keyboard_controls.h"

#include "engine/core/engine.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_widgets.h"
#include "game/ads/douga_panel.h"
#include "game/battle/battle_widgets.h"
#include "game/battle/skill_master.h"
#include "game/collections/boss_kakera.h"
#include "game/collections/soubi_get_prefab.h"
#include "game/core/save_data.h"
#include "game/scenes/screen_text.h"
#include "game/ui/avatar_drop_item.h"
#include "game/ui/common_canvas.h"
#include "game/ui/dialog_panel.h"
#include "game/ui/footer_menus.h"
#include "game/ui/footer_panel.h"
#include "game/ui/jisseki_prefab.h"
#include "game/ui/option_panel.h"
#include "game/ui/skill_content.h"
#include "game/ui/sound_manager.h"
#include "game/ui/tutorial_panel.h"

namespace orv {
namespace {

constexpr std::array<Key, 6> kTabKeys = {Key::Digit1, Key::Digit2, Key::Digit3, Key::Digit4, Key::Digit5, Key::Digit6};
constexpr std::array<Key, 6> kSkillKeys = {Key::Q, Key::W, Key::E, Key::R, Key::T, Key::Y};

// Whether a press at the centre of `target` would reach `handler`: nothing in front of it,
// shown, inside its clip.
bool ReachableByFinger(Engine& engine, GameObject& target, Component& handler) {
  if (!target.ActiveInHierarchy()) return false;
  UiSystem* ui = engine.Service<UiSystem>();
  if (!ui) return false;
  const RectF r = ComputeUiFrame(target).Rect();
  return ui->HandlerAt({r.x + r.w / 2, r.y + r.h / 2}) == &handler;
}

// Closes `popup` if it is a P, as its background or close button would: not while its lock runs.
// True when it is one (closed or locked).
template <class P>
bool ClosePopup(GameObject& popup) {
  P* p = popup.GetComponent<P>();
  if (!p) return false;
  if constexpr (requires { p->panelBgButton; }) {
    if (p->panelBgButton && !p->panelBgButton->Pressable()) return true;
  }
  p->SelfDestroy();
  return true;
}

}  // namespace

void KeyboardControls::Awake() {
  s_instance = this;
  GetEngine().AddInputHandler(*this);
}

void KeyboardControls::OnDestroy() {
  GetEngine().RemoveInputHandler(*this);
  if (s_instance == this) s_instance = nullptr;
}

void KeyboardControls::HandleInput(const InputEvent& e) {
  if (e.kind != InputEvent::Kind::KeyDown && e.kind != InputEvent::Kind::KeyUp) return;
  const auto code = static_cast<std::size_t>(e.key);
  if (code >= held_.size()) return;
  if (e.kind == InputEvent::Kind::KeyUp) {
    held_[code] = false;
    return;
  }
  // A repeat, or a second down without an up between (some systems drop the flag), is the same
  // press still held.
  if (e.repeat || held_[code]) return;
  held_[code] = true;
  // Typing a name is not playing.
  if (UiSystem* ui = GetEngine().Service<UiSystem>(); ui && ui->Focused()) return;
  Press(e.key);
}

KeyboardControls::Action KeyboardControls::Press(Key key) {
  if (key == Key::F1 || key == Key::Question) {
    ShowHelp(!HelpShown());
    return Action::Help;
  }
  if (key == Key::Escape) return CloseTop() ? Action::Close : Action::None;
  if (HelpShown()) return Action::None;  // the list covers the game
  if (key == Key::Space || key == Key::Enter) return TapEnemy() ? Action::Tap : Action::None;
  for (std::size_t i = 0; i < kTabKeys.size(); ++i)
    if (key == kTabKeys[i]) return PressTab(static_cast<int>(i)) ? Action::Tab : Action::None;
  for (std::size_t i = 0; i < kSkillKeys.size(); ++i)
    if (key == kSkillKeys[i]) return CastSkill(static_cast<int>(i)) ? Action::Skill : Action::None;
  return Action::None;
}

bool KeyboardControls::TapEnemy() {
  for (TapArea* area : {taisenTap, battleTap}) {
    if (area && ReachableByFinger(GetEngine(), area->Object(), *area)) {
      area->OnPointerDown({});
      return true;
    }
  }
  return false;
}

bool KeyboardControls::PressTab(int tab) {
  if (!footer) return false;
  UiButton* button = footer->footerButtonList[static_cast<std::size_t>(tab)];
  if (!button || !button->Pressable() || !button->onClick) return false;
  if (!ReachableByFinger(GetEngine(), button->Object(), *button)) return false;
  button->onClick();
  return true;
}

bool KeyboardControls::CastSkill(int skill) {
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (!canvas || !canvas->skillMaster || !skillMenu) return false;
  // The battle must be in view: not behind a dialog or the versus battle.
  if ((dialogs && dialogs->IsOpen()) || (taisenTap && taisenTap->Object().ActiveInHierarchy())) return false;
  const auto i = static_cast<std::size_t>(skill);
  if (i >= canvas->skillMaster->skillList.size() || i >= skillMenu->skillContentList.size()) return false;
  const auto& entries = SaveData::Instance().skillDataList;
  if (i >= entries.size() || !entries[i] || entries[i]->skillLevel <= 0) return false;
  // The rule of the row's use button, which may be out of date while its menu is closed.
  const Skill& s = canvas->skillMaster->skillList[i];
  if (s.isUsing || s.isWaiting) return false;
  SkillContent* row = skillMenu->skillContentList[i];
  if (!row) return false;
  row->PressUseButton();
  return true;
}

bool KeyboardControls::CloseTop() {
  if (HelpShown()) {
    ShowHelp(false);
    return true;
  }
  // Popups are made on the canvas after its fixed parts, so the last shown one is on top.
  if (GameObject* canvas = Object().Parent()) {
    const auto& children = canvas->Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      GameObject& popup = **it;
      if (&popup == &Object() || !popup.ActiveSelf() || popup.IsDestroying()) continue;
      if (ClosePopup<TutorialPanel>(popup) || ClosePopup<SoubiGetPrefab>(popup) ||
          ClosePopup<AvatarGetPrefab>(popup) || ClosePopup<JissekiPrefab>(popup) || ClosePopup<BossStatusPrefab>(popup) ||
          ClosePopup<DougaPanel>(popup))
        return true;
    }
  }
  if (dialogs && dialogs->IsOpen()) {
    if (dialogs->optionPanel && dialogs->optionPanel->Object().ActiveInHierarchy() &&
        dialogs->optionPanel->CloseSubPanel())
      return true;
    if (dialogs->panelBgButton && dialogs->panelBgButton->Pressable()) dialogs->CloseDialogPanel();
    return true;
  }
  if (footer && FooterPanel::nowOpenMenuNumber != -1) {
    footer->PressParentCloseButton();
    return true;
  }
  return false;
}

void KeyboardControls::ShowHelp(bool shown) {
  if (!help || help->ActiveSelf() == shown) return;
  SoundManager::Instance().PlaySE(shown ? 0 : 1);
  // Over popups made since the canvas was built (a tutorial page, an item found).
  if (shown) Object().SetAsLastSibling();
  help->SetActive(shown);
}

bool KeyboardControls::HelpShown() const { return help && help->ActiveSelf(); }

KeyboardControls& BuildKeyboardControls(Engine& engine, GameObject& node) {
  LayoutRefs ui = LoadLayoutRefs(engine, "Layout/Shell/KeyHelp", &node);
  AddLocalizeTexts(ui);
  auto& keys = node.AddComponent<KeyboardControls>();
  keys.help = &ui.Root();
  ui.Button("", [&keys] { keys.ShowHelp(false); });
  ui.Button("Card/Close", [&keys] { keys.ShowHelp(false); });
  keys.help->SetActive(false);
  return keys;
}

}  // namespace orv
