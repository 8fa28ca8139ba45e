/*
 * Runs one battle screen: it puts an enemy up, takes tap and ally hits off its hit points, pays
 * out the defeat and brings the next enemy. Init loads the map and calls EnemyCreate; TapDamage
 * and FriendDamage lower the shared d and hand over to DeathCheck, which schedules the next
 * EnemyCreate through a timer that Update fires. The stage index lives in SaveData, while maxD and
 * addGold describe the current opponent and are parked in taihiD and taihiAddGold during boss
 * fights. isTapEnable is the gate between the steps: it closes on a defeat or retreat and reopens
 * a moment after the next enemy stands.
 */
#include "game/battle/main_panel.h"

#include <cstring>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/tween.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_widgets.h"
#include "engine/world/animator.h"
#include "game/ads/ad_manager.h"
#include "game/battle/ability.h"
#include "game/battle/battle_effects.h"
#include "game/battle/battle_rules.h"
#include "game/battle/battle_widgets.h"
#include "game/battle/characters.h"
#include "game/battle/drop_select.h"
#include "game/battle/friend_image.h"
#include "game/battle/pools.h"
#include "game/battle/skill_master.h"
#include "game/collections/soubi_stok.h"
#include "game/core/save_data.h"
#include "game/field/field_objects.h"
#include "game/online/taisen_panel.h"
#include "game/ui/comfort_options.h"
#include "game/ui/common_canvas.h"
#include "game/ui/footer_panel.h"
#include "game/ui/header.h"
#include "game/ui/notice.h"
#include "game/ui/sound_manager.h"

