#pragma once
// The equipment menu's pieces: one entry per equipment (shown once owned) and the five slots the
// worn equipment sit in. The menu itself is FooterMenu2 (game/ui/footer_menu2.h).
#include <array>
#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace orv {

class FooterMenu2;
class UiButton;
class UiImage;
class UiText;

// The NEW mark of a collectible's entry (equipment, treasures, boss pieces), from its saved state
// (0 never shown, 1 shown as new, 2 seen) and whether the entry can be seen now. Sets the state,
// the entry's mark and the footer tab's badge of `menuNum`.
void ApplyNewMarkRule(int& showBoolInt, bool visible, GameObject* newImage, int menuNum);

class SoubiContent : public Component {
 public:
  UiImage* thisImage = nullptr;
  UiButton* thisButton = nullptr;
  UiImage* soubiImage = nullptr;
  UiImage* soubiFrame = nullptr;
  GameObject* newImage = nullptr;
  UiText* soubiNameText = nullptr;
  UiText* levelText = nullptr;
  UiText* abilityText = nullptr;
  int soubiNumber = 0;

  // Shows equipment `i` when owned, hides the entry otherwise. Returns whether it is owned.
  bool Init(int i);
  // The NEW-mark rule for this entry; the menu runs it once it has shown or hidden itself.
  void CheckNewMark();
  // Worn in a slot that is not selected / in the selected slot: not pressable, slot colours.
  void SetBGColor();
  void SetSelectColor();
  // Wears this equipment in the selected slot.
  void PressSelfSoubi();

 private:
  std::string abilityLine_;  // kept: the menu refreshes after every defeat
};

class SoubiSlot : public Component {
 public:
  // The slot the next pressed equipment goes into; not saved, 0 at every start.
  static inline int nowSelectSlotNumber = 0;

  int kaihouAmount = 0;  // reincarnations this slot needs
  UiImage* rareFrame = nullptr;
  UiImage* soubiImage = nullptr;
  GameObject* disableImage = nullptr;
  UiImage* bgImage = nullptr;
  UiText* disableText = nullptr;
  UiText* levelText = nullptr;
  UiButton* thisButton = nullptr;
  FooterMenu2* footerMenu2 = nullptr;
  int slotNumber = 0;
  Vec2 slotSize{79, 45}, selectSlotSize{79, 50};
  std::array<std::string, 4> s1{"転生\n", "Reincarnation\n", "转生\n", "전생\n"};

  void Init(int num);
  void PressSlotButton();

 private:
  std::string lockLine_;
};

}  // namespace orv
