#pragma once
// The versus battle on the persistent canvas: 20 seconds of tapping another player's defending
// boss (plain integer hit points from that player's boss and pieces), the allies joining in, then
// the result, counted in the record, paid in white balls on a win and reported to the server.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/platform/render.h"

namespace orv {

class DamageTextPool;
class EffectPool;
class FriendImage;
class UiImage;
class UiText;

class TaisenResultPanel : public Component {
 public:
  UiText* title = nullptr;
  UiText* nokoriHp = nullptr;
  UiText* totalDamage = nullptr;
  UiText* tapCount = nullptr;
  UiText* ball = nullptr;
};

class TaisenPanel : public Component {
 public:
  using Texts = std::array<const char*, 4>;  // ja, en, zh, ko
  static constexpr Texts s1{"勝利", "WIN", "WIN", "WIN"};
  static constexpr Texts s2{"敗北", "LOSE", "LOSE", "LOSE"};
  static constexpr Texts s3{"残りHP", "The remaining HP", "其余的HP", "남은 HP"};
  static constexpr Texts s4{"合計ダメージ", "Total Damage", "总伤害", "총 데미지"};
  static constexpr Texts s5{"タップ回数", "Tap Count", "龙头次数", "도청 수"};
  static constexpr Texts s6{"回", "", "", ""};
  static constexpr double kIntroSeconds = 2.5;
  static constexpr double kEndSeconds = 1.6;

  GameObject* taisenMoveEffect = nullptr;
  // A versus battle is on screen: the main battle and its allies pause.
  bool isTaisenNow = false;
  TaisenResultPanel* taisenResultPanel = nullptr;
  DamageTextPool* damageTextPool = nullptr;
  DamageTextPool* criticalDamageTextPool = nullptr;
  DamageTextPool* friendDamageTextPool = nullptr;
  DamageTextPool* goldTextPool = nullptr;  // not used by the versus battle
  EffectPool* tapEffectPool = nullptr;     // not used by the versus battle
  UiImage* enemyImage = nullptr;
  GameObject* enemyHpBar = nullptr;
  GameObject* timeBar = nullptr;
  GameObject* timeBG = nullptr;  // not used
  UiText* enemyHpText = nullptr;
  UiText* timeText = nullptr;
  UiText* enemyNameText = nullptr;
  GameObject* friendBG = nullptr;
  std::vector<FriendImage*> friendImageObjectList;
  bool isTapEnable = false;
  float bossTimer = 0, maxBossTime = 0;
  std::array<int, 6> areaBossZokuseiList{};
  Color damageColor{255, 30, 30, 255};
  Color heelColor{30, 30, 255, 255};
  std::vector<float> atkTimerList;
  int bossHp = 0, bossMaxHp = 0;
  int totalDamage = 0, tapCount = 0;
  int getAmount = 0;

  // Tests script the critical roll (a value in [0, 100]) here; otherwise the engine's generator.
  std::function<float()> rollSource;
  // Makes the ally portraits under friendBG the first time a battle needs them.
  std::function<void(TaisenPanel&)> buildFriendImages;

  void Update() override;

  void Init();
  void BattleStart();
  void TapDamage();
  void FriendDamage(int friendNum);
  void DeathCheck();
  void TimeUp();
  void SetEnd();
  void TaisenClose();
  void SetEnemyHpBar(float f, int hp);
  void SetTimeBar(float f, float t);
  void ShowDamageText(Vec2 pos, std::string_view amount, Color c);
  void ShowCriticalDamageText(Vec2 pos, std::string_view amount, Color c);
  void ShowFriendDamageText(Vec2 pos, std::string_view amount, Color c);

 private:
  void Floating(DamageTextPool* pool, Vec2 pos, std::string_view text, Color c, Vec2 offset, float scale);
  float Uniform01();
  std::size_t Lang() const;
  Sequence After(double seconds, void (TaisenPanel::*step)());
  std::string opponentUid_;
  SequenceHandle battleStart_, setEnd_;
};

// Builds "Layout/Online/TaisenPanel" under the canvas's "TaisenPanel" node, puts TaisenPanel on
// that node and makes the boss card's versus start open it.
TaisenPanel& BuildTaisenPanel(Engine& engine, GameObject& node);

}  // namespace orv
