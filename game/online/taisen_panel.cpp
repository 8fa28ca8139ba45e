/*
 * Runs the timed versus battle against another player's boss. BuildTaisenPanel wires the layout
 * and sets BossStatusPrefab::startTaisen to call Init, which sets up the fight from
 * PlayerSet::s_TaisenData and plays a short intro before BattleStart. From then on taps and the
 * allies' timers in Update lower bossHp until DeathCheck finds it used up or the clock reaches
 * TimeUp. Either end leads after a delay to SetEnd, which saves and shows the result, and
 * TaisenClose hides the panel. The flag isTapEnable gates it all: damage and the clock count only
 * while it is true.
 */
#include "game/online/taisen_panel.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/tween.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_widgets.h"
#include "game/battle/ability.h"
#include "game/battle/battle_widgets.h"
#include "game/battle/friend_image.h"
#include "game/battle/pools.h"
#include "game/collections/boss_kakera.h"
#include "game/core/save_data.h"
#include "game/online/backend_master.h"
#include "game/online/taisen_master.h"
#include "game/online/taisen_rules.h"
#include "game/scenes/screen_text.h"
#include "game/ui/comfort_options.h"
#include "game/ui/common_canvas.h"
#include "game/ui/sound_manager.h"

namespace orv {
namespace {

namespace tr = taisen_rules;

constexpr int kCriticalIndex = 8;  // the critical-chance total
// Half-widths of the area in which ally numbers are scattered, so x runs from -250 to 250 and y
// from -150 to 150.
constexpr float kFriendTextX = 250, kFriendTextY = 150;
constexpr float kDamageTextScale = 1.2f;
constexpr Vec2 kHitScale{1.1f, 1.1f};
constexpr double kHitSeconds = 0.07;
constexpr Vec2 kDeathShake{12, 12};
constexpr double kDeathShakeSeconds = 1.8;
constexpr int kBattleBgm = 1, kEndBgm = 2;

void SetShown(GameObject* obj, bool shown) {
  if (obj) obj->SetActive(shown);
}

// Bounds-checked lookup that returns null for an index outside the table. Boss numbers come from
// another player's data, so they may not match a row here. The pointer refers into the table
// itself and must not outlive it.
template <class Row>
const Row* RowAt(std::span<const Row> rows, int i) {
  return i >= 0 && static_cast<std::size_t>(i) < rows.size() ? &rows[static_cast<std::size_t>(i)] : nullptr;
}

Sprite SpriteOrNothing(Engine& engine, const std::string& path) {
  Resources& res = engine.GetResources();
  return res.HasSprite(path) ? res.LoadSprite(path) : Sprite{};
}

// Integer to text in a caller's buffer: the numbers fly every few frames.
std::string_view IntText(int v, char (&buf)[16]) {
  // The longest int, -2147483648, takes 11 characters plus the terminator, so 16 bytes are enough.
  // The returned view points into the caller's buffer and is valid only as long as that buffer.
  const int n = std::snprintf(buf, sizeof buf, "%d", v);
  return {buf, static_cast<std::size_t>(n > 0 ? n : 0)};
}

}  // namespace

std::size_t TaisenPanel::Lang() const {
  const int l = CommonCanvas::LOCALIZE_NUMBER;
  return l >= 0 && l < 4 ? static_cast<std::size_t>(l) : 1;
}

// The remainder runs from 0 to 1000000, so both 0 and 1 can come up; 500000 gives 0.5.
float TaisenPanel::Uniform01() { return static_cast<float>(GetEngine().NextRandom() % 1000001u) / 1000000.0f; }

// Runs one of the panel's steps after a delay; used for the intro and for the pause before the
// result. The returned handle is kept by the callers so that Init can stop a step that is still
// waiting.
Sequence TaisenPanel::After(double seconds, void (TaisenPanel::*step)()) {
  co_await WaitSeconds{seconds};
  (this->*step)();
}

void TaisenPanel::Init() {
  SaveData& record = SaveData::Instance();
  const SeverUserData& o = PlayerSet::s_TaisenData;
  isTaisenNow = true;
  record.isTaisenEndBoolInt = 1;
  SetShown(taisenMoveEffect, true);
  SoundManager::Instance().StopBGM();
  totalDamage = 0;
  tapCount = 0;
  // Kept apart from s_TaisenData, which the next HitBoss overwrites, so the result is posted for
  // the opponent actually fought.
  opponentUid_ = o.uid;

  const CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  Engine& engine = GetEngine();
  const int k = o.int_kakera;
  // Stays in force when the canvas is missing or the number has no row. With k = 10 the first
  // value is 1000 + 310 + 1000 = 2310, and the reward is 1.
  tr::BossStats stats{1000 + (k * 31 + 1000), 1};  // an unknown boss number fights as the weakest map boss
  // Cleared for each battle because only area bosses fill it; leftovers from an earlier area boss
  // would let a map boss be healed by allies.
  areaBossZokuseiList = {};
  Sprite picture;
  if (o.int_boss >= tr::kAreaBossOffset) {
    if (const BossMaster* row = canvas ? RowAt(canvas->bossMasterTable.All(), o.int_boss - tr::kAreaBossOffset) : nullptr) {
      stats = tr::AreaBossStats(*row, k);
      areaBossZokuseiList = row->ZokuseiList;
      picture = SpriteOrNothing(engine, "AreaBoss/" + std::to_string(row->BossNumber));
    }
  } else if (const EnemyMaster* row = canvas ? RowAt(canvas->enemyMasterTable.All(), o.int_boss) : nullptr) {
    stats = tr::MapBossStats(*row, k);
    picture = SpriteOrNothing(engine, "Boss/" + std::to_string(o.int_boss));
  }
  if (enemyImage) enemyImage->sprite = picture;
  getAmount = stats.reward;
  bossHp = bossMaxHp = stats.hp;
  if (enemyNameText) enemyNameText->SetText(o.name);

  const std::size_t allies = canvas ? canvas->friendMasterTable.All().size() : 0;
  // Fresh zero timers, one per row of the ally table, so no charge carries over from the previous
  // battle.
  atkTimerList.assign(allies, 0.0f);
  // Portraits are made at the first battle and reused afterwards, as the container is then no
  // longer empty. The work waits until here because it needs the canvas's ally table.
  if (friendBG && friendBG->Children().empty() && buildFriendImages) buildFriendImages(*this);
  friendImageObjectList.clear();
  if (friendBG)
    for (GameObject* child : friendBG->Children())
      if (auto* image = child->GetComponent<FriendImage>()) friendImageObjectList.push_back(image);

  SetEnemyHpBar(static_cast<float>(bossHp / bossMaxHp), bossHp);
  const std::size_t records = record.friendDataList.size();
  // Bounded by both lists; portraits without a saved record keep the inactive state they were
  // built with.
  for (std::size_t i = 0; i < friendImageObjectList.size() && i < records; ++i)
    friendImageObjectList[i]->Init(static_cast<int>(i));

  bossTimer = maxBossTime = tr::kBattleSeconds;
  SetTimeBar(1, maxBossTime);
  // Holds back taps, allies and the clock during the intro, since Update and the damage methods
  // return early until BattleStart sets it.
  isTapEnable = false;
  if (taisenResultPanel) taisenResultPanel->Object().SetActive(false);
  Object().SetActive(true);
  SoundManager::Instance().PlayBGM(kBattleBgm);
  // A step left waiting from an earlier battle must not fire into this one: an old SetEnd would
  // count a battle and show the result in the middle of the fight.
  StopSequence(setEnd_);
  StopSequence(battleStart_);
  battleStart_ = StartSequence(After(kIntroSeconds, &TaisenPanel::BattleStart));
}

void TaisenPanel::BattleStart() {
  SetShown(taisenMoveEffect, false);
  isTapEnable = true;
}

void TaisenPanel::Update() {
  if (!isTapEnable) return;
  const float dt = static_cast<float>(GetEngine().DeltaTime());
  const CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (canvas) {
    const auto rows = canvas->friendMasterTable.All();
    const auto& friends = SaveData::Instance().friendDataList;
    // The timers, the ally table and the saved friends are parallel lists that may differ in
    // length, so the loop stops at the shortest.
    for (std::size_t i = 0; i < atkTimerList.size() && i < rows.size() && i < friends.size(); ++i) {
      const auto& f = friends[i];
      if (!f || f->friendLevel == 0 || f->isEnableBoolInt != 0) continue;
      atkTimerList[i] += dt;
      // Time beyond Speed is dropped, not carried over. With Speed 1.0 and frames of 0.4 s the
      // ally strikes on the third frame, at 1.2, and starts again from 0.
      if (atkTimerList[i] >= rows[i].Speed) {
        FriendDamage(static_cast<int>(i));
        atkTimerList[i] = 0;
      }
    }
  }
  // Checked again because a FriendDamage call in the loop may have just beaten the boss; without
  // this the same frame could also run TimeUp and record a loss on top of the win.
  if (isTapEnable) {
    bossTimer -= dt;
    if (bossTimer <= 0) {
      isTapEnable = false;
      bossTimer = 0;
      TimeUp();
    }
  }
  SetTimeBar(bossTimer / maxBossTime, bossTimer);
}

void TaisenPanel::TapDamage() {
  if (!isTapEnable) return;
  ++tapCount;
  const SaveData& record = SaveData::Instance();
  int damage = tr::TapDamage(record.getAvatarAmount, record.preStageCount);
  // A roll from 0 to 100, compared with the critical total. If rollSource is set it replaces the
  // random draw, which makes the outcome predictable.
  const float roll = rollSource ? rollSource() : Uniform01() * 100;
  const bool critical = tr::IsCritical(roll, Ability::totalAbilityList[kCriticalIndex]);
  if (critical) damage *= tr::kCriticalMultiplier;
  if (enemyImage) {
    GameObject& boss = enemyImage->Object();
    // Jumps to the larger size and shrinks back to normal, so quick taps each restart the bounce
    // from the same scale instead of adding up.
    boss.transform.scale = kHitScale;
    ScaleTo(boss, {1, 1}, kHitSeconds);
  }
  // Counts the full hit, even past the boss's last HP: a hit of 80 on 50 HP adds 80 to the total.
  totalDamage += damage;
  bossHp -= damage;
  // Comes before the bar is redrawn, so that a killing blow shows 0 HP and not a negative number.
  DeathCheck();
  SetEnemyHpBar(static_cast<float>(bossHp) / static_cast<float>(bossMaxHp), bossHp);
  char buf[16];
  const std::string_view text = IntText(damage, buf);
  SoundManager& sound = SoundManager::Instance();
  if (critical) {
    sound.PlaySE(5);
    ShowCriticalDamageText(criticalDamageTextPool ? criticalDamageTextPool->Object().transform.position : Vec2{}, text,
                           damageColor);
  } else {
    sound.PlaySE(GetEngine().NextRandom() % 2 == 0 ? 3 : 4);
    ShowDamageText(damageTextPool ? damageTextPool->Object().transform.position : Vec2{}, text, damageColor);
  }
}

void TaisenPanel::FriendDamage(int friendNum) {
  // Also stops the remaining allies of the same frame once one of them has beaten the boss, so the
  // reward is not given twice.
  if (!isTapEnable) return;
  const CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (!canvas) return;
  const FriendMaster* row = RowAt(canvas->friendMasterTable.All(), friendNum);
  const auto& friends = SaveData::Instance().friendDataList;
  if (!row || static_cast<std::size_t>(friendNum) >= friends.size() || !friends[static_cast<std::size_t>(friendNum)]) return;
  const int amount = tr::FriendAmount(friends[static_cast<std::size_t>(friendNum)]->kyokaLevel, SaveData::Instance().preStageCount);
  const int e = row->ZokuseiNumber;
  Color c = damageColor;
  // An element flagged 1 in the area boss's list heals it instead of hurting it. The gain is
  // capped at the maximum: 950 of 1000 HP with an amount of 80 ends at 1000. Healing does not
  // count towards totalDamage.
  if (e >= 0 && static_cast<std::size_t>(e) < areaBossZokuseiList.size() && areaBossZokuseiList[static_cast<std::size_t>(e)] == 1) {
    bossHp = std::min(bossMaxHp, bossHp + amount);
    c = heelColor;
  } else {
    SoundManager::Instance().PlayOtherSE(0);
    totalDamage += amount;
    bossHp -= amount;
    DeathCheck();
  }
  SetEnemyHpBar(static_cast<float>(bossHp) / static_cast<float>(bossMaxHp), bossHp);
  if (static_cast<std::size_t>(friendNum) < friendImageObjectList.size())
    friendImageObjectList[static_cast<std::size_t>(friendNum)]->TaisenAttack(amount, c);
  char buf[16];
  ShowFriendDamageText(damageTextPool ? damageTextPool->Object().transform.position : Vec2{}, IntText(amount, buf), c);
}

// Called after each loss of HP and does nothing while some is left. Otherwise it settles the win:
// reward, record, report to the server and the delayed result.
void TaisenPanel::DeathCheck() {
  if (bossHp > 0) return;
  bossHp = 0;
  SoundManager::Instance().PlayLongSE(1);
  if (enemyImage && ComfortOptions::Shakes()) ShakePosition(enemyImage->Object(), kDeathShake, kDeathShakeSeconds);
  // Must be cleared here, as it is what keeps further taps and ally hits from reaching this method
  // again and repeating the reward.
  isTapEnable = false;
  const std::size_t l = Lang();
  if (taisenResultPanel) {
    if (taisenResultPanel->title) taisenResultPanel->title->SetText(s1[l]);
    if (taisenResultPanel->nokoriHp) taisenResultPanel->nokoriHp->SetText("");
    if (taisenResultPanel->ball) taisenResultPanel->ball->SetText("x " + std::to_string(getAmount));
  }
  SaveData& record = SaveData::Instance();
  // Changed in memory only at this point; SetEnd writes it to the save after the delay.
  record.whiteBall += getAmount;
  // In pvpResultList, entry 1 counts wins, entry 2 losses (see TimeUp) and entry 0 finished
  // battles, which SetEnd adds for both outcomes.
  record.pvpResultList[1] += 1;
  if (BackendMaster::s_BackEndMaster) BackendMaster::s_BackEndMaster->PostTaisenAiteResult(opponentUid_, 1);
  setEnd_ = StartSequence(After(kEndSeconds, &TaisenPanel::SetEnd));
}

// The losing counterpart of DeathCheck: it shows the boss's remaining HP, gives no reward and
// reports 0 to the server where a win reports 1.
void TaisenPanel::TimeUp() {
  isTapEnable = false;
  const std::size_t l = Lang();
  if (taisenResultPanel) {
    if (taisenResultPanel->title) taisenResultPanel->title->SetText(s2[l]);
    if (taisenResultPanel->nokoriHp) taisenResultPanel->nokoriHp->SetText(std::string(s3[l]) + " : " + std::to_string(bossHp));
    if (taisenResultPanel->ball) taisenResultPanel->ball->SetText("x 0");
  }
  SaveData::Instance().pvpResultList[2] += 1;
  setEnd_ = StartSequence(After(kEndSeconds, &TaisenPanel::SetEnd));
  if (BackendMaster::s_BackEndMaster) BackendMaster::s_BackEndMaster->PostTaisenAiteResult(opponentUid_, 0);
}

// The common end of both outcomes. The title, remaining HP and reward texts were already filled in
// by DeathCheck or TimeUp; this adds the damage and tap totals, and saves before the result card
// becomes visible.
void TaisenPanel::SetEnd() {
  SaveData& record = SaveData::Instance();
  record.pvpResultList[0] += 1;
  const std::size_t l = Lang();
  if (taisenResultPanel) {
    if (taisenResultPanel->totalDamage)
      taisenResultPanel->totalDamage->SetText(std::string(s4[l]) + " : " + std::to_string(totalDamage));
    if (taisenResultPanel->tapCount)
      taisenResultPanel->tapCount->SetText(std::string(s5[l]) + " : " + std::to_string(tapCount) + s6[l]);
  }
  SaveData::Save();
  if (taisenResultPanel) taisenResultPanel->Object().SetActive(true);
}

void TaisenPanel::TaisenClose() {
  SoundManager& sound = SoundManager::Instance();
  sound.PlayBGM(kEndBgm);
  sound.PlaySE(0);
  isTaisenNow = false;
  if (taisenResultPanel) taisenResultPanel->Object().SetActive(false);
  Object().SetActive(false);
}

void TaisenPanel::SetEnemyHpBar(float f, int hp) {
  // A ratio below zero would flip the bar, so it is held at 0.
  if (enemyHpBar) enemyHpBar->transform.scale = {f <= 0 ? 0 : f, 1};
  if (enemyHpText) {
    char buf[24];
    const int n = std::snprintf(buf, sizeof buf, "%d HP", hp);
    enemyHpText->SetText(std::string_view(buf, static_cast<std::size_t>(n > 0 ? n : 0)));
  }
}

void TaisenPanel::SetTimeBar(float f, float t) {
  if (timeBar) timeBar->transform.scale = {f, 1};
  if (timeText) {
    char buf[24];
    const int n = std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(t));
    timeText->SetText(std::string_view(buf, static_cast<std::size_t>(n > 0 ? n : 0)));
  }
}

