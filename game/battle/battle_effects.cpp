/*
 * Shows short battle popups and registers the templates that build them from layouts. Each
 * template attaches its component and fills in the images, sprites and lifetimes that the
 * component later reads. The item and boss-piece popups begin with a caller's Init, while the
 * banner begins with its own Start. The item popup only hides itself and can be shown again; the
 * other two destroy their object when their time is up.
 */
#include "game/battle/battle_effects.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/core/tween.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_widgets.h"
#include "game/scenes/screen_text.h"
#include "game/ui/comfort_options.h"
#include "game/ui/common_canvas.h"

namespace orv {

// Takes the offset from the parent's centre to the canvas centre and converts it into the parent's
// own units. A parent centred 100 to the left of the canvas centre at scale 2 gives x = 50.
// Without a parent the position is left alone.
void PlaceAtCanvasCentre(GameObject& obj) {
  GameObject* parent = obj.Parent();
  if (!parent) return;
  const UiFrame frame = ComputeUiFrame(*parent);
  const RectF r = frame.Rect();
  const Vec2 parentCentre{r.x + r.w / 2, r.y + r.h / 2};
  const Vec2 canvasCentre{kCanvasWidth / 2, kCanvasHeight / 2};
  // A parent at scale 0, such as one just starting to pop in, would divide by zero, so that axis
  // counts as 1.
  const Vec2 s{frame.scale.x != 0 ? frame.scale.x : 1, frame.scale.y != 0 ? frame.scale.y : 1};
  obj.transform.position = {(canvasCentre.x - parentCentre.x) / s.x, (canvasCentre.y - parentCentre.y) / s.y};
}

void ItemGetEffect::Init(int imageNum) {
  if (itemImage) itemImage->sprite = imageNum != 0 ? soubiSprite : crystalSprite;
  GameObject& self = Object();
  PlaceAtCanvasCentre(self);
  self.SetActive(true);
  self.transform.scale = {0, 0};
  ScaleTo(self, {1, 1}, ComfortOptions::PopInSeconds(0.4));
  // The shake acts on the child image while the pop-in scales the root, so the two tweens do not
  // write the same scale.
  if (itemImage && ComfortOptions::Shakes()) ShakeScale(itemImage->Object(), {0.3f, 0.3f}, 0.4, {.delay = 0.4});
  // A repeated Init must cancel the earlier close. Otherwise a popup shown again after 1.0 s would
  // vanish 0.6 s later instead of getting its full time.
  StopSequence(closing_);
  closing_ = StartSequence(CloseAfter(kLifeTime));
}

Sequence ItemGetEffect::CloseAfter(double seconds) {
  co_await WaitSeconds{seconds};
  Object().SetActive(false);
}

void BossKakeraEffect::Init(int bossNum) {
  const CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (bossImage && canvas) {
    const auto rows = canvas->enemyMasterTable.All();
    // An index outside the table leaves the sprite already on the image in place, and the popup
    // still runs.
    if (bossNum >= 0 && static_cast<std::size_t>(bossNum) < rows.size()) {
      const std::string path = "Boss/" + std::to_string(rows[static_cast<std::size_t>(bossNum)].AreaNumber);
      Resources& res = GetEngine().GetResources();
      if (res.HasSprite(path)) bossImage->sprite = res.LoadSprite(path);
    }
  }
  GameObject& self = Object();
  PlaceAtCanvasCentre(self);
  self.transform.scale = {1, 1};
  self.SetActive(true);
  if (bossImage && ComfortOptions::Shakes()) ShakeScale(bossImage->Object(), {0.2f, 0.2f}, 0.5);
  Invoke([this] { SelfDestroy(); }, lifeTime);
}

void BossKakeraEffect::SelfDestroy() { Object().Destroy(); }

void DangerPanel::Start() {
  GameObject& self = Object();
  self.transform.scale = {1, 0};
  ScaleTo(self, {1, 1}, 0.15, {.ease = Ease::OutBack});
  Invoke([this] { SelfClose(); }, lifeTime);
}

void DangerPanel::SelfClose() {
  // The banner is made for one warning; hiding it is its end, so it also goes.
  Object().SetActive(false);
  Object().Destroy();
}

void RegisterBattleEffects(Engine& engine) {
  // The three templates are registered together, so finding the first one is enough to skip them
  // all.
  if (engine.HasTemplate("Effect/ItemGetEffect")) return;
  engine.RegisterTemplate("Effect/ItemGetEffect", [](Engine& e, GameObject* parent) -> GameObject& {
    LayoutRefs refs = LoadLayoutRefs(e, "Layout/Battle/ItemGetEffect", parent);
    auto& fx = refs.Root().AddComponent<ItemGetEffect>();
    fx.itemImage = &refs.Get<UiImage>("Item");
    Resources& res = e.GetResources();
    const auto& data = refs.Data();
    fx.crystalSprite = res.LoadSprite(data.at("crystalSprite").get<std::string>());
    fx.soubiSprite = res.LoadSprite(data.at("soubiSprite").get<std::string>());
    return refs.Root();
  });
  engine.RegisterTemplate("Effect/BossKakeraEffect", [](Engine& e, GameObject* parent) -> GameObject& {
    LayoutRefs refs = LoadLayoutRefs(e, "Layout/Battle/BossKakeraEffect", parent);
    auto& fx = refs.Root().AddComponent<BossKakeraEffect>();
    fx.bossImage = &refs.Get<UiImage>("Boss");
    fx.lifeTime = refs.Number("lifeTime");
    AddLocalizeTexts(refs);
    return refs.Root();
  });
  engine.RegisterTemplate("Effect/DangerPanel", [](Engine& e, GameObject* parent) -> GameObject& {
    LayoutRefs refs = LoadLayoutRefs(e, "Layout/Battle/DangerPanel", parent);
    auto& banner = refs.Root().AddComponent<DangerPanel>();
    banner.text = &refs.Get<UiText>("Text");
    banner.lifeTime = refs.Number("lifeTime");
    AddLocalizeTexts(refs);
    return refs.Root();
  });
}

}  // namespace orv
