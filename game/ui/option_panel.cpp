/*
 * Drives the option dialog: a press plays its sound, changes the record or the comfort options,
 * then refreshes the labels and screens that show the result. An import takes two presses:
 * PressImport parses the clipboard into pendingImport_, and PressReplace hands that record on to
 * be applied. Export and import share one panel, so a waiting record is dropped when the panel is
 * closed or used for an export. Widgets that were not set are skipped.
 */
#include "game/ui/option_panel.h"

#include <algorithm>
#include <string>

#include "engine/core/engine.h"
#include "engine/ui/ui_widgets.h"
#include "game/battle/main_panel.h"
#include "game/core/localization.h"
#include "game/core/log.h"
#include "game/core/record_transfer.h"
#include "game/core/save_data.h"
#include "game/ui/comfort_options.h"
#include "game/ui/common_canvas.h"
#include "game/ui/footer_panel.h"
#include "game/ui/header.h"
#include "game/ui/keyboard_controls.h"
#include "game/ui/notice.h"
#include "game/ui/record_io.h"
#include "game/ui/sound_manager.h"

namespace orv {
namespace {

// The strip button's label names what pressing it does.
// The switch shows the state the portraits are in.
constexpr const char* kLabelWhenShown = "ON";
constexpr const char* kLabelWhenHidden = "OFF";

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

// The notation button shows the choice in force, written the way it reads.
std::string_view NotationLabel(NumberNotation n) {
  switch (n) {
    case NumberNotation::Scientific: return "1.23e15";
    case NumberNotation::Engineering: return "12.3e15";
    default: return "K M T";
  }
}

// Fills each marker once, "{0}" before "{1}". The second search runs over the text with `a`
// already in it, so a "{1}" inside `a` would be taken for the marker.
std::string Fill(std::string text, std::string_view a, std::string_view b = {}) {
  if (std::size_t at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, a);
  if (std::size_t at = text.find("{1}"); at != std::string::npos) text.replace(at, 3, b);
  return text;
}

}  // namespace

void OptionPanel::ShowComfortLabels() {
  if (notationButtonText) notationButtonText->SetText(NotationLabel(ComfortOptions::Notation()));
  if (calmButtonText) calmButtonText->SetText(ComfortOptions::CalmMode() ? "ON" : "OFF");
}

void OptionPanel::Init() {
  SaveData& save = SaveData::Instance();
  if (howToButton) howToButton->SetActive(true);  // the pages read in every language
  if (friendImageButtonText) friendImageButtonText->SetText(save.friendImageBoolInt == 1 ? kLabelWhenShown : kLabelWhenHidden);
  SetNumber(bgmText, save.bgmVolume);
  SetNumber(seText, save.seVolume);
  if (praporiPanel) praporiPanel->SetActive(false);
  if (creditPanel) creditPanel->SetActive(false);
  ShowComfortLabels();
  // An import left unconfirmed when the dialog was last open must not be waiting when it opens
  // again.
  pendingImport_.reset();
  if (savePanel) savePanel->SetActive(false);
  DialogParent::Init();
}

void OptionPanel::ChangeVolume(int& volume, int step, UiText* label) {
  SoundManager::Instance().PlaySE(0);
  // Held within 0 and kMaxVolume: at 10 a plus leaves 10, at 0 a minus leaves 0, and the press
  // still sounds.
  volume = std::clamp(volume + step, 0, kMaxVolume);
  SetNumber(label, volume);
  // `volume` refers to a field of this same record, so the new value is already in it when both
  // volumes are passed on.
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
  // Any stored value other than 1 counts as hidden, so the first press on such a record turns the
  // strip on.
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

void OptionPanel::PressNotation() {
  SoundManager::Instance().PlaySE(0);
  // Steps to the next notation in the cycle. It is set before the refreshes below, which would
  // otherwise redraw in the old one.
  ComfortOptions::SetNotation(ComfortOptions::NextNotation(ComfortOptions::Notation()));
  ShowComfortLabels();
  // Every label that shows a big number follows at once.
  if (Header::s_header) Header::s_header->SetGold();
  if (CommonCanvas* canvas = CommonCanvas::s_CommonCanvas) {
    if (canvas->mainPanel) canvas->mainPanel->RefreshHpBar();
    if (canvas->footerPanel) canvas->footerPanel->Koushin();
  }
}

void OptionPanel::PressCalmMode() {
  SoundManager::Instance().PlaySE(0);
  ComfortOptions::SetCalmMode(!ComfortOptions::CalmMode());
  ShowComfortLabels();
}

void OptionPanel::PressExport() {
  SoundManager::Instance().PlaySE(0);
  // The panel is about to show an export, so a record waiting from an earlier import is given up.
  pendingImport_.reset();
  const std::string line = ExportRecordToClipboard(GetEngine());
  // The screen shows only the ends of the line: it is thousands of characters long, and it is
  // the player's credential for the server.
  std::string preview = line;
  const auto head = static_cast<std::size_t>(std::max(exportPreviewHead, 0));
  const auto tail = static_cast<std::size_t>(std::max(exportPreviewTail, 0));
  // Shortened only when that saves something, the 1 standing for the ellipsis: with 40 and 8, a
  // line of 49 characters is shown whole and one of 50 becomes its first 40, the ellipsis and its
  // last 8. Negative settings count as 0 above, which keeps the conversion to an unsigned size
  // from turning them into huge numbers.
  if (line.size() > head + tail + 1) preview = line.substr(0, head) + "…" + line.substr(line.size() - tail);
  // The first marker gets the length of the full line, not of the preview, so the player can
  // compare it with what was pasted.
  if (saveBodyText) saveBodyText->SetText(Fill(exportedText[CommonCanvas::Language()], std::to_string(line.size()), preview));
  if (replaceButton) replaceButton->SetActive(false);
  if (savePanel) savePanel->SetActive(true);
}

void OptionPanel::PressImport() {
  SoundManager::Instance().PlaySE(0);
  // Parsed into a record of its own; the one in use stays untouched until PressReplace.
  ImportedRecord imported = ImportRecordLine(GetEngine().GetBackend().services().clipboard());
  if (!imported.record) {
    Log::Warning("import refused: " + imported.why);
    // A refusal also drops a record accepted earlier and hides its question, so the player cannot
    // confirm something other than the last line read.
    pendingImport_.reset();
    if (savePanel) savePanel->SetActive(false);
    const char* key = imported.refusal == ImportRefusal::Empty     ? "importEmpty"
                      : imported.refusal == ImportRefusal::Foreign ? "importForeign"
                                                                   : "importDamaged";
    Notice::Show(GetEngine(), key);
    return;
  }
  // The summary is made before the move below, which leaves imported.record empty.
  if (saveBodyText) saveBodyText->SetText(Fill(importAskText[CommonCanvas::Language()], RecordSummary(*imported.record)));
  pendingImport_ = std::move(imported.record);
  if (replaceButton) replaceButton->SetActive(true);
  if (savePanel) savePanel->SetActive(true);
}

void OptionPanel::PressReplace() {
  // The pointer is empty after a replace, a close or an export, so a repeated or late press does
  // nothing, not even a sound.
  if (!pendingImport_) return;
  SoundManager::Instance().PlaySE(0);
  // Taken out of the member before it is applied: applying closes the dialog and rebuilds the run,
  // and by then no import should still be waiting here.
  std::unique_ptr<SaveData> record = std::move(pendingImport_);
  if (savePanel) savePanel->SetActive(false);
  ApplyImportedRecord(GetEngine(), std::move(*record));
  Notice::Show(GetEngine(), "imported");
}

void OptionPanel::CloseSavePanel() {
  SoundManager::Instance().PlaySE(1);
  pendingImport_.reset();
  if (savePanel) savePanel->SetActive(false);
}

// Closes at most one panel per call, so a caller can step back one layer at a time. The save panel
// comes first and goes through its own close, because that also drops the waiting import.
bool OptionPanel::CloseSubPanel() {
  if (savePanel && savePanel->ActiveSelf()) {
    CloseSavePanel();
    return true;
  }
  for (GameObject* panel : {creditPanel, praporiPanel, howToPanel}) {
    if (panel && panel->ActiveSelf()) {
      SoundManager::Instance().PlaySE(1);
      panel->SetActive(false);
      return true;
    }
  }
  return false;
}

void OptionPanel::PressKeysButton() {
  SoundManager::Instance().PlaySE(0);
  if (KeyboardControls* keys = KeyboardControls::Instance()) keys->ShowHelp(true);
}

}  // namespace orv
