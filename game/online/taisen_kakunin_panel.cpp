/*
 * Runs the dialog that lets the player enter a match free or for crystals. A button press starts a
 * fetch through BackendMaster, and isTaisenDataGetBoolInt carries its progress to Update: 1 shows
 * the loading cover, 2 the error, and 3 goes on to TaisenDataGot. That step charges the entry,
 * saves, and hands the delayed scene change to the common canvas. Init works out the remaining
 * cooldown and Update counts it down.
 */
#include "game/online/taisen_kakunin_panel.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_widgets.h"
#include "game/core/save_data.h"
#include "game/online/backend_master.h"
#include "game/online/taisen_rules.h"
#include "game/scenes/screen_text.h"
#include "game/ui/common_canvas.h"
#include "game/ui/sound_manager.h"
#include "game/ui/tradition_panel.h"

namespace orv {
namespace {

// This is the clock as it stood at the last fetch and does not advance by itself, so callers add
// SecondsSinceNowtime to get the present.
std::int64_t ServerNow() {
  return BackendMaster::s_BackEndMaster ? BackendMaster::s_BackEndMaster->userData.nowtime : 0;
}

void SetShown(GameObject* obj, bool shown) {
  if (obj) obj->SetActive(shown);
}

}  // namespace

// Clears what an earlier opening left behind, including the changing_ flag that blocks new
// fetches.
void TaisenKakuninPanel::Init() {
  isTaisenDataGetBoolInt = 0;
  changing_ = false;
  SetShown(loadingPanel, false);
  SetShown(errorPanel, false);
  const SaveData& record = SaveData::Instance();
  sa = taisen_rules::CoolDownLeft(record.taisenPlayTime, ServerNow(), BackendMaster::SecondsSinceNowtime(GetEngine()));
  if (sa > 0) {
    isCooling = true;
    // A balance equal to the price is enough.
    if (coolButton) coolButton->SetPressable(record.crystal >= needCrystalAmount);
    SetShown(coolDownBG, true);
  } else {
    isCooling = false;
    SetShown(coolDownBG, false);
  }
  DialogParent::Init();
}

void TaisenKakuninPanel::Update() {
  if (isCooling) {
    // The countdown runs on frame time from the value Init worked out; the server clock is not
    // read again until the next Init.
    sa -= static_cast<float>(GetEngine().DeltaTime());
    char buf[16];
    if (coolTimeText)
      coolTimeText->SetText(std::string_view(buf, static_cast<std::size_t>(taisen_rules::CoolTimeTextTo(sa, buf))));
    if (sa <= 0) {
      isCooling = false;
      SetShown(coolDownBG, false);
      if (coolTimeText) coolTimeText->SetText("");
      sa = 0;
    }
  }
  switch (isTaisenDataGetBoolInt) {
    case 3:
      // Reset before the call, so one answer is charged once and not again on the next frame.
      isTaisenDataGetBoolInt = 0;
      TaisenDataGot();
      break;
    case 2:
      SetShown(loadingPanel, false);  // its text would show through the failure message
      SetShown(errorPanel, true);
      isTaisenDataGetBoolInt = 0;
      break;
    case 1:
      SetShown(loadingPanel, true);
      isTaisenDataGetBoolInt = 0;
      break;
    default:
      break;
  }
}

// `num` is 0 for the free entry and anything else for the paid one. It is kept in buttonNum
// because the charge waits until the data has arrived.
void TaisenKakuninPanel::GetTaisenData(int num) {
  // One fetch at a time: a second press while the list is on its way would pay twice.
  if (changing_ || (loadingPanel && loadingPanel->ActiveSelf() && !(errorPanel && errorPanel->ActiveSelf()))) return;
  SoundManager::Instance().PlaySE(0);
  buttonNum = num;
  // Set before the request starts, so a result reported during the call is not overwritten by 1.
  isTaisenDataGetBoolInt = 1;
  if (BackendMaster::s_BackEndMaster) {
    BackendMaster::s_BackEndMaster->GetTaisenData();
  } else {
    isTaisenDataGetBoolInt = 2;  // no server client: the fetch fails
  }
}

void TaisenKakuninPanel::SelfClose() {
  if (CommonCanvas::s_CommonCanvas && CommonCanvas::s_CommonCanvas->dialogPanel)
    CommonCanvas::s_CommonCanvas->dialogPanel->CloseDialogPanel();
}

// Charging here rather than on the press means that a failed fetch costs neither crystals nor the
// free entry.
void TaisenKakuninPanel::TaisenDataGot() {
  SaveData& record = SaveData::Instance();
  record.isTaisenEndBoolInt = 0;
  if (buttonNum != 0) {
    // The paid entry leaves taisenPlayTime alone, so a running cooldown keeps its end.
    record.crystal -= needCrystalAmount;
  } else {
    // Stores when the cooldown ends, in server time. With nowtime 1700000000 and 90.7 seconds
    // elapsed, that is 1700000090 plus kFreeEntryCooldown. The sum is made in 64 bits and then
    // narrowed to the record's int.
    record.taisenPlayTime = static_cast<int>(static_cast<std::int64_t>(std::trunc(BackendMaster::SecondsSinceNowtime(GetEngine()))) +
                                             ServerNow() + taisen_rules::kFreeEntryCooldown);
  }
  // Saved before the scene change, so quitting during the delay does not undo the charge.
  SaveData::Save();
  changing_ = true;
  if (CommonCanvas* canvas = CommonCanvas::s_CommonCanvas; canvas && canvas->tranditionPanel)
    canvas->tranditionPanel->ChangeScene(kTaisenScene);
  // The change outlives this dialog's own frame: the canvas runs it.
  if (CommonCanvas* canvas = CommonCanvas::s_CommonCanvas) {
    canvas->Invoke(
        [] {
          // The canvas is looked up again because it may have gone during the delay; nothing from
          // the panel is captured.
          CommonCanvas* c = CommonCanvas::s_CommonCanvas;
          if (!c) return;
          if (c->dialogPanel) c->dialogPanel->CloseDialogPanel();
          c->GetEngine().Scenes().LoadScene(kTaisenScene);
        },
        kSceneChangeDelay);
  }
}

TaisenKakuninPanel& BuildTaisenKakuninPanel(Engine& engine, DialogPanel& dialogs) {
  LayoutRefs ui = LoadLayoutRefs(engine, "Layout/Online/TaisenKakuninPanel", &dialogs.Object());
  AddLocalizeTexts(ui);
  auto& panel = ui.Root().AddComponent<TaisenKakuninPanel>();
  panel.coolDownBG = &ui.Object("CoolDownBG");
  panel.coolTimeText = &ui.Get<UiText>("CoolDownBG/CoolTimeText");
  // This button lies under CoolDownBG, so it disappears with that cover when the cooldown ends.
  panel.coolButton = &ui.Button("CoolDownBG/CoolButton", [&panel] { panel.GetTaisenData(1); });
  panel.loadingPanel = &ui.Object("LoadingPanel");
  panel.errorPanel = &ui.Object("ErrorPanel");
  panel.needCrystalAmount = taisen_rules::kPaidEntryCrystals;
  ui.Button("FreeButton", [&panel] { panel.GetTaisenData(0); });
  ui.Button("Close", [&panel] { panel.SelfClose(); });
  ui.Button("ErrorPanel/Close", [&panel] { panel.SelfClose(); });
  dialogs.taisenKakuninPanel = &panel;
  return panel;
}

}  // namespace orv
