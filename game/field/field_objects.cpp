/*
 * Reacts to the hero touching things on a map. The contact handlers ignore objects without the
 * hero tag, then act: a character turns and runs its own reaction, a floor starts a delayed scene
 * load, a boss passes its number to the battle screens. Floors hand the entry point to the next
 * map through GameMaster::s_StartPointNumber, which that map's GameMaster reads when it starts.
 * Bosses read SaveData: a beaten one removes itself, and the player's own needs Init before
 * contact so that its popup gets current values.
 */
#include "game/field/field_objects.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/world/world.h"
#include "game/battle/hero.h"
#include "game/battle/main_panel.h"
#include "game/core/save_data.h"
#include "game/field/game_master.h"
#include "game/field/touch_point.h"
#include "game/online/backend_master.h"
#include "game/ui/common_canvas.h"
#include "game/ui/dialog_panel.h"
#include "game/ui/header.h"
#include "game/ui/sound_manager.h"
#include "game/ui/tradition_panel.h"

#if __has_include("game/collections/boss_panel.h")
#include "game/collections/boss_panel.h"
#define ORV_HAS_BOSS_PANEL 1
#endif

namespace orv {

namespace {
constexpr double kFloorLoadDelay = 0.5;
constexpr int kFloorSound = 4;

void PlayFloorSound() {
  if (SoundManager::HasInstance()) SoundManager::Instance().PlayLongSE(kFloorSound);
}
}  // namespace

// The halt is not immediate: DefaultNextPoint waits 0.1 s before it makes the hero's position the
// new target.
void StopHero() {
  if (Hero::s_hero && Hero::s_hero->touchPoint) Hero::s_hero->touchPoint->DefaultNextPoint();
}

// ---- characters ----

void NPC::Awake() {
  if (GameObject* image = Object().Find("NPCImage")) sp = image->GetComponent<SpriteRenderer>();
  if (npcImageName.empty()) npcImageName = "0";
  const std::string path = imagePassName + npcImageName;
  Resources& res = GetEngine().GetResources();
  if (res.HasSprite(path)) {
    const auto frames = res.LoadSprites(path);
    charaImageList.assign(frames.begin(), frames.end());
  }
  stateNumber = defaultStateNumber;
  // Standing frame of the facing row until the animation first steps.
  const auto stand = static_cast<std::size_t>(intList[static_cast<std::size_t>(spriteNum)] + stateNumber);
  if (sp && stand < charaImageList.size()) sp->sprite = charaImageList[stand];
}

void NPC::OnCollisionEnter(GameObject& other) {
  if (!other.CompareTag(kHeroTag)) return;
  // The aim runs from the character to the hero, so a hero standing below gives -90 and the down
  // row. The turn comes before HitedHero, so an override already sees the new facing.
  stateNumber = FacingForAim(GetAim(Object().WorldPosition(), other.WorldPosition()));
  HitedHero();
}

// Shows the current step and then advances, so spriteNum 0, 1, 2, 3 gives offsets 1, 0, 1, 2
// within the facing row before it wraps.
void NPC::Changer() {
  const auto i = static_cast<std::size_t>(intList[static_cast<std::size_t>(spriteNum)] + stateNumber);
  if (sp && i < charaImageList.size()) sp->sprite = charaImageList[i];
  spriteNum = spriteNum < 3 ? spriteNum + 1 : 0;
}

void ShopNPC::HitedHero() {
  if (CommonCanvas* canvas = CommonCanvas::s_CommonCanvas; canvas && canvas->dialogPanel) canvas->dialogPanel->OpenShopPanel();
  StopHero();
}

// ---- floors ----

void MoveFloor::OnTriggerEnter(GameObject& other) {
  if (leaving_ || !other.CompareTag(kHeroTag)) return;
  // Set before the wait starts, since a second contact during the delay would otherwise start
  // another load.
  leaving_ = true;
  PlayFloorSound();
  GameMaster::s_StartPointNumber = nextFloorPointNum;
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (canvas && canvas->tranditionPanel) canvas->tranditionPanel->ChangeScene(nextFloorName);
  else StopHero();
  StartSequence(LoadNext());
}

Sequence MoveFloor::LoadNext() {
  co_await WaitSeconds{kFloorLoadDelay};
  GetEngine().Scenes().LoadScene(nextFloorName);
  // The new map's GameMaster restarts the battle panel.
  if (CommonCanvas* canvas = CommonCanvas::s_CommonCanvas; canvas && canvas->mainPanel) canvas->mainPanel->StopAllSequences();
}

void TaisenMoveFloor::OnTriggerEnter(GameObject& other) {
  if (leaving_ || !other.CompareTag(kHeroTag)) return;
  leaving_ = true;
  PlayFloorSound();
  GameMaster::s_StartPointNumber = nextFloorPointNum;
  // The destination is the map that GameMaster::Start last recorded, so this floor leads back to
  // the field map the hero came from.
  const std::string mapName = CommonCanvas::MapSceneName(SaveData::Instance().nowMapNumber);
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (canvas && canvas->tranditionPanel) canvas->tranditionPanel->ChangeScene(mapName);
  else StopHero();
  if (BackendMaster::s_BackEndMaster) BackendMaster::s_BackEndMaster->PostMyData();
  StartSequence(LoadMap(mapName));
}

// The name is taken by value because the sequence outlives the trigger call, whose local string is
// gone after the wait.
Sequence TaisenMoveFloor::LoadMap(std::string mapName) {
  co_await WaitSeconds{kFloorLoadDelay};
  GetEngine().Scenes().LoadScene(mapName);
  if (Header::s_header) Header::s_header->SetNormalScene();
}

// ---- bosses ----

void BossObject::Awake() {
  const CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (!canvas) return;
  const auto rows = canvas->bossMasterTable.All();
  // The table number is a row index, while the win list is indexed by that row's BossNumber; the
  // two can differ, so each gets its own range check.
  if (bossTableNumber < 0 || static_cast<std::size_t>(bossTableNumber) >= rows.size()) return;
  const auto b = static_cast<std::size_t>(rows[static_cast<std::size_t>(bossTableNumber)].BossNumber);
  const auto& wins = SaveData::Instance().bossWinList;
  if (b < wins.size() && wins[b] == 1) Object().Destroy();  // beaten before: gone for good
}

void BossObject::OnDestroy() {
  // Cleared only when it points here, so the removal of one boss does not drop another that the
  // hero has since touched.
  if (nowBattleBossObject == this) nowBattleBossObject = nullptr;
}

void BossObject::OnCollisionEnter(GameObject& other) {
  if (!other.CompareTag(kHeroTag)) return;
  nowBattleBossObject = this;
#ifdef ORV_HAS_BOSS_PANEL
  BossPanel::Open(bossTableNumber);
#else
  if (CommonCanvas* canvas = CommonCanvas::s_CommonCanvas; canvas && canvas->mainPanel) canvas->mainPanel->CreateAreaBoss(bossTableNumber);
#endif
  StopHero();
}

void MyBossObject::Init() {
  const SaveData& record = SaveData::Instance();
  num = record.setBossNumber;
  // Numbers from 100 up mean area bosses: 103 becomes picture "AreaBoss/3" and slot 3 of the area
  // piece list, while 12 stays "Boss/12" and slot 12.
  const bool area = num >= 100;
  const int n = area ? num - 100 : num;
  const std::string path = (area ? "AreaBoss/" : "Boss/") + std::to_string(n);
  Resources& res = GetEngine().GetResources();
  if (bossImage && res.HasSprite(path)) bossImage->sprite = res.LoadSprite(path);
  const auto& list = area ? record.areaBossKakeraList : record.bossKakeraList;
  // A number outside the list or an empty slot counts as zero pieces.
  const bool held = n >= 0 && static_cast<std::size_t>(n) < list.size() && list[static_cast<std::size_t>(n)];
  kakera = held ? list[static_cast<std::size_t>(n)]->kakera : 0;
}

void MyBossObject::OnCollisionEnter(GameObject& other) {
  if (!other.CompareTag(kHeroTag)) return;
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  Engine& engine = GetEngine();
  if (canvas && engine.HasTemplate("Effect/BossStatusPrefab")) {
    GameObject& popup = engine.Instantiate("Effect/BossStatusPrefab", &canvas->Object());
    if (initStatusPopup) initStatusPopup(popup, 0, num, kakera);
  }
  StopHero();
}

// ---- helpers ----

void WalkTicker::Update() {
  elapsed_ += GetEngine().DeltaTime();
  // A zero or negative interval would keep the loop below from ending.
  if (interval <= 0) return;
  // A long frame runs several steps and keeps the rest: 0.4 s at an interval of 0.15 gives two
  // steps and carries about 0.1 s over.
  while (elapsed_ >= interval) {
    elapsed_ -= interval;
    if (changer) changer();
  }
}

void FieldTouchSurface::OnPointerDown(const PointerEvent&) { TouchPoint::PressField(); }
// Only steering ends here; the pending press stays set so that LateUpdate can still take a quick
// tap as a target.
void FieldTouchSurface::OnPointerUp(const PointerEvent&) { TouchPoint::SetHeroMoveEnable(false); }
void FieldTouchSurface::OnPointerCancel() { TouchPoint::CancelFieldPress(); }
// A surface switched off in mid-press must not leave steering on, so this drops the press as a
// cancel does.
void FieldTouchSurface::OnDisable() { TouchPoint::CancelFieldPress(); }

}  // namespace orv
