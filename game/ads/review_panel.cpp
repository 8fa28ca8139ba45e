/*
 * Decides whether to ask for a store review and runs the popup that asks. ReviewCheck::Start tests
 * the saved flag and the language, creates the popup under the common canvas and calls Init, which
 * sets the flag and shows the card. The flag in the save data is what links one session to the
 * next.
 */
#include "game/ads/review_panel.h"

#include "engine/core/engine.h"
#include "engine/core/tween.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_rect.h"
#include "game/ads/ad_rules.h"
#include "game/core/save_data.h"
#include "game/ui/common_canvas.h"
#include "game/ui/sound_manager.h"

namespace orv {
namespace {

GameObject& BuildReviewPanel(Engine& engine, GameObject* parent) {
  LayoutRefs ui = LoadLayoutRefs(engine, "Layout/Ads/ReviewPanel", parent);
  auto& panel = ui.Root().AddComponent<ReviewPanel>();
  panel.childPanel = &ui.Object("ChildPanel");
  panel.popTime = ui.Number("popTime");
  panel.popDelay = ui.Number("popDelay");
  ui.Button("ChildPanel/ReviewButton", [&panel] { panel.ReviewButton(); });
  ui.Button("ChildPanel/CloseButton", [&panel] { panel.SelfDestroy(); });
  return ui.Root();
}

}  // namespace

void RegisterReviewPanel(Engine& engine) {
  if (!engine.HasTemplate(ReviewPanel::kTemplate)) engine.RegisterTemplate(std::string(ReviewPanel::kTemplate), BuildReviewPanel);
}

void ReviewCheck::Start() {
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  // Both values must be 0 for the prompt to appear; without a canvas there is nowhere to put it,
  // and the flag stays as it was.
  if (!canvas || !ad_rules::ShouldAskForReview(SaveData::Instance().reviewBoolInt, CommonCanvas::LOCALIZE_NUMBER)) return;
  // Repeating the registration does no harm, as it is skipped when the template exists.
  RegisterReviewPanel(GetEngine());
  if (GameObject* made = canvas->AddEffect(ReviewPanel::kTemplate))
    if (auto* panel = made->GetComponent<ReviewPanel>()) panel->Init();
}

void ReviewPanel::Init() {
  if (SoundManager::HasInstance()) SoundManager::Instance().PlaySE(0);
  // ShouldAskForReview accepts only 0, so from here on the check turns the prompt down.
  SaveData::Instance().reviewBoolInt = 1;
  SaveData::Save();
  if (childPanel) {
    childPanel->transform.scale = {0, 0};
    ScaleTo(*childPanel, {1, 1}, popTime, {.delay = popDelay, .onComplete = {}});
  }
  GameObject& self = Object();
  self.transform.scale = {1, 1};
  self.transform.position = {0, 0};
  if (UiRect* rect = GetComponent<UiRect>()) static_cast<UiAnchoring&>(*rect) = UiAnchoring::Stretch({6, 6});
  self.SetActive(true);
}

void ReviewPanel::ReviewButton() {
  const GameSettings* settings = GetEngine().Service<GameSettings>();
  // Without settings the default store URL is used. The conditional makes a temporary string,
  // which lives until openUrl returns.
  GetEngine().GetBackend().services().openUrl(settings ? settings->storeUrl : GameSettings{}.storeUrl);
}

void ReviewPanel::SelfDestroy() { Object().Destroy(); }

}  // namespace orv
