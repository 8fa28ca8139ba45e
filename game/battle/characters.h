#pragma once
// The fighters' numbers: the hero's tap damage and step price, every ally's damage, price and skill
// power (kept on its FriendMaster row), the offers of the level-up buttons and the allies' attack
// timers. One per game, on the persistent canvas.
#include <vector>

#include "engine/core/object.h"
#include "game/battle/level_steps.h"
#include "game/battle/master_tables.h"
#include "game/core/save_data.h"

namespace orv {

class Characters : public Component {
 public:
  static constexpr float HERO_DAMAGE_UP_RATE = level_steps::HERO_DAMAGE_UP_RATE;
  static constexpr float HERO_GOLD_UP_RATE = level_steps::HERO_GOLD_UP_RATE;
  static constexpr float BAISU_DAMAGE = level_steps::BAISU_DAMAGE;
  static constexpr float BAISU_GOLD = level_steps::BAISU_GOLD;

  DamageSet heroDamageSet;
  DamageSet heroGoldSet;
  LevelUpContent heroLevelUpContent;
  std::vector<LevelUpContent> friendLevelUpContentList;
  std::vector<float> atkTimerList;

  // The tables the allies' rows live in; the canvas sets them before anything runs.
  MasterTables* tables = nullptr;

  // After a reincarnation: the same three steps the start-up runs.
  void Init();
  void FriendDataInit();
  void HeroInit();

  void CheckHeroLevelUp();
  void CheckFriendLevelUp(int num);
  void HeroLevelUp();
  void FriendLevelUp(int num);

  DamageSet CalcHeroDamage() const;
  DamageSet CalcFriendDamage(int friendNum) const;
  void FriendAttack(int friendNum);

  // Advances every fighting ally's timer by dt and calls attack(i) for each one whose time came.
  template <class F>
  void AdvanceAttackTimers(float dt, F&& attack);

  void Update() override;

  FriendMaster& FriendRow(int num) const { return tables->friendMasterTable.All()[static_cast<std::size_t>(num)]; }
  // The record's entry for ally `num`, made on first write if the list slot was empty.
  static FriendData& FriendRecord(int num);

 private:
  static void RefreshGold();

  level_steps::KeptOffer heroOffer_;
  std::vector<level_steps::KeptOffer> friendOffers_;
};

template <class F>
void Characters::AdvanceAttackTimers(float dt, F&& attack) {
  if (!tables) return;
  const SaveData& record = SaveData::Instance();
  const auto rows = tables->friendMasterTable.All();
  const std::size_t n = rows.size() < atkTimerList.size() ? rows.size() : atkTimerList.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto& entry = i < record.friendDataList.size() ? record.friendDataList[i] : std::nullopt;
    if (!entry || entry->friendLevel == 0 || entry->isEnableBoolInt != 0) continue;
    atkTimerList[i] += dt;
    if (atkTimerList[i] >= rows[i].Speed) {
      attack(static_cast<int>(i));
      atkTimerList[i] = 0;  // time above Speed is dropped
    }
  }
}

}  // namespace orv
