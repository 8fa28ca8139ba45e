#pragma once
// The option dialog: music and effect volume, the allies' portrait strip on the battle panel,
// credits, privacy policy and how-to pages; and the comfort options: number notation, calm mode,
// the record as text (export, import) and the key list.
#include <memory>
#include <string>

#include "game/core/localization.h"
#include "game/core/save_data.h"
#include "game/ui/dialog_panel.h"

namespace orv {

class UiText;

class OptionPanel : public DialogParent {
 public:
  static constexpr int kMaxVolume = 10;

  GameObject* howToButton = nullptr;
  GameObject* creditPanel = nullptr;
  GameObject* praporiPanel = nullptr;  // privacy policy
  GameObject* howToPanel = nullptr;
  UiText* friendImageButtonText = nullptr;
  UiText* bgmText = nullptr;
  UiText* seText = nullptr;

  UiText* notationButtonText = nullptr;
  UiText* calmButtonText = nullptr;
  GameObject* savePanel = nullptr;     // the exported line, or the import's confirmation
  UiText* saveBodyText = nullptr;
  GameObject* replaceButton = nullptr;  // shown while an import waits for its confirmation
  LocalizedText exportedText, importAskText;  // "{0}", "{1}" filled in
  int exportPreviewHead = 40, exportPreviewTail = 8;

  void Init() override;
  void PressBGMPlus();
  void PressBGMMainasu();
  void PressSEPlus();
  void PressSEMainasu();
  void ChangeFriendImage();
  void ChangeCreditPanel();
  void PressPurapori();
  void PressHowToButton();
  void CloseHowToPanel();
  void PressNotation();
  void PressCalmMode();
  void PressExport();
  // Reads the clipboard; a line that passes every check waits for PressReplace, any other is
  // refused with a notice and nothing changes.
  void PressImport();
  void PressReplace();
  void CloseSavePanel();
  void PressKeysButton();
  // Hides the credits, privacy, how-to or save panel in front, if one is; false when none is.
  bool CloseSubPanel();

 private:
  void ChangeVolume(int& volume, int step, UiText* label);
  void ShowComfortLabels();
  std::unique_ptr<SaveData> pendingImport_;
};

}  // namespace orv
