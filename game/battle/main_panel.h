#pragma once
// The tap battle panel on the persistent canvas: the enemy of the current stage, map bosses with
// their clock, area-boss fights, the defeat and its rewards, taps and ally hits, and the floating
// numbers and sparks over the enemy. The rules themselves live in battle_rules.h; this component
// owns the state, the timers and the calls out to the header, the footer and the sound.
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "engine/platform/render.h"
#include "game/battle/run_figures.h"
#include "game/core/big_number.h"

namespace orv {

class Animator;
class Engine;
class DamageTextPool;
class EffectPool;
class EnemyMaster;
class FriendImage;
class ItemGetEffect;
class UiImage;

class MainPanel : public Component {
 public:
  // Taps and ally hits count; false while an enemy dies or comes in.
  static inline bool isTapEnable = false;

  // Damage dealt and gold earned in this run, for the records popup.
  RunFigures figures;
  static inline bool isBossBattle = false;
  static inline bool isAreaBossBattle = false;
  // Kind of the current normal enemy: 0 normal, 1 rare, 2 super rare, 3 ultra rare.
  static inline int isRareEnemyBoolInt = 0;

  // ---- set up with the scene ----
  DamageTextPool* damageTextPool = nullptr;
  DamageTextPool* criticalDamageTextPool = nullptr;
  DamageTextPool* friendDamageTextPool = nullptr;
  DamageTextPool* goldTextPool = nullptr;
  EffectPool* tapEffectPool = nullptr;
  UiImage* enemyImage = nullptr;  // its parent's scale is the enemy's size
  UiImage* mapImage = nullptr;
  Animator* anim = nullptr;        // "isDeath": the enemy is dying or being replaced
  GameObject* deathGold = nullptr; // coin burst from a defeat until taps come back
  GameObject* friendBG = nullptr;  // parent of the ally portraits
  GameObject* skillBar = nullptr;  // parent of the skill buttons (made with the skill rows)
  float skillButtonStep = 42;      // their pitch, from the layout
  GameObject* effectParent = nullptr;  // where "Effect/ItemGetEffect" goes (the panel if unset)

  // ---- state ----
  DamageSet d;
  DamageSet maxD;
  DamageSet addGold;
  DamageSet taihiD, taihiAddGold;
  const EnemyMaster* enemyMaster = nullptr;
  float bossTimer = 0, maxBossTime = 0;
  bool isWaitBossBattle = false;
  std::array<int, 6> areaBossZokuseiList{};
  int areaBossTableNumber = -1;  // boss table row of the running (or last) area-boss fight
  std::vector<Sprite> enemyImageList;
  Sprite rareEnemy1, rareEnemy2, rareEnemy3;
  Vec2 bossSize{1.8f, 1.8f}, areaBossSize{2.1f, 2.1f}, rareSize{1.6f, 1.6f};
  Color damageColor{255, 30, 30, 255};
  Color heelColor{30, 30, 255, 255};
  std::vector<FriendImage*> friendImageObjectList;  // one per ally, by ally number
  int initCount = 0;                                 // how many times a map restarted the panel

  // The pending enemy re-creation (a frame timer, so defeats allocate nothing): `cor` is true
  // while one is due.
  bool cor = false;

  // Later issues plug in here: the victory dialog and the removal of the field boss after an
  // area-boss win (boss table row, seconds used).
  std::function<void(int bossTableNumber, float seconds)> onAreaBossWin;

  // Rolls: a uniform float in [0, 100]. Tests may replace the source.
  std::function<float()> rollSource;
  // Sees every hit that lands on the enemy, by a tap or an ally, healing ones left out (the
  // balance bot measures the damage split with it).
  std::function<void(bool byTap, const DamageSet& amount)> onHit;

  // Set by the builder: makes one portrait per ally under `friendBG` (the tables are loaded by then).
  std::function<void(MainPanel&)> buildFriendImages;

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  // ---- battle flow ----
  void Init();
  void EnemyCreate();
  void SetNowStageEnemy();
  void SetEnemyImageList(int mapNum);
  void SetEnemySprite();
  void CreateBoss();
  void PressBossBattleButton();
  void BossLose();
  void bossDeath();
  void CreateAreaBoss(int areaBossNum);
  void DeathCheck();
  void SetFriendImageParent();
  // Shows ally `num`'s portrait once it is recruited.
  void SetFriendImage(int num);
  void TaisenInit();
  // Cancels the pending re-creation, tap enable and area-boss entrance.
  void StopTimedSteps();

  // ---- taps and ally hits ----
  void TapDamage();
  // The header's enemy HP bar and text, from `d`.
  void RefreshHpBar();
  void FriendDamage(int friendNum);
  void ShowTapEffect(Vec2 pos);
  void ShowDamageText(Vec2 pos, std::string_view amountString, Color c);
  // Tells the backend the sizes the floating numbers show at, so it readies them before the
  // first one (a critical hit's, say) appears. Once the pools are prepared.
  void PrepareFloatingNumbers();
  void ShowCriticalDamageText(Vec2 pos, std::string_view amountString, Color c);
  void ShowFriendDamageText(Vec2 pos, std::string_view amountString, Color c);
  void ShowGoldText(Vec2 pos, std::string_view amountString);

  // The stage index of the current map (the record's entry).
  int StageIndex() const;
  // Whether taps are being re-enabled (the tap-enable timer is running).
  bool TapEnablePending() const { return tapEnable_.pending; }

 private:
  bool clearNoticeShown_ = false;
  struct Timer {
    bool pending = false;
    double deadline = 0;
    std::uint64_t startFrame = 0;
  };
  float Roll();
  float Uniform01();                          // placement jitter, never from rollSource
  int RandomRange(int lo, int hiExclusive);  // uniform integer in [lo, hiExclusive)
  void StartTimer(Timer& t, double seconds);
  void StartRecreation();  // the re-creation sequence, held in `cor`
  void StopRecreation();
  void StartTapEnable();
  void SetEnemyParentScale(Vec2 s);
  void SetStageText(int stageIndex, std::string_view enemyName);
  void ShowFloating(DamageTextPool* pool, Vec2 pos, std::string_view text, const Color* c, Vec2 offset, float scale);

  void Shake(float seconds);
  void PutItemGetEffect(int kind);
  int SelectDropSoubiNumber(int mapNumber);

  Timer recreate_, tapEnable_, areaBoss_;
  Sprite areaBossSprite_, bossSprite_;
  std::vector<Ref<ItemGetEffect>> itemGetEffects_;  // shown ones, reused once they have closed
};

// Builds the battle layout (`Layout/Battle/MainPanel`) under `parent` (the canvas's "MainPanel"
// node), puts `MainPanel` on `parent` and registers the battle's templates.
MainPanel& BuildMainPanel(Engine& engine, GameObject& parent);

}  // namespace orv
