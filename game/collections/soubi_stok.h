#pragma once
// The equipment stock button in the header: equipment dropped in battle waits here, oldest first,
// until the player collects it.
#include "engine/core/object.h"

namespace orv {

class UiButton;
class UiText;

class SoubiStok : public Component {
 public:
  UiText* stokAmountText = nullptr;
  UiButton* button = nullptr;

  // A dropped equipment joins the stock; saved at once.
  void GetSoubiStok(int soubiNum);
  // Shows the count; the button is visible and pressable exactly while the stock is not empty.
  void Init();
  // Collects the oldest stocked equipment.
  void PressGetButton();
};

}  // namespace orv
