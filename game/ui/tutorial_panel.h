#pragma once
// The one-time tutorial popup: one page per tutorial number, created from "Effect/TutorialPrefab"
// for each showing and destroyed when closed. Its page's flag is set when it is shown.
#include <string_view>
#include <vector>

#include "engine/core/object.h"

namespace orv {

class UiButton;

class TutorialPanel : public Component {
 public:
  static constexpr std::string_view kTemplate = "Effect/TutorialPrefab";
  static constexpr int kTutorialCount = 10;  // flags kept in the record; pages 0 to 7 exist

  GameObject* childPanel = nullptr;    // the card
  UiButton* panelBgButton = nullptr;   // closes the popup once the lock runs out
  std::vector<GameObject*> tutorialList;

  void Init(int tutorialNum);
  void SetPanelButton(float timer);
  void SelfDestroy();

  // The callers' side: creates the popup under the canvas and shows page `tutorialNum` unless its
  // flag is already set. Returns the popup, or nullptr when the page was seen before.
  static TutorialPanel* ShowOnce(int tutorialNum);
  static bool IsSeen(int tutorialNum);

 private:
  Sequence PanelButtonLock(float timer);
  SequenceHandle lock_;
};

}  // namespace orv
