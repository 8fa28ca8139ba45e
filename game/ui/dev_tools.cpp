#include "game/ui/dev_tools.h"

#include "engine/core/engine.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_widgets.h"
#include "game/core/save_data.h"
#include "game/ui/common_canvas.h"
#include "game/ui/footer_panel.h"
#include "game/ui/header.h"
#include "game/ui/notice.h"
#include "game/ui/sound_manager.h"

namespace orv {
namespace {

// The next number after `n` among `count` rows (0 when there are none).
int Next(int n, std::size_t count) { return count == 0 ? 0 : static_cast<int>((static_cast<std::size_t>(n) + 1) % count); }

}  // namespace

void DevTools::SetLabels() {
  if (soubiLabel) soubiLabel->SetText("+ equipment " + std::to_string(nextSoubi));
  if (hihouLabel) hihouLabel->SetText("+ treasure " + std::to_string(nextHihou));
  if (kakeraLabel) kakeraLabel->SetText("+ boss piece " + std::to_string(nextKakera));
}

void DevTools::Refresh() {
  SetLabels();
  if (CommonCanvas* canvas = CommonCanvas::s_CommonCanvas; canvas && canvas->footerPanel) canvas->footerPanel->Koushin();
}

void DevTools::PressDevButton() {
  SoundManager::Instance().PlaySE(0);
  if (panel) panel->SetActive(!panel->ActiveSelf());
}

void DevTools::PressAddSoubi() {
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (!canvas) return;
  canvas->TestAddSoubiButton(nextSoubi);
  nextSoubi = Next(nextSoubi, canvas->soubiMasterTable.All().size());
  Refresh();
}

void DevTools::PressAddHihou() {
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (!canvas) return;
  canvas->TestAddHihouButton(nextHihou);
  nextHihou = Next(nextHihou, canvas->hihouMasterTable.All().size());
  Refresh();
}

void DevTools::PressAddKakera() {
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (!canvas) return;
  canvas->TestAddBossKakeraButton(nextKakera);
  nextKakera = Next(nextKakera, canvas->enemyMasterTable.All().size());
  Refresh();
}

void DevTools::PressSaveReset() {
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (!canvas) return;
  canvas->SaveReset();
  Notice::Show(GetEngine(), "devRecordReset");
}

DevTools* BuildDevTools(Engine& engine, GameObject& canvas) {
  const GameSettings* settings = engine.Service<GameSettings>();
  if (!settings || !settings->dev) return nullptr;
  LayoutRefs ui = LoadLayoutRefs(engine, "Layout/Dialog/DevTools", &canvas);
  DevTools& dev = ui.Root().AddComponent<DevTools>();
  dev.panel = &ui.Object("Panel");
  dev.soubiLabel = &ui.Get<UiText>("Panel/AddSoubi/Label");
  dev.hihouLabel = &ui.Get<UiText>("Panel/AddHihou/Label");
  dev.kakeraLabel = &ui.Get<UiText>("Panel/AddKakera/Label");
  ui.Button("DevButton", [&dev] { dev.PressDevButton(); });
  ui.Button("Panel/AddSoubi", [&dev] { dev.PressAddSoubi(); });
  ui.Button("Panel/AddHihou", [&dev] { dev.PressAddHihou(); });
  ui.Button("Panel/AddKakera", [&dev] { dev.PressAddKakera(); });
  ui.Button("Panel/SaveReset", [&dev] { dev.PressSaveReset(); });
  return &dev;
}

}  // namespace orv