// Common path of the three kinds of flying number. An item's position is relative to its pool, so
// the pool's own position is subtracted first: a pos equal to the pool's leaves just the offset.
void TaisenPanel::Floating(DamageTextPool* pool, Vec2 pos, std::string_view text, Color c, Vec2 offset, float scale) {
  if (!pool) return;
  DamageTextObject* item = pool->GetInstance();
  if (!item) return;  // the pool is full: nothing shows
  item->SetText(text);
  item->SetColor(c);
  GameObject& obj = item->Object();
  obj.transform.position = pos - pool->Object().transform.position + offset;
  obj.transform.scale = {scale, scale};
}

void TaisenPanel::ShowDamageText(Vec2 pos, std::string_view amount, Color c) {
  Floating(damageTextPool, pos, amount, c, {}, kDamageTextScale);
}

void TaisenPanel::ShowCriticalDamageText(Vec2 pos, std::string_view amount, Color c) {
  Floating(criticalDamageTextPool, pos, amount, c, {}, 1);
}

void TaisenPanel::ShowFriendDamageText(Vec2 pos, std::string_view amount, Color c) {
  // Maps 0..1 onto the area evenly: 0 gives -250, 0.5 gives 0 and 1 gives 250. This keeps numbers
  // from several allies from piling up on one spot.
  const float x = Uniform01() * 2 * kFriendTextX - kFriendTextX;
  const float y = Uniform01() * 2 * kFriendTextY - kFriendTextY;
  Floating(friendDamageTextPool, pos, amount, c, {x, y}, 1);
}

