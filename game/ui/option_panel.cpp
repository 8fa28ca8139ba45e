#include "game/ui/option_panel.h"

#include <algorithm>
#include <string>

#include "engine/ui/ui_widgets.h"
#include "game/battle/main_panel.h"
#include "game/core/localization.h"
#include "game/core/save_data.h"
#include "game/ui/common_canvas.h"
#include "game/ui/sound_manager.h"

namespace orv {
namespace {

// The strip button's label names what pressing it does.
constexpr const char* kLabelWhenShown = "OFF";
constexpr const char* kLabelWhenHidden = "ON";

void SetNumber(UiText* label, int value) {
  if (label) label->SetText(std::to_string(value));
}

// Shows `panel` when hidden (confirm sound) or hides it when shown (cancel sound).
void TogglePanel(GameObject* panel) {
  if (!panel) return;
  const bool shown = panel->ActiveSelf();
  SoundManager::Instance().PlaySE(shown ? 1 : 0);
  panel->SetActive(!shown);
}

}  // namespace

void OptionPanel::Init() {
  SaveData& save = SaveData::Instance();
  if (howToButton) howToButton->SetActive(CommonCanvas::LOCALIZE_NUMBER == kJapanese);
  if (friendImageButtonText) friendImageButtonText->SetText(save.friendImageBoolInt == 1 ? kLabelWhenShown : kLabelWhenHidden);
  SetNumber(bgmText, save.bgmVolume);
  SetNumber(seText, save.seVolume);
  if (praporiPanel) praporiPanel->SetActive(false);
  if (creditPanel) creditPanel->SetActive(false);
  DialogParent::Init();
}

void OptionPanel::ChangeVolume(int& volume, int step, UiText* label) {
  SoundManager::Instance().PlaySE(0);
  volume = std::clamp(volume + step, 0, kMaxVolume);
  SetNumber(label, volume);
  const SaveData& save = SaveData::Instance();
  // Not saved here: the next save point of any part keeps the new volumes.
  SoundManager::Instance().SetVolume(save.bgmVolume, save.seVolume);
}

void OptionPanel::PressBGMPlus() { ChangeVolume(SaveData::Instance().bgmVolume, +1, bgmText); }
void OptionPanel::PressBGMMainasu() { ChangeVolume(SaveData::Instance().bgmVolume, -1, bgmText); }
void OptionPanel::PressSEPlus() { ChangeVolume(SaveData::Instance().seVolume, +1, seText); }
void OptionPanel::PressSEMainasu() { ChangeVolume(SaveData::Instance().seVolume, -1, seText); }

void OptionPanel::ChangeFriendImage() {
  SoundManager::Instance().PlaySE(0);
  SaveData& save = SaveData::Instance();
  const bool wasShown = save.friendImageBoolInt == 1;
  save.friendImageBoolInt = wasShown ? 0 : 1;
  if (friendImageButtonText) friendImageButtonText->SetText(wasShown ? kLabelWhenHidden : kLabelWhenShown);
  if (CommonCanvas* canvas = CommonCanvas::s_CommonCanvas; canvas && canvas->mainPanel)
    canvas->mainPanel->SetFriendImageParent();
}

void OptionPanel::ChangeCreditPanel() { TogglePanel(creditPanel); }
void OptionPanel::PressPurapori() { TogglePanel(praporiPanel); }

void OptionPanel::PressHowToButton() {
  SoundManager::Instance().PlaySE(0);
  if (howToPanel) howToPanel->SetActive(true);
}

void OptionPanel::CloseHowToPanel() {
  SoundManager::Instance().PlaySE(1);
  if (howToPanel) howToPanel->SetActive(false);
}

}  // namespace orv
