/*
 * Shows an area boss in a dialog, starts the fight from there and pays out the victory in a second
 * dialog. BossPanelInit remembers the row in the static bossTableNumber, and PressStartButton
 * hands that on, so the boss shown is the boss fought. BossWinPanelInit changes the save record
 * while it fills its widgets, then saves and opens the dialog last. Both read their rows from the
 * canvas's tables and do nothing without a canvas or a valid row.
 */
#include "game/collections/boss_panel.h"

#include <cstdio>

#include "engine/core/engine.h"
#include "engine/ui/ui_widgets.h"
#include "game/battle/ability.h"
#include "game/battle/battle_rules.h"
#include "game/battle/main_panel.h"
#include "game/collections/boss_rules.h"
#include "game/core/save_data.h"
#include "game/ui/common_canvas.h"
#include "game/ui/notice.h"
#include "game/ui/footer_panel.h"
#include "game/ui/sound_manager.h"

namespace orv {
namespace {

constexpr Color kWhite{255, 255, 255, 255};
constexpr Color kDark{80, 80, 80, 255};


// A path without a sprite gives an empty Sprite, which clears the image it is assigned to.
Sprite LoadOrNothing(Engine& engine, const std::string& path) {
  Resources& res = engine.GetResources();
  return res.HasSprite(path) ? res.LoadSprite(path) : Sprite{};
}

// A negative number, such as the -1 for no drop, gives null just like one past the end, so "no
// item" needs no case of its own.
template <class V>
const typename V::value_type* At(const V& list, int i) {
  return i >= 0 && static_cast<std::size_t>(i) < list.size() ? &list[static_cast<std::size_t>(i)] : nullptr;
}

void Show(GameObject* obj, bool b) {
  if (obj) obj->SetActive(b);
}

}  // namespace

// ---- area-boss panel ------------------------------------------------------------------------------

bool BossPanel::Open(int bossTableNum) {
  const CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  BossPanel* panel = s_bossPanel.get();
  if (!panel || !canvas) return false;
  // BossPanelInit drops a bad row silently and returns nothing, so the row is tested here to give
  // the caller its false.
  if (!At(canvas->bossMasterTable.All(), bossTableNum)) return false;
  panel->BossPanelInit(bossTableNum);
  return true;
}

void BossPanel::BossPanelInit(int bossTableNum) {
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (!canvas) return;
  const auto bosses = canvas->bossMasterTable.All();
  const BossMaster* row = At(bosses, bossTableNum);
  if (!row) return;
  // Set only after the row check, so a bad number leaves the earlier row in place for
  // PressStartButton.
  bossTableNumber = bossTableNum;
  const SaveData& record = SaveData::Instance();
  const auto& t = Ability::totalAbilityList;
  const std::size_t lang = CommonCanvas::Language();

  if (bossImage) bossImage->sprite = LoadOrNothing(GetEngine(), "AreaBoss/" + std::to_string(row->BossNumber));
  if (bossNameText) bossNameText->SetText(row->NameList[lang]);

  const auto maps = canvas->enemyMasterTable.All();
  const EnemyMaster* map = At(maps, record.nowMapNumber);
  if (statusText) statusText->SetText(boss_rules::BossPanelStatusText(map ? std::string_view(map->NameList_Map[lang]) : "", *row, t));

  for (std::size_t i = 0; i < zokuseiImageList.size(); ++i)
    if (zokuseiImageList[i]) zokuseiImageList[i]->color = row->ZokuseiList[i] != 0 ? kWhite : kDark;

  const auto soubis = canvas->soubiMasterTable.All();
  // Each slot ends in one of three ways: no such equipment shows `kuran` and hides the image,
  // owned equipment shows its picture, and the rest show `hatena`.
  for (std::size_t i = 0; i < dropRareFrameList.size(); ++i) {
    UiImage* frame = dropRareFrameList[i];
    UiImage* image = dropImageList[i];
    const int drop = row->DropList[i];
    const SoubiMaster* soubi = At(soubis, drop);
    if (!soubi) {
      if (frame) frame->sprite = kuran;
      if (image) image->Object().SetActive(false);
      continue;
    }
    if (frame) {
      const Sprite* f = At(canvas->rareFrameImageList, soubi->RareRate);
      frame->sprite = f ? *f : Sprite{};
    }
    if (image) {
      // soubiDataList needs a slot for the drop, since at() throws past the end. A record at level
      // 0 counts as not owned.
      const auto& data = record.soubiDataList.at(static_cast<std::size_t>(drop));
      const Sprite* picture = At(canvas->soubiImageList, drop);
      image->sprite = data && data->level != 0 && picture ? *picture : hatena;
      // Needed because the panel is reused: an earlier boss may have hidden this image for an
      // empty slot.
      image->Object().SetActive(true);
    }
  }

  // nowMapNumber must be a valid index here even if it has no map row. With a MaxStage of 10 the
  // start is off at stage 9 and on at 10; without a map row it stays off.
  const int stage = record.stageNumberList.at(static_cast<std::size_t>(record.nowMapNumber));
  const bool startable = map && boss_rules::AreaBossStartable(stage, map->MaxStage);
  if (startButton) {
    startButton->SetPressable(startable);
    // The start stays off until the map is cleared: say so at once and again on a press.
    const std::string mapName = map ? map->NameList_Map[lang] : std::string();
    // The handler keeps its own copy of the name because presses come after this call has
    // returned. It is replaced at each filling, so it names the current map.
    startButton->onBlockedClick = [this, mapName] { Notice::Show(GetEngine(), "areaBossNeedsClear", mapName); };
    if (!startable) startButton->onBlockedClick();
  }
  if (buttonText) buttonText->SetText(startable ? buttonOn[lang] : buttonOff[lang]);

  DialogParent::Init();
  if (canvas->dialogPanel) canvas->dialogPanel->ShowWithLock(kLockSeconds);
}

void BossPanel::PressStartButton() {
  SoundManager& sound = SoundManager::Instance();
  sound.PlaySE(0);
  sound.PlayBGM(1);
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (!canvas) return;
  // The canvas's parts are optional, and each is skipped when null.
  if (canvas->mainPanel) canvas->mainPanel->CreateAreaBoss(bossTableNumber);
  if (canvas->footerPanel) canvas->footerPanel->CheckAreaBossBattle(true);
  if (canvas->dialogPanel) canvas->dialogPanel->CloseDialogPanel();
}

// ---- victory dialog -------------------------------------------------------------------------------

float BossWinPanel::Roll() {
  if (rollSource) return rollSource();
  // Divides by the largest 32-bit value, so that value gives exactly 100 and 0 gives 0. The
  // division is done in double because a float cannot hold all 32 bits.
  return static_cast<float>(static_cast<double>(GetEngine().NextRandom()) / 4294967295.0 * 100.0);
}

// Each call pays again, so it must run once per victory. Without a canvas or a row it returns
// before anything is paid.
void BossWinPanel::BossWinPanelInit(int bossNum, float t) {
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (!canvas) return;
  const auto bosses = canvas->bossMasterTable.All();
  const BossMaster* row = At(bosses, bossNum);
  if (!row) return;
  SaveData& record = SaveData::Instance();
  const std::size_t lang = CommonCanvas::Language();

  const Sprite picture = LoadOrNothing(GetEngine(), "AreaBoss/" + std::to_string(row->BossNumber));
  if (bossImage) bossImage->sprite = picture;
  if (bossNameText) bossNameText->SetText(row->NameList[lang]);
  Show(win0, lang == 0);
  Show(win1, lang != 0);
  char buf[32];
  const int n = std::snprintf(buf, sizeof buf, "%.2fs", static_cast<double>(t));
  if (gekihaTimeText) gekihaTimeText->SetText(std::string_view(buf, static_cast<std::size_t>(n)));

  record.preStageStone += row->StoneAmount;

  // Equipment: 90 % of victories pick one of the five drops, rarer ones further down the list.
  lastSoubiNumber = -1;
  const float r1 = Roll();
  // The second roll is drawn only if the first is at most 90. A rollSource that plays back fixed
  // values must therefore supply the first roll, perhaps the second, then perhaps the piece roll.
  const float r2 = r1 <= 90.0f ? Roll() : 100.0f;
  const int entry = battle_rules::AreaBossDropEntry(r1, r2);
  const int soubi = entry >= 0 ? row->DropList[static_cast<std::size_t>(entry)] : -1;
  const auto soubis = canvas->soubiMasterTable.All();
  if (const SoubiMaster* s = At(soubis, soubi)) {
    const Sprite* p = At(canvas->soubiImageList, soubi);
    if (soubiImage) soubiImage->sprite = p ? *p : Sprite{};
    const Sprite* f = At(canvas->rareFrameImageList, s->RareRate);
    if (soubiRareFrame) soubiRareFrame->sprite = f ? *f : Sprite{};
    if (getSoubiNameText) getSoubiNameText->SetText(s->NameList[lang]);
    Show(getBG0, true);
    auto& data = record.soubiDataList.at(static_cast<std::size_t>(soubi));
    // An empty slot gets a record first, because raising the level needs one to exist.
    if (!data) data.emplace();
    data->level += 1;
    lastSoubiNumber = soubi;
  } else {
    Show(getBG0, false);
  }

  // Reset like lastSoubiNumber, so a victory without a piece does not report the previous one's.
  lastKakera = false;
  // The flag is tested first, so no roll is used up while the piece drop is closed.
  if (record.isAreaBossKakeraEnabled != 0 &&
      battle_rules::AreaBossKakeraDrops(record.isAreaBossKakeraEnabled, Roll(), Ability::totalAbilityList)) {
    if (kakeraImage) kakeraImage->sprite = picture;
    Show(getBG1, true);
    // Counted under the boss-table row, the same index by which the area entries of the pieces
    // menu look up their record.
    auto& k = record.areaBossKakeraList.at(static_cast<std::size_t>(bossNum));
    if (!k) k.emplace();
    k->kakera += 1;
    lastKakera = true;
  } else {
    Show(getBG1, false);
  }

  // One save after all payouts covers stones, equipment and piece, and it is done before the
  // dialog opens.
  SaveData::Save();
  DialogParent::Init();
  if (canvas->dialogPanel) canvas->dialogPanel->ShowWithLock(kLockSeconds);
}

}  // namespace orv
