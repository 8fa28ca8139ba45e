/*
 * Gives a developer run buttons that add items and reset the record. BuildDevTools loads the
 * layout and wires each button to a Press method. The three add buttons share Add, which calls an
 * operation of the canvas, advances that button's own counter and refreshes the labels and the
 * footer. The canvas checks the developer setting again inside each operation.
 */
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

// Shows the number the next press will add, so it has to run again after each change of a counter.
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

// Adds number `next` through the canvas's operation `add`, then moves on among `rows` numbers.
void DevTools::Add(void (CommonCanvas::*add)(int), int& next, std::size_t (*rows)(const CommonCanvas&)) {
  // The counter is a reference to one of the three members, so each kind of item advances on its
  // own. Without a canvas nothing is added and the counter stays put.
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (!canvas) return;
  (canvas->*add)(next);
  // Moves on only after the add, and wraps at the table's end: with 3 rows, 2 is followed by 0.
  next = Next(next, rows(*canvas));
  Refresh();
}

void DevTools::PressAddSoubi() {
  Add(&CommonCanvas::TestAddSoubiButton, nextSoubi, [](const CommonCanvas& c) { return c.soubiMasterTable.All().size(); });
}

void DevTools::PressAddHihou() {
  Add(&CommonCanvas::TestAddHihouButton, nextHihou, [](const CommonCanvas& c) { return c.hihouMasterTable.All().size(); });
}

void DevTools::PressAddKakera() {
  // Boss pieces are counted by the rows of the enemy table, not of the boss table.
  Add(&CommonCanvas::TestAddBossKakeraButton, nextKakera,
      [](const CommonCanvas& c) { return c.enemyMasterTable.All().size(); });
}

void DevTools::PressSaveReset() {
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (!canvas) return;
  canvas->SaveReset();
  Notice::Show(GetEngine(), "devRecordReset");
}

// Returns null outside a developer run, so callers must test the result before using it.
DevTools* BuildDevTools(Engine& engine, GameObject& canvas) {
  const GameSettings* settings = engine.Service<GameSettings>();
  if (!settings || !settings->dev) return nullptr;
  LayoutRefs ui = LoadLayoutRefs(engine, "Layout/Dialog/DevTools", &canvas);
  DevTools& dev = ui.Root().AddComponent<DevTools>();
  // The panel is a child of the component's object, so hiding it leaves the DEV button there to
  // open it again.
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
