#pragma once
// The six balance tables, loaded once at start-up and held for the whole run (the persistent
// canvas carries them; rules take them by reference so they can be tested on small tables).
#include "game/core/masters.h"

namespace orv {

struct MasterTables {
  EnemyMasterTable enemyMasterTable;
  FriendMasterTable friendMasterTable;
  SoubiMasterTable soubiMasterTable;
  BossMasterTable bossMasterTable;
  HihouMasterTable hihouMasterTable;
  AbilityMasterTable abilityMasterTable;
};

}  // namespace orv
