#pragma once
// The versus entry confirmation. Minimal until the versus entry lands: the state of the opponent
// fetch, which the server client reports (0 idle, 1 asking, 2 failed, 3 opponents ready).
#include "game/ui/dialog_panel.h"

namespace orv {

class TaisenKakuninPanel : public DialogParent {
 public:
  static inline int isTaisenDataGetBoolInt = 0;
};

}  // namespace orv
