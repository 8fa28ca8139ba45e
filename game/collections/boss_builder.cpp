// Builds the boss and treasure dialogs from "Layout/Collections/*" under the dialog host.
#include "engine/core/engine.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_widgets.h"
#include "game/battle/main_panel.h"
#include "game/collections/boss_kakera.h"
#include "game/collections/boss_panel.h"
#include "game/collections/hihou_content.h"
#include "game/scenes/screen_text.h"

namespace orv {
namespace {

// All three dialogs load through here, so no builder has to call AddLocalizeTexts itself.
LayoutRefs LoadLocalized(Engine& engine, std::string_view path, GameObject* parent) {
  LayoutRefs ui = LoadLayoutRefs(engine, path, parent);
  AddLocalizeTexts(ui);
  return ui;
}

// A path without a sprite gives an empty Sprite, so LoadSprite is called only for sprites that
// exist.
Sprite SpriteOrNothing(Engine& engine, const std::string& path) {
  Resources& res = engine.GetResources();
  return res.HasSprite(path) ? res.LoadSprite(path) : Sprite{};
}

void BuildBossPanel(Engine& engine, DialogPanel& dialogs) {
  LayoutRefs ui = LoadLocalized(engine, "Layout/Collections/BossPanel", &dialogs.Object());
  auto& panel = ui.Root().AddComponent<BossPanel>();
  // The static reference points at the panel built last; building the dialogs again moves it to
  // the new one.
  BossPanel::s_bossPanel = panel.SelfRefAs<BossPanel>();
  panel.bossNameText = &ui.Get<UiText>("TitleBar/BossNameText");
  panel.statusText = &ui.Get<UiText>("StatusText");
  panel.buttonText = &ui.Get<UiText>("StartButton/ButtonText");
  panel.bossImage = &ui.Get<UiImage>("BossImage");
  // The count comes from the panel's own array, so the layout needs one node per element, numbered
  // from Z0.
  for (std::size_t i = 0; i < panel.zokuseiImageList.size(); ++i)
    panel.zokuseiImageList[i] = &ui.Get<UiImage>("Zokusei/Z" + std::to_string(i));
  for (std::size_t i = 0; i < panel.dropRareFrameList.size(); ++i) {
    const std::string slot = "Drops/Slot" + std::to_string(i);
    // The slot node itself is the rarity frame and its child holds the picture: Drops/Slot0 and
    // Drops/Slot0/Image.
    panel.dropRareFrameList[i] = &ui.Get<UiImage>(slot);
    panel.dropImageList[i] = &ui.Get<UiImage>(slot + "/Image");
  }
  // The sprite may be missing but the key may not: `at` throws when the layout data lacks it.
  panel.kuran = SpriteOrNothing(engine, ui.Data().at("kuran").get<std::string>());
  panel.hatena = SpriteOrNothing(engine, ui.Data().at("hatena").get<std::string>());
  // The handler keeps a reference to the panel, which sits on the root of the same layout as the
  // button. The close handler likewise refers to `dialogs`, which has to outlive it.
  panel.startButton = &ui.Button("StartButton", [&panel] { panel.PressStartButton(); });
  ui.Button("Close", [&dialogs] { dialogs.CloseDialogPanel(); });
}

BossWinPanel& BuildBossWinPanel(Engine& engine, DialogPanel& dialogs) {
  LayoutRefs ui = LoadLocalized(engine, "Layout/Collections/BossWinPanel", &dialogs.Object());
  auto& panel = ui.Root().AddComponent<BossWinPanel>();
  // BuildBossDialogs reads this reference for its win handler, so this builder has to run before
  // the handler is made.
  BossWinPanel::s_bossWinPanel = panel.SelfRefAs<BossWinPanel>();
  panel.bossNameText = &ui.Get<UiText>("BossNameText");
  panel.gekihaTimeText = &ui.Get<UiText>("GekihaTimeText");
  panel.getSoubiNameText = &ui.Get<UiText>("GetBG0/GetSoubiNameText");
  panel.bossImage = &ui.Get<UiImage>("BossImage");
  panel.gekihaImage = &ui.Get<UiImage>("Stamp");
  panel.soubiRareFrame = &ui.Get<UiImage>("GetBG0/SoubiRareFrame");
  panel.soubiImage = &ui.Get<UiImage>("GetBG0/SoubiRareFrame/SoubiImage");
  panel.kakeraImage = &ui.Get<UiImage>("GetBG1/KakeraImage");
  panel.getBG0 = &ui.Object("GetBG0");
  panel.getBG1 = &ui.Object("GetBG1");
  panel.win0 = &ui.Object("Stamp/Win0");
  panel.win1 = &ui.Object("Stamp/Win1");
  ui.Button("Close", [&dialogs] { dialogs.CloseDialogPanel(); });
  return panel;
}

// This panel registers no static reference; the caller stores the returned one in
// `dialogs.hihouGetPanel`.
HihouGetPanel& BuildHihouGetPanel(Engine& engine, DialogPanel& dialogs) {
  LayoutRefs ui = LoadLocalized(engine, "Layout/Collections/HihouGetPanel", &dialogs.Object());
  auto& panel = ui.Root().AddComponent<HihouGetPanel>();
  panel.hihouObject = &ui.Object("HihouObject");
  panel.hihouImage = &ui.Get<UiImage>("HihouObject/HihouImage");
  panel.hihouNameText = &ui.Get<UiText>("HihouObject/HihouNameText");
  panel.hihouBonusText = &ui.Get<UiText>("HihouObject/HihouBonusText");
  panel.abilityText = &ui.Get<UiText>("HihouObject/AbilityText");
  ui.Button("Close", [&dialogs] { dialogs.CloseDialogPanel(); });
  return panel;
}

}  // namespace

void BuildBossDialogs(Engine& engine, DialogPanel& dialogs, MainPanel& battle) {
  BuildBossPanel(engine, dialogs);
  BuildBossWinPanel(engine, dialogs);
  dialogs.hihouGetPanel = &BuildHihouGetPanel(engine, dialogs);
  RegisterBossStatusPrefab(engine);

  Ref<BossWinPanel> winRef = BossWinPanel::s_bossWinPanel;
  // A handler set earlier is moved out and called from the new one, so it is not lost when
  // `onAreaBossWin` is replaced. Calling this function twice on one battle would therefore chain
  // both handlers, and each win would run both.
  auto previous = std::move(battle.onAreaBossWin);
  battle.onAreaBossWin = [winRef, previous](int bossTableNumber, float seconds) {
    // The panel is looked up at each win rather than held as a raw pointer; when the reference
    // yields null, only the earlier handler runs. The panel is filled first, so that handler
    // already finds it with this win's boss and time.
    if (BossWinPanel* panel = winRef.get()) panel->BossWinPanelInit(bossTableNumber, seconds);
    if (previous) previous(bossTableNumber, seconds);
  };
}

}  // namespace orv
