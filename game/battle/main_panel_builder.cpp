// The battle screen's builder: the layout under the canvas's "MainPanel" node, the pools and their
// templates, the enemy's death/appearance animation and the ally portraits.
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/engine.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_widgets.h"
#include "engine/world/animator.h"
#include "game/battle/battle_effects.h"
#include "game/battle/battle_widgets.h"
#include "game/battle/damage_text_object.h"
#include "game/battle/friend_image.h"
#include "game/battle/main_panel.h"
#include "game/battle/pools.h"
#include "game/ui/common_canvas.h"

namespace orv {
namespace {

// Copies the sprites at `path` into a list the caller owns. A path with no sprite gives an empty
// list and never reaches LoadSprites.
std::vector<Sprite> Frames(Engine& engine, const std::string& path) {
  Resources& res = engine.GetResources();
  if (!res.HasSprite(path)) return {};
  const auto frames = res.LoadSprites(path);
  return {frames.begin(), frames.end()};
}

// A floating number template: its layout's data gives the rise and fade.
void RegisterTextTemplate(Engine& engine, const std::string& name, const std::string& layout) {
  // The factory keeps its own copy of `layout`, because the engine runs it on each Instantiate,
  // long after this function has returned.
  engine.RegisterTemplate(name, [layout](Engine& e, GameObject* parent) -> GameObject& {
    LayoutRefs refs = LoadLayoutRefs(e, layout, parent);
    auto& text = refs.Root().AddComponent<DamageTextObject>();
    text.damageText = &refs.Get<UiText>("");
    text.lifeTime = refs.Number("lifeTime");
    text.fadeTime = refs.Number("fadeTime");
    text.rise = refs.Number("rise");
    return refs.Root();
  });
}

// Has to run before any pool is prepared, since Prepare instantiates these templates by name.
// "Effect/DamageText" stands for the whole group: once it is registered, the rest below is
// skipped, so a template added here belongs after that check.
void RegisterBattleTemplates(Engine& engine) {
  RegisterBattleEffects(engine);
  if (engine.HasTemplate("Effect/DamageText")) return;
  RegisterTextTemplate(engine, "Effect/DamageText", "Layout/Battle/DamageText");
  RegisterTextTemplate(engine, "Effect/CriticalDamageText", "Layout/Battle/CriticalDamageText");
  RegisterTextTemplate(engine, "Effect/FriendDamageText", "Layout/Battle/FriendDamageText");
  RegisterTextTemplate(engine, "Effect/GoldText", "Layout/Battle/GoldText");
  engine.RegisterTemplate("Effect/TapEffect", [](Engine& e, GameObject* parent) -> GameObject& {
    LayoutRefs refs = LoadLayoutRefs(e, "Layout/Battle/TapEffect", parent);
    auto& play = refs.Root().AddComponent<FrameAnimation>();
    play.image = &refs.Get<UiImage>("");
    // Looked up each time a spark is created, not when the template is registered; a reused spark
    // keeps the frames it has.
    play.frames = Frames(e, refs.Data().at("frames").get<std::string>());
    play.fps = refs.Number("fps");
    return refs.Root();
  });
}

// The enemy's states: standing; dying (fades and sinks while "isDeath"); coming in (rises and
// fades in once "isDeath" is cleared), then standing again.
void AddEnemyAnimator(Animator& anim, UiImage& image, float deathTime, float appearTime, float sink) {
  // The state functions below copy this pointer and are kept by the animator, so the image must
  // live as long as the animator may run them.
  UiImage* img = &image;
  auto alpha = [img](float k) {
    // Clamped before the cast, because converting a float outside the byte's range is undefined. A
    // `k` of 0.5 gives 127; anything above 1 gives 255.
    img->color.a = static_cast<std::uint8_t>(255.0f * (k < 0 ? 0 : k > 1 ? 1 : k));
  };
  AnimationState live;
  live.name = "Live";
  // Sets both alpha and position in full, so nothing a fade or a sink left behind carries over
  // into the standing enemy.
  live.apply = [img, alpha](GameObject& obj, float) {
    alpha(1);
    obj.transform.position = {0, 0};
  };
  anim.AddState(std::move(live));
  AnimationState death;
  death.name = "Death";
  // Death neither loops nor names a next state: the enemy stays faded out until "isDeath" is
  // cleared, however long the re-creation takes.
  death.loop = false;
  death.duration = deathTime;
  death.apply = [alpha, deathTime, sink](GameObject& obj, float t) {
    // `deathTime` must be above zero, as it divides here. With 0.5 s, t = 0.25 gives k = 0.5:
    // alpha 127 and half of `sink`. Past the end the clamps hold alpha 0 and the full `sink`.
    const float k = t / deathTime;
    alpha(1 - k);
    obj.transform.position = {0, sink * (k > 1 ? 1 : k)};
  };
  anim.AddState(std::move(death));
  AnimationState appear;
  appear.name = "Appear";
  appear.loop = false;
  appear.duration = appearTime;
  appear.next = "Live";
  appear.apply = [alpha, appearTime, sink](GameObject& obj, float t) {
    const float k = t / appearTime;
    alpha(k);
    // Starts at half of `sink` on the other side of the resting place and ends on it: k = 0 gives
    // -0.5 * sink, k = 0.5 gives -0.25 * sink, k = 1 gives 0. The jump from where Death ended is
    // not seen, because alpha is 0 at the end of Death and at the start of Appear.
    obj.transform.position = {0, -sink * 0.5f * (1 - (k > 1 ? 1 : k))};
  };
  anim.AddState(std::move(appear));
  anim.AddTransition("", "Death", "isDeath", true);
  // Appear is entered from Death alone, so clearing "isDeath" on an enemy that is already standing
  // plays nothing.
  anim.AddTransition("Death", "Appear", "isDeath", false);
}

// The template name and the count must be set before Prepare, which reads both. The count also
// stays on as the floor that trimming keeps; a key missing from the data gives 0, so that pool
// starts empty.
void SetUpPool(DamageTextPool& pool, const PoolPrepareCounts& counts, const char* key, const std::string& prefab) {
  pool.textPrefab = prefab;
  pool.prepareCount = counts[key];
  pool.Prepare();
}

}  // namespace

// The order matters: templates first, then the layout, then the component and its pools, which
// create their objects during this call. MainPanel sits on `parent` itself, while the nodes it
// points to belong to the layout loaded beneath it.
MainPanel& BuildMainPanel(Engine& engine, GameObject& parent) {
  RegisterBattleTemplates(engine);
  LayoutRefs refs = LoadLayoutRefs(engine, "Layout/Battle/MainPanel", &parent);
  refs.Root().SetSiblingIndex(0);  // the canvas's own hint stays on top
  auto& panel = parent.AddComponent<MainPanel>();
  panel.mapImage = &refs.Get<UiImage>("MapImage");
  panel.enemyImage = &refs.Get<UiImage>("EnemyParent/Enemy");
  panel.friendBG = &refs.Object("FriendBG");
  panel.skillBar = &refs.Object("SkillBar");
  panel.skillButtonStep = refs.Number("skillButtonStep");
  panel.deathGold = &refs.Object("DeathGold");
  panel.effectParent = &parent;

  const nlohmann::json& data = refs.Data();
  GameObject& enemy = refs.Object("EnemyParent/Enemy");
  panel.anim = &enemy.AddComponent<Animator>();
  AddEnemyAnimator(*panel.anim, *panel.enemyImage, refs.Number("deathTime"), refs.Number("appearTime"),
                   refs.Number("deathSink"));

  auto& burst = refs.Object("DeathGold").AddComponent<FrameAnimation>();
  burst.image = &refs.Get<UiImage>("DeathGold");
  burst.frames = Frames(engine, data.at("coinBurst").get<std::string>());
  burst.fps = refs.Number("coinBurstFps");
  // Loops because the coins show from a defeat until taps come back, which is not tied to the
  // length of the frames.
  burst.loop = true;

  // The handler holds a reference to the panel, so the panel must outlive the tap area; the area
  // sits in the layout under the panel's own object.
  refs.Object("TapArea").AddComponent<TapArea>().onTap = [&panel] { panel.TapDamage(); };
  const PoolPrepareCounts config = PoolPrepareCounts::Read(engine, "MainPanel");
  // Puts the pool on its layout node, which makes that node the parent of the objects Prepare
  // creates.
  auto pool = [&](const char* path) -> DamageTextPool& { return refs.Object(path).AddComponent<DamageTextPool>(); };
  panel.damageTextPool = &pool("DamageTextPool");
  SetUpPool(*panel.damageTextPool, config, "damageTextPool", "Effect/DamageText");
  panel.criticalDamageTextPool = &pool("CriticalDamageTextPool");
  SetUpPool(*panel.criticalDamageTextPool, config, "criticalDamageTextPool", "Effect/CriticalDamageText");
  panel.friendDamageTextPool = &pool("FriendDamageTextPool");
  SetUpPool(*panel.friendDamageTextPool, config, "friendDamageTextPool", "Effect/FriendDamageText");
  panel.goldTextPool = &pool("GoldTextPool");
  SetUpPool(*panel.goldTextPool, config, "goldTextPool", "Effect/GoldText");
  // Set up by hand rather than through SetUpPool, because an EffectPool keeps its template name in
  // `effectObject`. The order is the same: name, count, Prepare.
  panel.tapEffectPool = &refs.Object("TapEffectPool").AddComponent<EffectPool>();
  panel.tapEffectPool->effectObject = "Effect/TapEffect";
  panel.tapEffectPool->prepareCount = config["tapEffectPool"];
  panel.tapEffectPool->Prepare();
  panel.PrepareFloatingNumbers();

  // One portrait per ally, in columns down the sides of the panel.
  const std::vector<float> columns = data.at("friendColumns").get<std::vector<float>>();
  const int perColumn = data.at("friendPerColumn").get<int>();
  const float top = refs.Number("friendTop");
  const float step = refs.Number("friendStep");
  // Only stored here; the portraits are made when the panel calls it. The layout values are
  // captured as copies because `refs` and its data are gone by then.
  panel.buildFriendImages = [columns, perColumn, top, step](MainPanel& p) {
    const CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
    if (!canvas || !p.friendBG) return;
    const int count = static_cast<int>(canvas->friendMasterTable.All().size());
    Engine& e = p.GetEngine();
    for (int i = 0; i < count; ++i) {
      // Allies fill one column before the next. With perColumn 4, ally 5 gets column 1 and row 1,
      // so y is top + step. With two columns, ally 8 would need column 2, which ends the loop.
      // `perColumn` must not be 0.
      const auto col = static_cast<std::size_t>(i / perColumn);
      if (col >= columns.size()) break;
      LayoutRefs portrait = LoadLayoutRefs(e, "Layout/Battle/FriendImage", p.friendBG);
      GameObject& root = portrait.Root();
      root.SetName("FriendImage" + std::to_string(i));
      root.transform.position = {columns[col], top + step * static_cast<float>(i % perColumn)};
      auto& image = root.AddComponent<FriendImage>();
      image.friendImage = &portrait.Get<UiImage>("Portrait");
      image.rareFrameImage = &portrait.Get<UiImage>("Frame");
      image.zokuseiImage = &portrait.Get<UiImage>("Zokusei");
      image.damageText = &portrait.Get<UiText>("Damage");
      image.damageTextObject = &portrait.Object("Damage");
      // Hidden separately from the portrait, so that showing the portrait of a recruited ally does
      // not bring up an empty damage number with it.
      image.damageTextObject->SetActive(false);
      root.SetActive(false);
    }
  };
  return panel;
}

}  // namespace orv
