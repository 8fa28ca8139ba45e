/*
 * Keeps the stock button in step with the record's list of uncollected equipment. A drop appends
 * to the list and a collection takes from its front; both save the record and then call Init,
 * which redraws the button from the list.
 */
#include "game/collections/soubi_stok.h"

#include <string>

#include "engine/ui/ui_widgets.h"
#include "game/collections/soubi_draw.h"
#include "game/core/save_data.h"
#include "game/ui/common_canvas.h"
#include "game/ui/footer_panel.h"
#include "game/ui/sound_manager.h"

namespace orv {

void SoubiStok::GetSoubiStok(int soubiNum) {
  if (button) button->SetPressable(false);
  SaveData::Instance().soubiStokList.push_back(soubiNum);
  SaveData::Save();
  Init();
}

void SoubiStok::Init() {
  const auto& stok = SaveData::Instance().soubiStokList;
  const bool any = !stok.empty();
  // On an empty stock the old count stays in the text, because the object holding the button is
  // hidden next.
  if (any && stokAmountText) stokAmountText->SetText(std::to_string(stok.size()));
  Object().SetActive(any);
  if (button) button->SetPressable(any);
}

void SoubiStok::PressGetButton() {
  SaveData& record = SaveData::Instance();
  if (record.soubiStokList.empty()) return;  // a second click in the same frame
  const int num = record.soubiStokList.front();
  SoubiDraw::Acquire(num);  // the popup (with its sound), then the level
  // The entry is removed before Save and Init, so the saved record and the shown count both leave
  // it out.
  record.soubiStokList.erase(record.soubiStokList.begin());
  SaveData::Save();
  Init();
  if (CommonCanvas::s_CommonCanvas && CommonCanvas::s_CommonCanvas->footerPanel)
    CommonCanvas::s_CommonCanvas->footerPanel->Koushin();
}

}  // namespace orv