// ---- builder ----

TaisenPanel& BuildTaisenPanel(Engine& engine, GameObject& node) {
  LayoutRefs ui = LoadLayoutRefs(engine, "Layout/Online/TaisenPanel", &node);
  AddLocalizeTexts(ui);
  auto& panel = node.AddComponent<TaisenPanel>();
  panel.taisenMoveEffect = &ui.Object("MoveEffect");
  panel.enemyImage = &ui.Get<UiImage>("Boss/Image");
  panel.enemyHpBar = &ui.Object("HpBar/Fill");
  panel.timeBar = &ui.Object("TimeBar/Fill");
  panel.timeBG = &ui.Object("TimeBar");
  panel.enemyHpText = &ui.Get<UiText>("HpText");
  panel.timeText = &ui.Get<UiText>("TimeText");
  panel.enemyNameText = &ui.Get<UiText>("NameText");
  panel.friendBG = &ui.Object("FriendBG");
  ui.Object("Boss/TapArea").AddComponent<TapArea>().onTap = [&panel] { panel.TapDamage(); };

  const PoolPrepareCounts config = PoolPrepareCounts::Read(engine, "TaisenPanel");
  auto pool = [&](const char* path, const char* key, const char* prefab) {
    auto& p = ui.Object(path).AddComponent<DamageTextPool>();
    p.textPrefab = prefab;
    p.prepareCount = config[key];
    // The prefab name and count have to be set before this call, which fills the pool from them.
    p.Prepare();
    return &p;
  };
  panel.damageTextPool = pool("DamageTextPool", "damageTextPool", "Effect/DamageText");
  panel.criticalDamageTextPool = pool("CriticalDamageTextPool", "criticalDamageTextPool", "Effect/CriticalDamageText");
  panel.friendDamageTextPool = pool("FriendDamageTextPool", "friendDamageTextPool", "Effect/FriendDamageText");

  auto& result = ui.Object("Result").AddComponent<TaisenResultPanel>();
  result.title = &ui.Get<UiText>("Result/Card/Title");
  result.nokoriHp = &ui.Get<UiText>("Result/Card/NokoriHp");
  result.totalDamage = &ui.Get<UiText>("Result/Card/TotalDamage");
  result.tapCount = &ui.Get<UiText>("Result/Card/TapCount");
  result.ball = &ui.Get<UiText>("Result/Card/Ball");
  ui.Button("Result/Card/CloseButton", [&panel] { panel.TaisenClose(); });
  panel.taisenResultPanel = &result;
  result.Object().SetActive(false);

  const nlohmann::json& grid = ui.Data().at("friendGrid");
  const float left = grid.at("left").get<float>(), top = grid.at("top").get<float>();
  const float step = grid.at("step").get<float>();
  const int perRow = grid.at("perRow").get<int>();
  // The grid numbers are captured by value because this runs at the first battle, long after the
  // builder's locals are gone; the panel comes in as an argument.
  panel.buildFriendImages = [left, top, step, perRow](TaisenPanel& p) {
    const CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
    if (!canvas || !p.friendBG) return;
    const int count = static_cast<int>(canvas->friendMasterTable.All().size());
    for (int i = 0; i < count; ++i) {
      LayoutRefs portrait = LoadLayoutRefs(p.GetEngine(), "Layout/Battle/FriendImage", p.friendBG);
      GameObject& root = portrait.Root();
      root.SetName("FriendImage" + std::to_string(i));
      // Fills the grid row by row. With perRow 5, portrait 7 lands in column 2 of row 1, at left +
      // 2 * step and top + step.
      root.transform.position = {left + step * static_cast<float>(i % perRow), top + step * static_cast<float>(i / perRow)};
      auto& image = root.AddComponent<FriendImage>();
      image.friendImage = &portrait.Get<UiImage>("Portrait");
      image.rareFrameImage = &portrait.Get<UiImage>("Frame");
      image.zokuseiImage = &portrait.Get<UiImage>("Zokusei");
      image.damageText = &portrait.Get<UiText>("Damage");
      image.damageTextObject = &portrait.Object("Damage");
      image.damageTextObject->SetActive(false);
      root.SetActive(false);
    }
  };

  // This static hook can outlive the panel, so it holds a Ref and checks it instead of keeping a
  // plain reference.
  BossStatusPrefab::startTaisen = [ref = panel.SelfRefAs<TaisenPanel>()] {
    if (ref) ref->Init();
  };
  return panel;
}

}  // namespace orv
