#pragma once
// Avatars arriving: the pickup lying on a field map that grants a random avatar of its group not
// owned yet, and the popup that announces a new avatar (from a pickup or the shop).
#include <string_view>

#include "engine/core/object.h"
#include "engine/core/resources.h"

namespace orv {

class Engine;
class UiButton;
class UiImage;

// The portrait (first frame) of avatar `avatarNum`; empty when there is no such sheet.
Sprite AvatarPortrait(Engine& engine, int avatarNum);

class AvatarDropItem : public Component {
 public:
  int dropItemNumber = 0;  // this pickup's entry in the record's dropAvatorItemList
  int avatarGroup = 0;
  int getAvatarNum = -1;

  // The avatar is chosen when the map is entered (before its first frame, once the scene has set
  // the pickup's numbers); a taken pickup or a complete group goes away.
  void Start() override;
  void OnCollisionEnter(GameObject& other) override { Touch(other); }
  void OnTriggerEnter(GameObject& other) override { Touch(other); }

 private:
  void Touch(GameObject& other);
  bool taken_ = false;
};

class AvatarGetPrefab : public Component {
 public:
  static constexpr std::string_view kTemplate = "Effect/AvatarGetPrefab";

  GameObject* childPanel = nullptr;
  UiImage* heroImage = nullptr;
  UiButton* panelBgButton = nullptr;
  float popTime = 0.4f, lockTime = 0.3f;

  void Init(int avatarNum);
  void SetPanelButton(float timer);
  void SelfDestroy();

  // Creates the popup under the canvas and shows `avatarNum`; nullptr without a canvas.
  static AvatarGetPrefab* Show(int avatarNum);

 private:
  Sequence PanelButtonLock(float timer);
  SequenceHandle lock_;
};

// Whether avatar `avatarNum` is owned (false for a number outside the record's list).
bool AvatarOwned(int avatarNum);
// Grants avatar `avatarNum`: popup, ownership, count; false and nothing done when it is already
// owned or has no entry, so no path can count one avatar twice. The caller saves.
bool GrantAvatar(int avatarNum);

void RegisterAvatarGetPrefab(Engine& engine);
// Makes the field place avatar pickups (the avatarDropItem hook of the FieldItemHooks service).
void InstallAvatarDropItems(Engine& engine);

}  // namespace orv
