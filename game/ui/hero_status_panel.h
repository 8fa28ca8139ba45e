#pragma once
// The hero's profile dialog (opened from the portrait in menu 0): name, level, damage, the avatar
// collection's bonus, the grid of every avatar to choose the one worn, the rename box and the
// records popup.
#include <vector>

#include "engine/core/object.h"
#include "engine/platform/render.h"
#include "game/ui/dialog_panel.h"

namespace orv {

class Engine;
class UiButton;
class UiImage;
class UiText;
class UiTextInput;

// Which avatars a field pickup of a group can give.
struct AvatarGroupRange {
  int first, last;  // inclusive
};
inline constexpr AvatarGroupRange kAvatarGroups[] = {{0, 9}, {10, 16}, {17, 24}};
// The avatars the shop can sell: 0 up to this, exclusive.
inline constexpr int kShopAvatarCount = 30;

// One slot of the avatar grid.
class AvatarImage : public Component {
 public:
  static constexpr Color whiteColor{255, 255, 255, 255};
  static constexpr Color darkColor{0, 0, 0, 255};
  static constexpr Color selectColor{205, 255, 0, 255};

  UiButton* button = nullptr;
  UiImage* imageBG = nullptr;
  UiImage* avatarImage = nullptr;
  int num = 0;

  void Init(int n);
  // Owned avatars show in colour and can be pressed; the worn one's background is highlighted.
  void CheckContent();
  void PressChangeButton();
};

class HeroStatusPanel : public DialogParent {
 public:
  static constexpr std::string_view kJissekiTemplate = "Effect/JissekiPrefab";

  GameObject* changeNamePanel = nullptr;
  UiTextInput* inputField = nullptr;
  UiText* heroNameText = nullptr;
  float nameFontSize = 0;  // the name label's full size; long names shrink, then are cut
  UiText* statusText = nullptr;
  UiText* heroRateText = nullptr;
  UiText* getAvatarAmountText = nullptr;
  UiImage* heroImage = nullptr;
  GameObject* avatarParent = nullptr;
  std::vector<AvatarImage*> avatarImageList;
  static inline bool isAvatorInited = false;

  void Init() override;
  void ShowName();
  void SetAvator();
  void ChangeAvatar();
  void OpenChangeNamePanel();
  void PressChangeNameButton();
  void PressJissekiButton();

  // A random not-yet-owned avatar of `avatarGroup`, or -1 when the group is complete or unknown.
  static int SelectNewAvatarNumber(int avatarGroup);
  // Every avatar the shop can sell that is not owned yet, ascending.
  static std::vector<int> GetAllNewAvatarNumberList();
};

// Builds "Layout/Profile/HeroStatusPanel" into the dialog host, sets it as the host's
// heroStatusPanel, registers the records and new-avatar popups and installs the field's avatar
// pickups.
HeroStatusPanel& BuildHeroStatusPanel(Engine& engine, DialogPanel& dialogs);

}  // namespace orv
