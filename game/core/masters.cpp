#include "game/core/masters.h"

namespace orv {

#define ORV_COLUMN(Row, name) {#name, &Row::name}
#define ORV_NAME_COLUMNS(Row, prefix) \
  ORV_COLUMN(Row, prefix##ja), ORV_COLUMN(Row, prefix##en), ORV_COLUMN(Row, prefix##zh), ORV_COLUMN(Row, prefix##ko)

const ColumnMap<EnemyMaster>& EnemyMaster::Columns() {
  static const ColumnMap<EnemyMaster> columns = {
      ORV_COLUMN(EnemyMaster, AreaNumber),       ORV_COLUMN(EnemyMaster, MapImageNumber),
      ORV_NAME_COLUMNS(EnemyMaster, MapName_),   ORV_COLUMN(EnemyMaster, MaxStage),
      ORV_COLUMN(EnemyMaster, HpUpRate),         ORV_COLUMN(EnemyMaster, HpRate),
      ORV_COLUMN(EnemyMaster, HpAmount),         ORV_COLUMN(EnemyMaster, GoldUpRate),
      ORV_COLUMN(EnemyMaster, GoldRate),         ORV_COLUMN(EnemyMaster, GoldAmount),
      ORV_COLUMN(EnemyMaster, BossRate),         ORV_COLUMN(EnemyMaster, TaisenBossHpRate),
      ORV_NAME_COLUMNS(EnemyMaster, BossName_),  ORV_COLUMN(EnemyMaster, AbilityNumber),
      ORV_COLUMN(EnemyMaster, AbilityAmount),    ORV_COLUMN(EnemyMaster, SoubiDrop0),
      ORV_COLUMN(EnemyMaster, SoubiDrop1),       ORV_COLUMN(EnemyMaster, SoubiDrop2),
      ORV_COLUMN(EnemyMaster, SoubiDrop3),
  };
  return columns;
}

void EnemyMaster::SetNames() {
  NameList_Map = {MapName_ja, MapName_en, MapName_zh, MapName_ko};
  NameList_Boss = {BossName_ja, BossName_en, BossName_zh, BossName_ko};
}

const ColumnMap<FriendMaster>& FriendMaster::Columns() {
  static const ColumnMap<FriendMaster> columns = {
      ORV_COLUMN(FriendMaster, FriendNumber), ORV_COLUMN(FriendMaster, ZokuseiNumber),
      ORV_COLUMN(FriendMaster, DamageRate),   ORV_COLUMN(FriendMaster, DamageAmount),
      ORV_COLUMN(FriendMaster, DamageUpRate), ORV_COLUMN(FriendMaster, Speed),
      ORV_COLUMN(FriendMaster, GoldRate),     ORV_COLUMN(FriendMaster, GoldAmount),
      ORV_COLUMN(FriendMaster, GoldUpRate),   ORV_COLUMN(FriendMaster, SkillNumber),
      ORV_COLUMN(FriendMaster, SkillUpRate),  ORV_COLUMN(FriendMaster, SkillUpCount),
      ORV_NAME_COLUMNS(FriendMaster, Name_),
  };
  return columns;
}

void FriendMaster::SetNames() { NameList = {Name_ja, Name_en, Name_zh, Name_ko}; }

void FriendMaster::DamageSetInit() {
  damageSet = DamageSet(DamageRate, DamageAmount);
  goldSet = DamageSet(GoldRate, GoldAmount);
}

const ColumnMap<SoubiMaster>& SoubiMaster::Columns() {
  static const ColumnMap<SoubiMaster> columns = {
      ORV_COLUMN(SoubiMaster, SoubiNumber), ORV_COLUMN(SoubiMaster, AbilityNumber),
      ORV_COLUMN(SoubiMaster, RareRate),    ORV_COLUMN(SoubiMaster, Amount),
      ORV_COLUMN(SoubiMaster, AmountRate),  ORV_NAME_COLUMNS(SoubiMaster, Name_),
  };
  return columns;
}

void SoubiMaster::SetNames() { NameList = {Name_ja, Name_en, Name_zh, Name_ko}; }

const ColumnMap<BossMaster>& BossMaster::Columns() {
  static const ColumnMap<BossMaster> columns = {
      ORV_COLUMN(BossMaster, BossNumber),  ORV_COLUMN(BossMaster, LimitTime),
      ORV_COLUMN(BossMaster, HpRate),      ORV_COLUMN(BossMaster, HpAmount),
      ORV_COLUMN(BossMaster, GoldRate),    ORV_COLUMN(BossMaster, GoldAmount),
      ORV_COLUMN(BossMaster, Zokusei0),    ORV_COLUMN(BossMaster, Zokusei1),
      ORV_COLUMN(BossMaster, Zokusei2),    ORV_COLUMN(BossMaster, Zokusei3),
      ORV_COLUMN(BossMaster, Zokusei4),    ORV_COLUMN(BossMaster, Zokusei5),
      ORV_COLUMN(BossMaster, Drop0),       ORV_COLUMN(BossMaster, Drop1),
      ORV_COLUMN(BossMaster, Drop2),       ORV_COLUMN(BossMaster, Drop3),
      ORV_COLUMN(BossMaster, Drop4),       ORV_COLUMN(BossMaster, StoneAmount),
      ORV_NAME_COLUMNS(BossMaster, Name_), ORV_COLUMN(BossMaster, AbilityNumber),
      ORV_COLUMN(BossMaster, AbilityAmount),
  };
  return columns;
}

void BossMaster::SetBoss() {
  ZokuseiList = {Zokusei0, Zokusei1, Zokusei2, Zokusei3, Zokusei4, Zokusei5};
  DropList = {Drop0, Drop1, Drop2, Drop3, Drop4};
  damageSet = DamageSet(HpRate, HpAmount);
  goldSet = DamageSet(GoldRate, GoldAmount);
}

void BossMaster::SetNames() { NameList = {Name_ja, Name_en, Name_zh, Name_ko}; }

const ColumnMap<HihouMaster>& HihouMaster::Columns() {
  static const ColumnMap<HihouMaster> columns = {
      ORV_COLUMN(HihouMaster, HihouNumber), ORV_COLUMN(HihouMaster, AbilityNumber),
      ORV_COLUMN(HihouMaster, HihouBonus),  ORV_COLUMN(HihouMaster, Amount),
      ORV_COLUMN(HihouMaster, AmountRate),  ORV_NAME_COLUMNS(HihouMaster, Name_),
  };
  return columns;
}

void HihouMaster::SetNames() { NameList = {Name_ja, Name_en, Name_zh, Name_ko}; }

const ColumnMap<AbilityMaster>& AbilityMaster::Columns() {
  static const ColumnMap<AbilityMaster> columns = {
      ORV_COLUMN(AbilityMaster, AbilityNumber), ORV_NAME_COLUMNS(AbilityMaster, Name_),
      ORV_COLUMN(AbilityMaster, Tani),          ORV_COLUMN(AbilityMaster, TextAmount),
  };
  return columns;
}

void AbilityMaster::SetNames() { NameList = {Name_ja, Name_en, Name_zh, Name_ko}; }

#undef ORV_NAME_COLUMNS
#undef ORV_COLUMN

}  // namespace orv
