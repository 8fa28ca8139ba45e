#pragma once
// The six balance tables and their row types. Column properties carry the column's name exactly;
// lower-case and list fields are derived after loading.
#include <array>
#include <string>
#include <string_view>

#include "game/core/big_number.h"
#include "game/core/localization.h"
#include "game/core/master_table.h"

namespace orv {

// One row per field map; row 14 is the endless map.
class EnemyMaster : public MasterRow<EnemyMaster> {
 public:
  int AreaNumber = 0;
  int MapImageNumber = 0;
  std::string MapName_ja, MapName_en, MapName_zh, MapName_ko;
  int MaxStage = 0;
  float HpUpRate = 0;
  float HpRate = 0, HpAmount = 0;
  float GoldUpRate = 0;
  float GoldRate = 0, GoldAmount = 0;
  float BossRate = 0;
  float TaisenBossHpRate = 0;
  std::string BossName_ja, BossName_en, BossName_zh, BossName_ko;
  int AbilityNumber = 0;
  float AbilityAmount = 0;
  float SoubiDrop0 = 0, SoubiDrop1 = 0, SoubiDrop2 = 0, SoubiDrop3 = 0;

  LocalizedText NameList_Map;   // derived by SetNames
  LocalizedText NameList_Boss;  // derived by SetNames

  void SetNames();
  static const ColumnMap<EnemyMaster>& Columns();
};

// One row per ally.
class FriendMaster : public MasterRow<FriendMaster> {
 public:
  int FriendNumber = 0;
  int ZokuseiNumber = 0;
  float DamageRate = 0, DamageAmount = 0;
  float DamageUpRate = 0;
  float Speed = 0;
  float GoldRate = 0, GoldAmount = 0;
  float GoldUpRate = 0;
  int SkillNumber = 0;
  float SkillUpRate = 0;
  int SkillUpCount = 0;
  std::string Name_ja, Name_en, Name_zh, Name_ko;

  DamageSet damageSet;   // derived by DamageSetInit, then kept current by the allies' levels
  DamageSet goldSet;     // derived by DamageSetInit, then kept current by the allies' levels
  float skillPower = 0;  // current passive bonus
  LocalizedText NameList;

  void SetNames();
  void DamageSetInit();
  static const ColumnMap<FriendMaster>& Columns();
};

// One row per equipment.
class SoubiMaster : public MasterRow<SoubiMaster> {
 public:
  int SoubiNumber = 0;
  int AbilityNumber = 0;
  int RareRate = 0;
  float Amount = 0, AmountRate = 0;
  std::string Name_ja, Name_en, Name_zh, Name_ko;

  LocalizedText NameList;

  void SetNames();
  static const ColumnMap<SoubiMaster>& Columns();
};

// One row per area boss.
class BossMaster : public MasterRow<BossMaster> {
 public:
  int BossNumber = 0;
  float LimitTime = 0;
  float HpRate = 0, HpAmount = 0;
  float GoldRate = 0, GoldAmount = 0;
  int Zokusei0 = 0, Zokusei1 = 0, Zokusei2 = 0, Zokusei3 = 0, Zokusei4 = 0, Zokusei5 = 0;
  int Drop0 = 0, Drop1 = 0, Drop2 = 0, Drop3 = 0, Drop4 = 0;
  int StoneAmount = 0;
  std::string Name_ja, Name_en, Name_zh, Name_ko;
  int AbilityNumber = 0;
  float AbilityAmount = 0;

  std::array<int, 6> ZokuseiList{};  // derived by SetBoss
  std::array<int, 5> DropList{};     // derived by SetBoss
  DamageSet damageSet;               // derived by SetBoss
  DamageSet goldSet;                 // derived by SetBoss
  LocalizedText NameList;

  void SetBoss();
  void SetNames();
  static const ColumnMap<BossMaster>& Columns();
};

// One row per treasure.
class HihouMaster : public MasterRow<HihouMaster> {
 public:
  int HihouNumber = 0;
  int AbilityNumber = 0;
  float HihouBonus = 0;
  float Amount = 0, AmountRate = 0;
  std::string Name_ja, Name_en, Name_zh, Name_ko;

  LocalizedText NameList;

  void SetNames();
  static const ColumnMap<HihouMaster>& Columns();
};

// One row per bonus total, 0 to 49.
class AbilityMaster : public MasterRow<AbilityMaster> {
 public:
  int AbilityNumber = 0;
  std::string Name_ja, Name_en, Name_zh, Name_ko;
  std::string Tani;
  int TextAmount = 0;

  LocalizedText NameList;

  void SetNames();
  static const ColumnMap<AbilityMaster>& Columns();
};

// The tables. Each loads its own resource path.
#define ORV_MASTER_TABLE(Table, Row, Path)                                       \
  class Table : public MasterTableBase<Row> {                                    \
   public:                                                                       \
    static constexpr std::string_view FilePath = Path;                           \
    using MasterTableBase<Row>::Load;                                            \
    void Load(const TextResources& resources) { Load(resources, FilePath); }     \
  };

ORV_MASTER_TABLE(EnemyMasterTable, EnemyMaster, "Table/tap - enemy_table")
ORV_MASTER_TABLE(FriendMasterTable, FriendMaster, "Table/tap - friend_table")
ORV_MASTER_TABLE(SoubiMasterTable, SoubiMaster, "Table/tap - soubi_table")
ORV_MASTER_TABLE(BossMasterTable, BossMaster, "Table/tap - boss_table")
ORV_MASTER_TABLE(HihouMasterTable, HihouMaster, "Table/tap - hihou_table")
ORV_MASTER_TABLE(AbilityMasterTable, AbilityMaster, "Table/tap - ability_table")

#undef ORV_MASTER_TABLE

// What the game needs of its loaded tables before it can be played: every column it reads
// present, rows where it takes them (and no more than the record's lists hold), and every value
// it divides by, counts with or indexes by in its range. Throws TableDataError naming the table,
// the line and the column of the first fault.
void CheckTablesForPlay(const EnemyMasterTable& enemy, const FriendMasterTable& friends, const SoubiMasterTable& soubi,
                        const BossMasterTable& boss, const HihouMasterTable& hihou, const AbilityMasterTable& ability);

}  // namespace orv