namespace orv {
namespace br = battle_rules;

namespace {

constexpr double kRecreateDelay = 0.05;
constexpr double kTapEnableDelay = 0.05;
constexpr double kAreaBossDelay = 1.2;

CommonCanvas* Canvas() { return CommonCanvas::s_CommonCanvas; }
Header* TheHeader() { return Header::s_header; }
FooterPanel* Footer() { return Canvas() ? Canvas()->footerPanel : nullptr; }

void ShowObject(GameObject* obj, bool shown) {
  if (obj) obj->SetActive(shown);
}

// Takes a snapshot for one hit, so a skill switched off while the hit is being worked out still
// counts for the rest of it. Slots beyond the shorter of the two lists keep their defaults, as
// does the whole result without a skill master.
br::SkillEffects ReadSkills() {
  br::SkillEffects skills;
  const CommonCanvas* canvas = Canvas();
  if (!canvas || !canvas->skillMaster) return skills;
  const auto& list = canvas->skillMaster->skillList;
  for (std::size_t i = 0; i < list.size() && i < skills.isUsing.size(); ++i) {
    // Skill 2 ends with the tap it strikes (its active time drops to 0), even within one frame.
    skills.isUsing[i] = list[i].isUsing && list[i].usingTimer > 0;
    skills.skillPower[i] = list[i].skillPower;
  }
  return skills;
}

// A language number outside the text list, negative ones included since the cast makes them huge,
// gives an empty view. The view borrows from the argument, so the text must outlive it.
std::string_view Localized(const LocalizedText& text) {
  const auto n = static_cast<std::size_t>(CommonCanvas::LOCALIZE_NUMBER);
  return n < text.size() ? std::string_view(text[n]) : std::string_view();
}

}  // namespace

// ---- lifecycle ------------------------------------------------------------------------------------

void MainPanel::Awake() {
  isTapEnable = false;
  isBossBattle = false;
  isAreaBossBattle = false;
  isRareEnemyBoolInt = 0;
  areaBossZokuseiList = {};
  Resources& res = GetEngine().GetResources();
  // A missing picture gives an empty sprite instead of a failed load.
  auto sprite = [&](const char* path) { return res.HasSprite(path) ? res.LoadSprite(path) : Sprite{}; };
  rareEnemy1 = sprite("Enemy/900");
  rareEnemy2 = sprite("Enemy/901");
  rareEnemy3 = sprite("Enemy/902");
  // Runs before the children are collected, so images it adds under friendBG end up in the list.
  if (buildFriendImages) buildFriendImages(*this);
  friendImageObjectList.clear();
  if (friendBG) {
    // Child order becomes the friend number: Init, SetFriendImage and FriendDamage all index this
    // list by it.
    for (GameObject* child : friendBG->Children())
      if (FriendImage* image = child->GetComponent<FriendImage>()) friendImageObjectList.push_back(image);
  }
  ShowObject(deathGold, false);
}

void MainPanel::OnDestroy() {
  isTapEnable = false;
  isBossBattle = false;
  isAreaBossBattle = false;
}

// The tolerant read: a map number outside the list counts as stage 0. StageIndexRef below is for
// writing and throws through at() in the same case.
int MainPanel::StageIndex() const {
  const SaveData& record = SaveData::Instance();
  const auto m = static_cast<std::size_t>(record.nowMapNumber);
  return m < record.stageNumberList.size() ? record.stageNumberList[m] : 0;
}

static int& StageIndexRef() {
  SaveData& record = SaveData::Instance();
  return record.stageNumberList.at(static_cast<std::size_t>(record.nowMapNumber));
}

// A percentage from 0 to 100, both ends possible: a draw of 4294967295 gives exactly 100 and half
// of that gives 50. A rollSource, when set, replaces the engine's random numbers here, but not in
// Uniform01 or RandomRange.
float MainPanel::Roll() {
  if (rollSource) return rollSource();
  return static_cast<float>(static_cast<double>(GetEngine().NextRandom()) / 4294967295.0 * 100.0);
}

float MainPanel::Uniform01() {
  return static_cast<float>(static_cast<double>(GetEngine().NextRandom()) / 4294967295.0);
}

// The upper bound is left out, so RandomRange(3, 5) gives 3 or 4. An empty or reversed range
// returns lo, which also avoids a modulo by zero.
int MainPanel::RandomRange(int lo, int hiExclusive) {
  if (hiExclusive <= lo) return lo;
  return lo + static_cast<int>(GetEngine().NextRandom() % static_cast<std::uint32_t>(hiExclusive - lo));
}

// The panel's timed steps run on deadlines in game time checked each frame (like a sequence's wait:
// at least one frame, then until the time has passed), so a defeat allocates no coroutine frame.
void MainPanel::Update() {
  Engine& engine = GetEngine();
  const double now = engine.GameTime();
  const std::uint64_t frame = engine.FrameCount();

  const CommonCanvas* canvas = Canvas();
  const bool taisen = canvas && canvas->taisenPanel && canvas->taisenPanel->isTaisenNow;
  // The step is told whether hits are open, whether a taisen is running and whether a boss of
  // either kind is up. Its result is stored only when the clock ran.
  const br::BossTimerTick tick = br::BossTimerStep(bossTimer, static_cast<float>(engine.DeltaTime()), isTapEnable,
                                                   taisen, isBossBattle || isAreaBossBattle);
  if (tick.ran) {
    bossTimer = tick.bossTimer;
    if (tick.lost) {
      // Retreat ends the fight through BossLose as well; only the clock running out is a "time up".
      Notice::Show(engine, isAreaBossBattle ? "areaBossTimeUp" : "bossTimeUp");
      // Comes before the time bar is drawn below, so the bar already shows the zero that BossLose
      // puts into bossTimer.
      BossLose();
    }
    // The bar takes a fraction: 15 seconds left of 60 gives 0.25. The check avoids dividing by
    // zero before a first boss has set maxBossTime.
    if (Header* header = TheHeader()) header->SetTimeBar(maxBossTime > 0 ? bossTimer / maxBossTime : 0, bossTimer);
  }

  // The tiny tolerance keeps rounding in the summed game time from costing an extra frame. A timer
  // started during this pass has the current frame as its startFrame, so the tap timer set by
  // EnemyCreate or the area boss entrance waits for a later frame even though it is checked last.
  auto due = [&](const Timer& t) { return t.pending && frame > t.startFrame && now + 1e-9 >= t.deadline; };
  if (due(recreate_)) {
    recreate_.pending = false;
    cor = false;
    EnemyCreate();
  }
  if (due(areaBoss_)) {
    areaBoss_.pending = false;
    // The warning is over. CreateAreaBoss has already set the hit points, reward and clock, so
    // only the sound, size, picture and animation change here before hits open.
    SoundManager::Instance().StopLongSE();
    SetEnemyParentScale(areaBossSize);
    if (enemyImage) enemyImage->sprite = areaBossSprite_;
    if (anim) anim->SetBool("isDeath", false);
    StartTapEnable();
  }
  if (due(tapEnable_)) {
    tapEnable_.pending = false;
    isTapEnable = true;
    // Hides the gold that DeathCheck showed for the previous enemy.
    ShowObject(deathGold, false);
  }
}

// Starting a timer that is still pending replaces its deadline, so the wait begins again and the
// step runs once.
void MainPanel::StartTimer(Timer& t, double seconds) {
  t.pending = true;
  t.deadline = GetEngine().GameTime() + seconds;
  t.startFrame = GetEngine().FrameCount();
}

void MainPanel::StartRecreation() {
  StartTimer(recreate_, kRecreateDelay);
  // cor follows recreate_.pending: set here, cleared by StopRecreation and when Update fires the
  // step. Change the two together.
  cor = true;
}

void MainPanel::StopRecreation() {
  recreate_.pending = false;
  cor = false;
}

// Only cancels the waiting steps. isTapEnable keeps its value, and no enemy arrives until
// something starts a timer or calls EnemyCreate again.
void MainPanel::StopTimedSteps() {
  StopRecreation();
  tapEnable_.pending = false;
  areaBoss_.pending = false;
}

void MainPanel::StartTapEnable() { StartTimer(tapEnable_, kTapEnableDelay); }

// Sizes the parent and not the image, because TapDamage animates the image's own scale to 1.1 and
// back to 1. Scaling the image here would lose the boss or rare size on the first tap.
void MainPanel::SetEnemyParentScale(Vec2 s) {
  if (enemyImage && enemyImage->Object().Parent()) enemyImage->Object().Parent()->transform.scale = s;
}

// Works from the current d and maxD, so call it after both are set. The text sits in a stack
// buffer and the view is valid only during this call.
void MainPanel::RefreshHpBar() {
  Header* header = TheHeader();
  if (!header) return;
  char buf[DamageCalcMaster::kTaniMaxLength];
  const std::size_t n = DamageCalcMaster::CalcTaniTo(d, buf);
  header->SetEnemyHpBar(DamageCalcMaster::CalcGage(maxD, d), std::string_view(buf, n));
}

// ---- battle flow ----------------------------------------------------------------------------------

void MainPanel::Init() {
  ++initCount;
  clearNoticeShown_ = false;
  isBossBattle = false;
  isWaitBossBattle = false;
  // Leaving the map mid area-boss fight ends it: otherwise the next stage enemy would be paid and
  // counted as the area boss.
  if (isAreaBossBattle) {
    isAreaBossBattle = false;
    if (FooterPanel* footer = Footer()) footer->CheckAreaBossBattle(false);
  }
  // A new map stops whatever the last one had pending.
  StopRecreation();
  tapEnable_.pending = false;
  areaBoss_.pending = false;
  if (Header* header = TheHeader()) {
    ShowObject(header->timeBG, false);
    ShowObject(header->bossLoseButton, false);
    ShowObject(header->bossBattleButton, false);
  }
  d = DamageSet(0, 0);

  CommonCanvas* canvas = Canvas();
  if (!canvas) return;
  const auto maps = canvas->enemyMasterTable.All();
  const auto map = static_cast<std::size_t>(SaveData::Instance().nowMapNumber);
  if (map >= maps.size()) return;
  // The pointer is kept after this call, so the row it points at has to stay in place while the
  // panel uses it.
  enemyMaster = &maps[map];
  Resources& res = GetEngine().GetResources();
  const std::string background = "Map/" + std::to_string(enemyMaster->MapImageNumber);
  if (mapImage && res.HasSprite(background)) mapImage->sprite = res.LoadSprite(background);
  if (Header* header = TheHeader()) header->SetMapNameText(std::string(Localized(enemyMaster->NameList_Map)));

  // Sets maxD and addGold afresh from the saved stage, which overwrites values left by a boss
  // fight that Init has just ended. The order matters: EnemyCreate copies maxD into d and picks
  // from the pictures that SetEnemyImageList loads.
  SetNowStageEnemy();
  SetEnemyImageList(static_cast<int>(map));
  EnemyCreate();

  for (std::size_t i = 0; i < friendImageObjectList.size(); ++i)
    if (friendImageObjectList[i]) friendImageObjectList[i]->Init(static_cast<int>(i));
  SetFriendImageParent();
}

void MainPanel::SetNowStageEnemy() {
  if (!enemyMaster) return;
  const br::StageValues v = br::SetNowStageEnemy(*enemyMaster, StageIndexRef());
  maxD = v.maxD;
  addGold = v.addGold;
}

// Map 3 reads "Enemy/3" and "Boss/3". If either is missing, the list or sprite is left empty, so
// the previous map's pictures can't linger.
void MainPanel::SetEnemyImageList(int mapNum) {
  Resources& res = GetEngine().GetResources();
  const std::string enemies = "Enemy/" + std::to_string(mapNum);
  enemyImageList.clear();
  if (res.HasSprite(enemies)) {
    const auto frames = res.LoadSprites(enemies);
    enemyImageList.assign(frames.begin(), frames.end());
  }
  const std::string boss = "Boss/" + std::to_string(mapNum);
  bossSprite_ = res.HasSprite(boss) ? res.LoadSprite(boss) : Sprite{};
}

// The wording depends on isWaitBossBattle and on whether the map is endless, so that flag must be
// up to date before the call. enemyName is filled in for map bosses and empty for ordinary stages.
void MainPanel::SetStageText(int stageIndex, std::string_view enemyName) {
  Header* header = TheHeader();
  if (!header || !enemyMaster) return;
  char buf[br::kStageTextMaxLength];
  const std::size_t n = br::StageTextTo(stageIndex, enemyMaster->MaxStage,
                                        br::IsEndlessMap(SaveData::Instance().nowMapNumber), isWaitBossBattle, buf);
  header->SetStage(std::string_view(buf, n), enemyName);
}

void MainPanel::EnemyCreate() {
  if (!enemyMaster) return;
  const int s = StageIndex();
  // The stage index, the map's last stage and the waiting flag choose what appears. All four cases
  // go on to full hit points and open taps, so the player can keep fighting while waiting for a
  // boss or after clearing the map.
  switch (br::EnemyCreatePlan(s, enemyMaster->MaxStage, isWaitBossBattle)) {
    case br::EnemyCreateKind::Clear:
      SetEnemySprite();
      SetStageText(s, {});
      // Once a map visit: the stages are done, so say where the game goes on.
      if (!clearNoticeShown_) Notice::Show(GetEngine(), "mapClear");
      clearNoticeShown_ = true;
      break;
    case br::EnemyCreateKind::WaitBoss:
      SetStageText(s, {});
      SetEnemySprite();
      if (Header* header = TheHeader()) {
        ShowObject(header->bossLoseButton, false);
        ShowObject(header->bossBattleButton, true);
      }
      break;
    case br::EnemyCreateKind::Boss:
      SetStageText(s, Localized(enemyMaster->NameList_Boss));
      CreateBoss();
      break;
    case br::EnemyCreateKind::Normal:
      SetStageText(s, {});
      SetEnemySprite();
      break;
  }
  // Has to follow the switch, because CreateBoss replaces maxD. Copying it earlier would give the
  // boss the hit points of a stage enemy.
  d = maxD;
  if (Header* header = TheHeader()) {
    char buf[DamageCalcMaster::kTaniMaxLength];
    header->SetEnemyHpBar(1.0f, std::string_view(buf, DamageCalcMaster::CalcTaniTo(d, buf)));
  }
  if (anim) anim->SetBool("isDeath", false);
  StartTapEnable();
}

void MainPanel::SetEnemySprite() {
  const int kind = br::EnemySpriteKind(Roll(), Ability::totalAbilityList);
  // Despite its name this holds the sprite kind, not a yes or no. DeathCheck reads it to decide
  // what sort of defeat to pay, so the picture and the reward come from the same roll.
  isRareEnemyBoolInt = kind;
  Sprite sprite;
  if (kind == br::kNormalEnemy) {
    SetEnemyParentScale({1, 1});
    if (!enemyImageList.empty())
      sprite = enemyImageList[static_cast<std::size_t>(RandomRange(0, static_cast<int>(enemyImageList.size())))];
  } else {
    SetEnemyParentScale(rareSize);
    sprite = kind == br::kRareEnemy ? rareEnemy1 : kind == br::kSuperRareEnemy ? rareEnemy2 : rareEnemy3;
  }
  if (enemyImage) enemyImage->sprite = sprite;
}

void MainPanel::CreateBoss() {
  // Parked first, because the boss's values are worked out from the stage's and then overwrite
  // them. If maxD is 500 here, taihiD holds 500 through the fight and bossDeath makes maxD 500
  // again after a win or a loss.
  taihiD = maxD;
  taihiAddGold = addGold;
  SetEnemyParentScale(bossSize);
  if (enemyImage) enemyImage->sprite = bossSprite_;
  const br::StageValues v = br::CreateBossValues({maxD, addGold}, *enemyMaster, Ability::totalAbilityList);
  maxD = v.maxD;
  addGold = v.addGold;
  bossTimer = maxBossTime = br::kMaxBossTime;
  if (Header* header = TheHeader()) {
    ShowObject(header->bossLoseButton, true);
    ShowObject(header->bossBattleButton, false);
    header->SetTimeBar(1, br::kMaxBossTime);
    ShowObject(header->timeBG, true);
  }
  isBossBattle = true;
}

// Starts the boss challenge indirectly: it clears the waiting flag, moves the saved stage index
// and lets the recreation timer call EnemyCreate, which plans from both. Hits stay closed until
// the new enemy is up.
void MainPanel::PressBossBattleButton() {
  SoundManager::Instance().PlaySE(0);
  StopRecreation();
  isTapEnable = false;
  isWaitBossBattle = false;
  if (anim) anim->SetBool("isDeath", true);
  if (Header* header = TheHeader()) {
    ShowObject(header->bossLoseButton, false);
    ShowObject(header->bossBattleButton, false);
  }
  if (enemyMaster) {
    int& s = StageIndexRef();
    s = br::BossBattleButtonStageIndex(s, enemyMaster->MaxStage);
  }
  StartRecreation();
}

void MainPanel::BossLose() {
  bossTimer = 0;
  isBossBattle = false;
  // Losing to an area boss leaves the stage index and the waiting flag alone, so the stage goes on
  // where it was. Losing to a map boss moves the index by the rule and sets the flag, which makes
  // EnemyCreate offer the boss button again.
  if (isAreaBossBattle) {
    SoundManager::Instance().PlayBGM(0);
    if (FooterPanel* footer = Footer()) footer->CheckAreaBossBattle(false);
    isAreaBossBattle = false;
    SaveData::Instance().koukokuAmount += 1;
    AdManager::ShowInter(GetEngine());
  } else {
    int& s = StageIndexRef();
    s = br::BossLoseStageIndex(s);
    isWaitBossBattle = true;
  }
  // Must come before the recreation fires, since EnemyCreate fills d from the maxD restored here.
  bossDeath();
  isTapEnable = false;
  if (anim) anim->SetBool("isDeath", true);
  StartRecreation();
}

// Shared by wins and losses of both boss kinds: hides the boss controls and brings back the parked
// stage values. It needs an earlier CreateBoss or CreateAreaBoss to have parked them.
void MainPanel::bossDeath() {
  if (Header* header = TheHeader()) {
    ShowObject(header->timeBG, false);
    ShowObject(header->bossLoseButton, false);
    ShowObject(header->bossBattleButton, false);
  }
  maxD = taihiD;
  addGold = taihiAddGold;
}

void MainPanel::CreateAreaBoss(int areaBossNum) {
  CommonCanvas* canvas = Canvas();
  if (!canvas) return;
  const auto bosses = canvas->bossMasterTable.All();
  // An unknown boss number returns before anything has changed, so the current fight simply goes
  // on.
  if (areaBossNum < 0 || static_cast<std::size_t>(areaBossNum) >= bosses.size()) return;
  const BossMaster& boss = bosses[static_cast<std::size_t>(areaBossNum)];
  canvas->AddEffect("Effect/DangerPanel");
  SoundManager::Instance().PlayLongSE(3);
  isAreaBossBattle = true;
  isTapEnable = false;
  if (anim) anim->SetBool("isDeath", true);
  StopRecreation();
  // Taps come back when the boss stands up, not with a stage enemy's pending entrance (the clock
  // would otherwise run behind the warning).
  tapEnable_.pending = false;
  // This is the row in the table, not the boss's own BossNumber. DeathCheck looks the row up again
  // to get the BossNumber that indexes bossWinList.
  areaBossTableNumber = areaBossNum;
  taihiD = maxD;
  taihiAddGold = addGold;
  const br::AreaBossValues v = br::CreateAreaBossValues(boss, Ability::totalAbilityList);
  maxD = v.values.maxD;
  addGold = v.values.addGold;
  // The hit points are the boss's from now on, though its picture appears 1.2 seconds later. No
  // hit reaches them in between because isTapEnable is false.
  d = maxD;
  bossTimer = maxBossTime = v.maxBossTime;
  // Decides with IsHeal which hits heal this boss instead of hurting it.
  areaBossZokuseiList = boss.ZokuseiList;
  if (Header* header = TheHeader()) {
    ShowObject(header->bossLoseButton, false);
    ShowObject(header->bossBattleButton, false);
    header->SetTimeBar(1, bossTimer);
    ShowObject(header->timeBG, true);
    header->SetStage(br::kAreaBossStageText[CommonCanvas::Language()], Localized(boss.NameList));
  }
  RefreshHpBar();
  Resources& res = GetEngine().GetResources();
  const std::string picture = "AreaBoss/" + std::to_string(boss.BossNumber);
  // Loaded now but kept aside; Update shows it when the warning ends.
  areaBossSprite_ = res.HasSprite(picture) ? res.LoadSprite(picture) : Sprite{};
  StartTimer(areaBoss_, kAreaBossDelay);
}

// Called after each damaging hit and returns at once while the enemy lives. On a defeat it pays,
// counts and advances the stage in one go, then schedules the next enemy.
void MainPanel::DeathCheck() {
  if (!br::IsDead(d)) return;
  SaveData& record = SaveData::Instance();
  const auto& t = Ability::totalAbilityList;
  SoundManager& sound = SoundManager::Instance();
  // Closing hits first is what makes a defeat pay once: TapDamage and FriendDamage both stop at
  // this flag before reaching DeathCheck, until the next enemy is ready.
  isTapEnable = false;
  if (anim) anim->SetBool("isDeath", true);
  ShowObject(deathGold, true);
  // Copied now because bossDeath puts the stage's addGold back before the map boss's reward is
  // worked out, which would then pay as a stage enemy.
  const DamageSet g = addGold;
  DamageSet reward;
  // Read before the branches below clear the battle flags and the rare kind it depends on.
  const br::DefeatKind kind = br::DeathKind(isAreaBossBattle, isBossBattle, isRareEnemyBoolInt);

  if (kind == br::DefeatKind::AreaBoss) {
    sound.PlayBGM(0);
    sound.PlayLongSE(1);
    Shake(1.0f);
    reward = br::DefeatReward(g, kind, t);
    // The beaten boss leaves the field for good.
    if (BossObject* field = BossObject::nowBattleBossObject) {
      // Cleared before Destroy, so the shared pointer doesn't refer to an object that is going
      // away.
      BossObject::nowBattleBossObject = nullptr;
      field->Object().Destroy();
    }
    bossDeath();
    // Marked and counted before the victory dialog saves its stones, so one save holds both.
    br::CountGekiha(record, kind);
    if (const CommonCanvas* canvas = Canvas()) {
      const auto bosses = canvas->bossMasterTable.All();
      if (areaBossTableNumber >= 0 && static_cast<std::size_t>(areaBossTableNumber) < bosses.size()) {
        const auto n = static_cast<std::size_t>(bosses[static_cast<std::size_t>(areaBossTableNumber)].BossNumber);
        if (n < record.bossWinList.size()) record.bossWinList[n] = 1;
      }
    }
    // Passes the time the fight took: a 60 second limit with 12.5 left gives 47.5. It has to run
    // before bossTimer is set to 0 below.
    if (onAreaBossWin) onAreaBossWin(areaBossTableNumber, maxBossTime - bossTimer);
    if (FooterPanel* footer = Footer()) footer->CheckAreaBossBattle(false);
    isAreaBossBattle = false;
  } else {
    if (br::SoubiDrops(kind, Roll(), t)) {
      sound.PlayLongSE(0);
      const int soubi = SelectDropSoubiNumber(record.nowMapNumber);
      PutItemGetEffect(1);
      if (soubi >= 0 && TheHeader() && TheHeader()->soubiStok) TheHeader()->soubiStok->GetSoubiStok(soubi);
    }
    if (kind == br::DefeatKind::MapBoss) {
      sound.PlayLongSE(1);
      Shake(0.8f);
      isBossBattle = false;
      bossDeath();
      br::CountGekiha(record, kind);
      reward = br::DefeatReward(g, kind, t);
      const auto m = static_cast<std::size_t>(record.nowMapNumber);
      auto& entry = record.bossKakeraList.at(m);
      // The entry is empty until this map's boss is first beaten, so it is created here before
      // kakera is read.
      if (!entry) entry.emplace();
      // The chance depends on the pieces already held, so the count goes up only after the roll.
      const float chance = br::BossKakeraChance(record.nowMapNumber, entry->kakera, t);
      if (br::BossKakeraDrops(Roll(), chance)) {
        sound.PlayLongSE(0);
        if (CommonCanvas* canvas = Canvas()) {
          if (GameObject* fx = canvas->AddEffect("Effect/BossKakeraEffect"))
            if (auto* piece = fx->GetComponent<BossKakeraEffect>()) piece->Init(record.nowMapNumber);
        }
        entry->kakera += 1;
      }
    } else {
      br::CountGekiha(record, kind);
      reward = br::DefeatReward(g, kind, t);
      isRareEnemyBoolInt = 0;
    }
  }

  if (enemyMaster) {
    // Works on the stage's own values, since bossDeath has already restored them after a boss. It
    // can change the stage index, the waiting flag and both values; the reward is fixed by now and
    // isn't affected.
    br::StageValues v{maxD, addGold};
    br::AdvanceStage(*enemyMaster, StageIndexRef(), isWaitBossBattle, v);
    maxD = v.maxD;
    addGold = v.addGold;
  }

  record.goldSet = DamageCalcMaster::CalcPlus(record.goldSet, reward);
  figures.AddGold(GetEngine().GameTime(), reward);
  // A map boss's save comes once its defeat is fully counted: piece, stage and gold.
  if (kind == br::DefeatKind::MapBoss) SaveData::Save();
  if (goldTextPool) {
    // One byte more than the number needs, for the plus sign in front. For "35", n is 2 and the
    // view covers the three characters of "+35".
    char buf[DamageCalcMaster::kTaniMaxLength + 1];
    buf[0] = '+';
    const std::size_t n = DamageCalcMaster::CalcTaniTo(reward, buf + 1);
    ShowGoldText(goldTextPool->Object().transform.position, std::string_view(buf, n + 1));
  }

  bossTimer = 0;
  StartRecreation();
  if (Header* header = TheHeader()) header->SetGold();
  if (FooterPanel* footer = Footer()) footer->Koushin();
}

// Returns -1 when there is no canvas; DeathCheck adds to the stock only for numbers of 0 or more.
int MainPanel::SelectDropSoubiNumber(int mapNumber) {
  const CommonCanvas* canvas = Canvas();
  if (!canvas) return -1;
  return DropSelect::SelectDropSoubiNumber(*canvas, canvas->soubiRareRankList, mapNumber, Roll(),
                                           GetEngine().NextRandom());
}

void MainPanel::SetFriendImageParent() {
  ShowObject(friendBG, SaveData::Instance().friendImageBoolInt == 1);
}

void MainPanel::SetFriendImage(int num) {
  if (num >= 0 && static_cast<std::size_t>(num) < friendImageObjectList.size() && friendImageObjectList[num])
    friendImageObjectList[static_cast<std::size_t>(num)]->Init(num);
}

void MainPanel::TaisenInit() {
  if (Header* header = TheHeader()) header->SetTaisenScene();
}

void MainPanel::Shake(float seconds) {
  // Does nothing when the player has turned shaking off, so callers needn't check the option.
  if (ComfortOptions::Shakes()) ShakePosition(Object(), {12, 12}, seconds);
}

void MainPanel::PutItemGetEffect(int kind) {
  GameObject* parent = effectParent ? effectParent : &Object();
  // Drops effects that are gone or on their way out, so the loop below can use each reference
  // without testing it.
  std::erase_if(itemGetEffects_, [](const Ref<ItemGetEffect>& r) { return !r || r->Object().IsDestroying(); });
  for (const Ref<ItemGetEffect>& r : itemGetEffects_) {
    GameObject& fx = r->Object();
    // An effect is free once it is inactive. The parent is compared too, because effectParent may
    // have changed since the effect was made.
    if (fx.ActiveSelf() || fx.Parent() != parent) continue;
    fx.SetAsLastSibling();  // on top, where a new one would go
    r->Init(kind);
    return;
  }
  GameObject& fx = GetEngine().Instantiate("Effect/ItemGetEffect", parent);
  if (auto* effect = fx.GetComponent<ItemGetEffect>()) {
    itemGetEffects_.push_back(effect->SelfRefAs<ItemGetEffect>());
    effect->Init(kind);
  }
}

// ---- taps and ally hits ---------------------------------------------------------------------------

void MainPanel::TapDamage() {
  SaveData& record = SaveData::Instance();
  const auto& t = Ability::totalAbilityList;
  SoundManager& sound = SoundManager::Instance();
  const br::SkillEffects skills = ReadSkills();

  if (tapEffectPool) ShowTapEffect(tapEffectPool->Object().transform.position);

  // A fresh crystal goal is drawn with each tap and handed to CountTap, which decides whether this
  // tap finds crystals. This and the skill 1 gold come before the isTapEnable check, so taps
  // between enemies still earn them.
  if (br::CountTap(record.tapCount, record.totalTapCount, record.crystalGetCount,
                   RandomRange(br::kCrystalGetCountMin, br::kCrystalGetCountEnd))) {
    sound.PlayLongSE(0);
    PutItemGetEffect(0);
    record.crystal += br::kCrystalFindAmount;
    if (FooterPanel* footer = Footer()) footer->SetCrystalText();
  }

  if (skills.Active(1)) {
    const DamageSet gain = br::TapGold(addGold, skills.Power(1));
    record.goldSet = DamageCalcMaster::CalcPlus(record.goldSet, gain);
    figures.AddGold(GetEngine().GameTime(), gain);
    if (goldTextPool) {
      char buf[DamageCalcMaster::kTaniMaxLength + 1];
      buf[0] = '+';
      const std::size_t n = DamageCalcMaster::CalcTaniTo(gain, buf + 1);
      ShowGoldText(goldTextPool->Object().transform.position, std::string_view(buf, n + 1));
    }
    if (Header* header = TheHeader()) header->SetGold();
  }

  // From here on the tap needs an enemy. Without one it only plays a sound, and skill 2 isn't used
  // up.
  if (!isTapEnable) {
    sound.PlaySE(2);
    return;
  }

  if (enemyImage) {
    GameObject& enemy = enemyImage->Object();
    enemy.transform.scale = {1.1f, 1.1f};
    ScaleTo(enemy, {1, 1}, 0.07);
  }

  const CommonCanvas* canvas = Canvas();
  const DamageSet hero = canvas && canvas->characters ? canvas->characters->CalcHeroDamage() : DamageSet(0, 0);
  const br::TapHit hit = br::CalcTapDamage(hero, skills, Roll(), t);
  if (hit.skill2Struck && canvas && canvas->skillMaster) {
    ShowObject(canvas->skillMaster->skill2Effect, true);
    // Ends skill 2 for later hits, including allies in the same frame. The snapshot in skills
    // still has it on, so the heal check below judges this tap with the skill that struck.
    canvas->skillMaster->skillList.at(2).usingTimer = 0;
    sound.PlayLongSE(2);
  }

  char buf[DamageCalcMaster::kTaniMaxLength];
  const std::string_view amount(buf, DamageCalcMaster::CalcTaniTo(hit.amount, buf));
  const Vec2 at = damageTextPool ? damageTextPool->Object().transform.position : Vec2{};
  const bool heal = br::IsHeal(br::kHeroZokusei, isAreaBossBattle, areaBossZokuseiList, skills);
  // A healing tap raises d and leaves early: it isn't reported to onHit, isn't added to the damage
  // figures and can't cause a defeat.
  if (heal) {
    d = br::HitEnemy(d, maxD, hit.amount, true);
    RefreshHpBar();
    if (hit.critical) ShowCriticalDamageText(at, amount, heelColor);
    else ShowDamageText(at, amount, heelColor);
    return;
  }
  d = br::HitEnemy(d, maxD, hit.amount, false);
  if (onHit) onHit(true, hit.amount);
  figures.AddDamage(GetEngine().GameTime(), hit.amount);
  RefreshHpBar();
  // May already pay out the defeat and close hits. The number below still shows, as its text and
  // position were taken before the hit.
  DeathCheck();
  if (hit.critical) {
    sound.PlaySE(5);
    ShowCriticalDamageText(at, amount, damageColor);
  } else {
    // Picks sound 3 or 4; 5 is kept for critical hits.
    sound.PlaySE(RandomRange(3, 5));
    ShowDamageText(at, amount, damageColor);
  }
}

void MainPanel::FriendDamage(int friendNum) {
  // Allies obey the same gate as taps, so they don't strike between enemies or during an area boss
  // warning.
  if (!isTapEnable) return;
  const CommonCanvas* canvas = Canvas();
  if (!canvas || !canvas->characters) return;
  const auto rows = canvas->friendMasterTable.All();
  if (friendNum < 0 || static_cast<std::size_t>(friendNum) >= rows.size()) return;
  const br::SkillEffects skills = ReadSkills();
  const DamageSet amount = br::CalcFriendHit(canvas->characters->CalcFriendDamage(friendNum), skills);
  // Each ally brings the ZokuseiNumber of its own row, where the hero uses a fixed one. One ally
  // can therefore heal an area boss while another hurts it.
  const bool heal = br::IsHeal(rows[static_cast<std::size_t>(friendNum)].ZokuseiNumber, isAreaBossBattle,
                               areaBossZokuseiList, skills);
  Color c = heelColor;
  if (heal) {
    d = br::HitEnemy(d, maxD, amount, true);
    RefreshHpBar();
  } else {
    SoundManager::Instance().PlayOtherSE(0);
    d = br::HitEnemy(d, maxD, amount, false);
    if (onHit) onHit(false, amount);
    figures.AddDamage(GetEngine().GameTime(), amount);
    RefreshHpBar();
    DeathCheck();
    c = damageColor;
  }
  // The table can have more rows than there are images, so an ally without one still deals its
  // damage and shows its number.
  if (static_cast<std::size_t>(friendNum) < friendImageObjectList.size() && friendImageObjectList[friendNum])
    friendImageObjectList[static_cast<std::size_t>(friendNum)]->Attack(amount, c);
  char buf[DamageCalcMaster::kTaniMaxLength];
  const Vec2 at = damageTextPool ? damageTextPool->Object().transform.position : Vec2{};
  ShowFriendDamageText(at, std::string_view(buf, DamageCalcMaster::CalcTaniTo(amount, buf)), c);
}

void MainPanel::ShowFloating(DamageTextPool* pool, Vec2 pos, std::string_view text, const Color* c, Vec2 offset,
                             float scale) {
  if (!pool) return;
  DamageTextObject* item = pool->GetInstance();
  if (!item) return;  // the pool is full: nothing shows
  item->SetText(text);
  // A null colour leaves the item's own, as gold text does.
  if (c) item->SetColor(*c);
  // Items live under their pool, so the pool's own position is their origin.
  GameObject& obj = item->Object();
  // With pos at (0, 200), the pool at (0, 150) and offset (5, 10), the item is placed at (5, 60).
  // The scale is set each time because pool items are reused.
  obj.transform.position = pos - pool->Object().transform.position + offset;
  obj.transform.scale = {scale, scale};
}

void MainPanel::PrepareFloatingNumbers() {
  TextMeasurer& text = GetEngine().GetBackend().textMeasurer();
  // At the scales ShowFloating is given below.
  const std::pair<DamageTextPool*, float> pools[] = {
      {damageTextPool, 1.0f}, {criticalDamageTextPool, 1.0f}, {friendDamageTextPool, br::kFriendTextScale}, {goldTextPool, 1.0f}};
  for (const auto& [pool, scale] : pools) {
    if (!pool) continue;
    // The first item with a label stands for its whole pool, hence the break. Keep the scales
    // above equal to those the Show functions pass, or text is prepared at a size that isn't
    // drawn.
    for (const Ref<DamageTextObject>& item : pool->pooledObjectList) {
      const UiText* label = item ? item->damageText : nullptr;
      if (!label) continue;
      text.prepareText(label->FontSize() * scale, label->Outline().a != 0, DamageCalcMaster::TaniSample());
      break;
    }
  }
}

void MainPanel::ShowTapEffect(Vec2 pos) {
  if (!tapEffectPool) return;
  GameObject* spark = tapEffectPool->GetInstance();
  if (!spark) return;
  // Spreads x evenly on both sides of the tap point and y on one side only. A random 0.25 gives x
  // at minus half of kTapEffectOffsetX.
  const float x = Uniform01() * 2 * br::kTapEffectOffsetX - br::kTapEffectOffsetX;
  const float y = Uniform01() * br::kTapEffectOffsetY;
  spark->transform.position = pos - tapEffectPool->Object().transform.position + Vec2{x, y};
  spark->transform.scale = {1, 1};
}

void MainPanel::ShowDamageText(Vec2 pos, std::string_view amountString, Color c) {
  ShowFloating(damageTextPool, pos, amountString, &c, {}, 1);
}

void MainPanel::ShowCriticalDamageText(Vec2 pos, std::string_view amountString, Color c) {
  ShowFloating(criticalDamageTextPool, pos, amountString, &c, {}, 1);
}

void MainPanel::ShowFriendDamageText(Vec2 pos, std::string_view amountString, Color c) {
  // Scatters ally numbers in the same way, so hits landing close together don't cover each other
  // completely.
  const float x = Uniform01() * 2 * br::kFriendTextOffsetX - br::kFriendTextOffsetX;
  const float y = Uniform01() * br::kFriendTextOffsetY;
  ShowFloating(friendDamageTextPool, pos, amountString, &c, {x, y}, br::kFriendTextScale);
}

void MainPanel::ShowGoldText(Vec2 pos, std::string_view amountString) {
  ShowFloating(goldTextPool, pos, amountString, nullptr, {}, 1);
}

}  // namespace orv
