#include "game/collections/tensei_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "engine/core/engine.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_widgets.h"
#include "game/battle/main_panel.h"
#include "game/core/save_data.h"
#include "game/scenes/screen_text.h"
#include "game/ui/comfort_options.h"
#include "game/ui/common_canvas.h"
#include "game/ui/header.h"
#include "game/ui/record_io.h"
#include "game/ui/sound_manager.h"

namespace orv {

namespace {

constexpr int kTenseiSound = 5;  // long sound effect

}  // namespace

// ---- effect ----

void TenseiEffect::OnEnable() {
  time_ = 0;
  Apply();
}

void TenseiEffect::Update() {
  time_ += GetEngine().DeltaTime();
  Apply();
}

void TenseiEffect::Apply() {
  const double t = time_;
  if (flash) {
    // Calm mode starts at the resting dim instead of a white flash.
    const double settle = flashSeconds > 0 && ComfortOptions::Shakes() ? std::min(t / flashSeconds, 1.0) : 1.0;
    const double alpha = 1.0 + (static_cast<double>(restAlpha) - 1.0) * settle;
    flash->color.a = static_cast<std::uint8_t>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255));
  }
  if (rays) {
    rays->transform.rotation = static_cast<float>(std::fmod(t * raySpeed, 360.0));
    const double phase = pulseSeconds > 0 ? t / pulseSeconds : 0;
    const float s = 1.0f + pulse * static_cast<float>(std::sin(phase * 2 * std::numbers::pi));
    rays->transform.scale = {s, s};
  }
}

// ---- dialog ----

void TenseiPanel::Init() {
  if (tenseiButton) tenseiButton->SetPressable(true);
  if (goldAmountText) goldAmountText->SetText("x 0");
  if (stoneAmountText) stoneAmountText->SetText("x " + std::to_string(SaveData::Instance().preStageStone));
  DialogParent::Init();
}

void TenseiPanel::PressTenseiButton() {
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (!canvas) return;

  SoundManager& sound = SoundManager::Instance();
  sound.PlayLongSE(kTenseiSound);
  if (tenseiButton) tenseiButton->SetPressable(false);
  if (tenseiEffect) tenseiEffect->Object().SetActive(true);
  sound.StopBGM();

  canvas->TenseiDataReset();
  // The old run's battle stops where it stands; the new run is built the way start-up builds it.
  RebuildRunFromRecord(*canvas);
  if (canvas->dialogPanel) canvas->dialogPanel->CloseDialogPanel();

  // The dialog is hidden by now, so the effect (or the canvas without one) carries the timed steps.
  Component& clock = tenseiEffect ? static_cast<Component&>(*tenseiEffect) : static_cast<Component&>(*canvas);
  clock.Invoke([this] { SetLoad(); }, kLoadDelay);
  clock.Invoke([this] { SetClose(); }, kCloseDelay);
}

void TenseiPanel::SetLoad() {
  GetEngine().Scenes().LoadScene(CommonCanvas::MapSceneName(SaveData::Instance().nowMapNumber));
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  // The map's GameMaster restarts the battle panel.
  if (canvas && canvas->mainPanel) canvas->mainPanel->StopAllSequences();
  // A reincarnation from the versus base ends on a field map, where the versus button follows the
  // unlock as at start-up.
  if (Header::s_header && Header::s_header->taisenButton)
    Header::s_header->taisenButton->SetPressable(SaveData::Instance().isTaisenEnableBoolInt != 0);
}

void TenseiPanel::SetClose() {
  if (tenseiEffect) tenseiEffect->Object().SetActive(false);
}

// ---- builder ----

TenseiPanel& BuildTenseiPanel(Engine& engine, DialogPanel& dialogs, GameObject& canvas) {
  LayoutRefs ui = LoadLayoutRefs(engine, "Layout/Collections/TenseiPanel", &dialogs.Object());
  AddLocalizeTexts(ui);
  auto& panel = ui.Root().AddComponent<TenseiPanel>();
  panel.goldAmountText = &ui.Get<UiText>("Rewards/GoldRow/GoldAmountText");
  panel.stoneAmountText = &ui.Get<UiText>("Rewards/StoneRow/StoneAmountText");
  panel.tenseiButton = &ui.Button("TenseiButton", [&panel] { panel.PressTenseiButton(); });
  ui.Button("Close", [&dialogs] { dialogs.CloseDialogPanel(); });

  LayoutRefs fx = LoadLayoutRefs(engine, "Layout/Collections/TenseiEffect", &canvas);
  AddLocalizeTexts(fx);
  auto& effect = fx.Root().AddComponent<TenseiEffect>();
  effect.flash = &fx.Get<UiImage>("");
  effect.rays = &fx.Object("Rays");
  effect.flashSeconds = fx.Number("flashSeconds");
  effect.restAlpha = fx.Number("restAlpha");
  effect.raySpeed = fx.Number("raySpeed");
  effect.pulse = fx.Number("pulse");
  effect.pulseSeconds = fx.Number("pulseSeconds");
  panel.tenseiEffect = &effect;

  dialogs.tenseiPanel = &panel;
  return panel;
}

}  // namespace orv
