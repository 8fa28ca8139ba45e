/*
 * Chooses a random equipment and adds one level of it to the save record. Select only rolls and
 * Acquire only shows and adds, so the crystal draw and the field items can share both with
 * different map rows. Gatya joins them with the payment, and it pays only after a draw has
 * succeeded.
 */
#include "game/collections/soubi_draw.h"

#include "engine/core/engine.h"
#include "game/battle/drop_select.h"
#include "game/battle/main_panel.h"
#include "game/collections/soubi_get_prefab.h"
#include "game/core/save_data.h"
#include "game/ui/common_canvas.h"
#include "game/ui/footer_menus.h"
#include "game/ui/footer_panel.h"
#include "game/ui/sound_manager.h"

namespace orv {

int SoubiDraw::Select(int mapNumber) {
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (!canvas) return -1;
  Engine& engine = canvas->GetEngine();
  const MainPanel* panel = canvas->mainPanel;
  // Scales a 32-bit random number to 0 to 100, both ends included; a rollSource replaces just this
  // roll. The last argument below still takes its own engine number.
  const float r = panel && panel->rollSource
                      ? panel->rollSource()
                      : static_cast<float>(static_cast<double>(engine.NextRandom()) / 4294967295.0 * 100.0);
  return DropSelect::SelectDropSoubiNumber(*canvas, canvas->soubiRareRankList, mapNumber, r, engine.NextRandom());
}

void SoubiDraw::Acquire(int soubiNum) {
  auto& list = SaveData::Instance().soubiDataList;
  // Also takes the -1 of a failed Select, so the two calls can be chained without a check.
  if (soubiNum < 0 || static_cast<std::size_t>(soubiNum) >= list.size()) return;
  SoubiGetPrefab::Show(soubiNum);  // before the level goes up, so a first copy shows NEW
  auto& entry = list[static_cast<std::size_t>(soubiNum)];
  if (!entry) entry.emplace();
  entry->level += 1;
}

void SoubiDraw::Gatya(FooterMenu5& menu) {
  if (!menu.Affordable(2)) return;  // the button is not pressable then; a stale press draws nothing
  const int got = Select(kGatyaMapNumber);
  if (got < 0) return;  // nothing to draw from: keep the crystals
  if (SoundManager::HasInstance()) SoundManager::Instance().PlayLongSE(0);
  // The price entry is added, so it has to be negative to cost anything: -100 turns 500 crystals
  // into 400.
  SaveData::Instance().crystal += menu.useAmountList[2];
  Acquire(got);
  if (CommonCanvas* canvas = CommonCanvas::s_CommonCanvas; canvas && canvas->footerPanel) canvas->footerPanel->Koushin();
}

}  // namespace orv
