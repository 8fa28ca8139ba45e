#pragma once
// An equipment lying on a field map. Once the hero walks onto it, it hands out a random equipment
// (by map row 5's odds) and shows its taken look on every later visit until a reincarnation
// clears the record's flag.
#include "engine/core/object.h"
#include "engine/core/resources.h"

namespace orv {

class Engine;
class SpriteRenderer;

class SoubiDropItem : public Component {
 public:
  int dropSoubiNumber = 0;  // this item's flag in the record's dropSoubiList
  SpriteRenderer* itemImage = nullptr;
  Sprite image0;  // lying there
  Sprite image1;  // taken
  bool isGotDropItem = false;

  void Start() override;
  void OnCollisionEnter(GameObject& other) override { Touch(other); }
  void OnTriggerEnter(GameObject& other) override { Touch(other); }

  // The hero picks it up: flag, draw, popup, level, save, taken look, menus, the hero halts.
  void GetItem();

 private:
  void Touch(GameObject& other);
  void ShowTaken(bool taken);
};

// Makes the field place equipment pickups (the soubiDropItem hook of the FieldItemHooks service),
// drawn with the sprites named in Data/soubi_items.
void InstallSoubiDropItems(Engine& engine);

}  // namespace orv
