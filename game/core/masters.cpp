/*
 * Ties the table columns to the members of the six row types, fills the fields derived from them,
 * and checks loaded tables before play. While a table loads, each cell's column name is looked up
 * in the row type's map, which yields the member to write and, through its type, the parser to
 * use. The derived fields are set by separate calls that must come after loading, and again after
 * a reload, since that replaces the rows. The final check reads only column members, so it does
 * not depend on those calls, and it stops at the first fault by throwing.
 */
#include "game/core/masters.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <limits>
#include <type_traits>

namespace orv {

// Builds the key from the member's own name, so the two cannot drift apart: BossRate in
// EnemyMaster becomes {"BossRate", &EnemyMaster::BossRate}. Renaming a member therefore renames
// the column a table must use.
#define ORV_COLUMN(Row, name) {#name, &Row::name}
// Pastes the language suffix first, so ORV_COLUMN receives a finished name such as MapName_ja and
// turns that into the key.
#define ORV_NAME_COLUMNS(Row, prefix) \
  ORV_COLUMN(Row, prefix##ja), ORV_COLUMN(Row, prefix##en), ORV_COLUMN(Row, prefix##zh), ORV_COLUMN(Row, prefix##ko)

// The map is built on the first call and lives until the program ends, so the returned reference
// stays valid. Its keys view string literals, which last as long. A member left out here makes any
// table naming it fail to load, which is what keeps NameList_Map and NameList_Boss out of reach.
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

// The order ja, en, zh, ko is shared by all the row types' lists; change it in one place and the
// languages no longer line up.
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

// Rebuilds both values from the table's columns, so calling it again discards whatever was stored
// in them since.
void FriendMaster::DamageSetInit() {
  damageSet = DamageSet(DamageRate, DamageAmount);
  goldSet = DamageSet(GoldRate, GoldAmount);
}

// The member's type decides what a cell may hold: RareRate is an int and refuses 1.5, while Amount
// accepts it.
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

// Position in each list equals the digit in the column name, so Drop3 lands in DropList[3]. The
// lists are copies: changing a column member afterwards does not update them. The damage value
// here is built from the health columns.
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

namespace {

// The bonus totals, the record's list sizes and the elements the rules know.
constexpr int kAbilityCount = 50;
// Caps each table except the ability table, and also bounds BossNumber to 0 to 99.
constexpr std::size_t kMaxRows = 100;
// Limits an ally's ZokuseiNumber to 0 to 4.
constexpr int kElements = 5;

// Looks for each mapped column of the row type in the header that was read. Without this, an
// absent column would go unnoticed and leave its member at the default in every row. Names in the
// header but not in the map need no check, since loading already refuses them. All() gives a span
// of const rows, so the const is stripped to reach the row type.
template <class Table>
void RequireColumns(const Table& table, std::initializer_list<std::string_view> unread) {
  using Row = std::remove_const_t<typename std::remove_cvref_t<decltype(table.All())>::element_type>;
  const auto& header = table.Header();
  for (const auto& [name, member] : Row::Columns()) {
    // Names in `unread` may be absent, but a table may still carry them.
    if (std::find(unread.begin(), unread.end(), name) != unread.end()) continue;
    if (std::find(header.begin(), header.end(), name) == header.end())
      throw TableDataError(table.Path(), 1, std::string(name), "the column is missing");
  }
}

template <class Table>
void RequireRows(const Table& table, std::size_t least, std::size_t most = kMaxRows) {
  // Only rows that loaded count; lines skipped as malformed do not.
  const std::size_t n = table.All().size();
  if (n < least)
    throw TableDataError(table.Path(), 0, "", std::to_string(n) + " rows, the game needs at least " + std::to_string(least));
  // Rows 0 to most - 1 fit, so row `most` is the first one too many: with 101 rows and a limit of
  // 100, the error gives the line of row 100.
  if (n > most)
    throw TableDataError(table.Path(), table.LineOf(most), "",
                         std::to_string(n) + " rows, the record keeps at most " + std::to_string(most));
}

// Checks one value of row `i`.
struct RowCheck {
  // A reference into the table, so a check must not outlive it. EachRow makes one per row and
  // drops it after the call.
  const std::string& path;
  int line;
  template <class V>
  static std::string Num(V v) {
    // to_chars writes no terminator, so the string is built from the start of the buffer to the
    // returned end. 32 characters hold any int and the shortest exact form of any float.
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
  }
  // Both ends are allowed. The value and its bounds share one type, which is why callers write
  // 0.0f for floats and cast sizes to int.
  template <class V>
  void Range(std::string_view column, V v, V lo, V hi) const {
    if (v >= lo && v <= hi) return;
    // The type's maximum as upper bound stands for no limit and is left out of the message: a
    // MaxStage of 0 reads "0 is outside at least 1", a RareRate of 4 reads "4 is outside 0 to 3".
    const std::string range = hi == std::numeric_limits<V>::max() ? "at least " + Num(lo) : Num(lo) + " to " + Num(hi);
    throw TableDataError(path, line, std::string(column), Num(v) + " is outside " + range);
  }
  void Positive(std::string_view column, float v) const {
    // Zero is refused here, unlike in a Range starting at 0. Written this way round, the test
    // refuses NaN as well.
    if (v > 0.0f) return;
    throw TableDataError(path, line, std::string(column), Num(v) + " must be above 0");
  }
};

template <class Table, class Fn>
void EachRow(const Table& table, Fn&& fn) {
  const auto rows = table.All();
  // The line comes from LineOf rather than from `i`, because blank and skipped lines shift rows
  // away from their line numbers.
  for (std::size_t i = 0; i < rows.size(); ++i) fn(RowCheck{table.Path(), table.LineOf(i)}, rows[i]);
}

constexpr float kFloatMax = std::numeric_limits<float>::max();

}  // namespace

void CheckTablesForPlay(const EnemyMasterTable& enemy, const FriendMasterTable& friends, const SoubiMasterTable& soubi,
                        const BossMasterTable& boss, const HihouMasterTable& hihou, const AbilityMasterTable& ability) {
  // Columns are checked before values. Otherwise a missing MaxStage would show up as a bad 0 in
  // the first row instead of a missing column.
  RequireColumns(enemy, {"SoubiDrop3"});
  RequireColumns(friends, {"FriendNumber"});
  RequireColumns(soubi, {"SoubiNumber"});
  RequireColumns(boss, {});
  RequireColumns(hihou, {"HihouNumber"});
  RequireColumns(ability, {"AbilityNumber"});

  RequireRows(enemy, 1);
  RequireRows(friends, 1);
  RequireRows(soubi, 1);
  // Bosses and treasures may have no rows at all; their loops below then do nothing.
  RequireRows(boss, 0);
  RequireRows(hihou, 0);
  // At least 50 rows, so that each AbilityNumber allowed below, 0 to 49, has a row. Extra rows are
  // accepted.
  RequireRows(ability, kAbilityCount, std::numeric_limits<std::size_t>::max());

  // The row count was limited to 1 to 100 just above, so the cast cannot overflow and there is at
  // least one valid index.
  const int soubiRows = static_cast<int>(soubi.All().size());
  EachRow(enemy, [&](const RowCheck& c, const EnemyMaster& r) {
    c.Range("MaxStage", r.MaxStage, 1, std::numeric_limits<int>::max());
    // Health must be above 0, while the growth rates and gold in this table may be 0.
    c.Positive("HpAmount", r.HpAmount);
    c.Range("HpUpRate", r.HpUpRate, 0.0f, kFloatMax);
    c.Range("GoldAmount", r.GoldAmount, 0.0f, kFloatMax);
    c.Range("GoldUpRate", r.GoldUpRate, 0.0f, kFloatMax);
    c.Range("BossRate", r.BossRate, 0.0f, kFloatMax);
    c.Range("AbilityNumber", r.AbilityNumber, 0, kAbilityCount - 1);
  });
  EachRow(friends, [&](const RowCheck& c, const FriendMaster& r) {
    c.Range("ZokuseiNumber", r.ZokuseiNumber, 0, kElements - 1);
    c.Positive("DamageAmount", r.DamageAmount);
    c.Range("DamageUpRate", r.DamageUpRate, 0.0f, kFloatMax);
    c.Positive("Speed", r.Speed);
    c.Positive("GoldAmount", r.GoldAmount);  // a free level would make "as many as affordable" endless
    c.Range("GoldUpRate", r.GoldUpRate, 0.0f, kFloatMax);
    c.Range("SkillNumber", r.SkillNumber, 0, kAbilityCount - 1);
    // 0, the value an unset member would have, is refused.
    c.Range("SkillUpCount", r.SkillUpCount, 1, std::numeric_limits<int>::max());
  });
  EachRow(soubi, [&](const RowCheck& c, const SoubiMaster& r) {
    c.Range("RareRate", r.RareRate, 0, 3);
    c.Range("AbilityNumber", r.AbilityNumber, 0, kAbilityCount - 1);
  });
  EachRow(boss, [&](const RowCheck& c, const BossMaster& r) {
    // The bound is the row limit, not the number of boss rows, so a table with a single row may
    // carry number 9.
    c.Range("BossNumber", r.BossNumber, 0, static_cast<int>(kMaxRows) - 1);
    c.Positive("LimitTime", r.LimitTime);
    c.Positive("HpAmount", r.HpAmount);
    c.Range("GoldAmount", r.GoldAmount, 0.0f, kFloatMax);
    // Taken from the columns rather than ZokuseiList, which is filled only once SetBoss has run.
    // The loop index also supplies the digit for the column name in an error.
    const int zokusei[] = {r.Zokusei0, r.Zokusei1, r.Zokusei2, r.Zokusei3, r.Zokusei4, r.Zokusei5};
    for (int e = 0; e < 6; ++e) c.Range("Zokusei" + std::to_string(e), zokusei[e], 0, 1);
    const int drops[] = {r.Drop0, r.Drop1, r.Drop2, r.Drop3, r.Drop4};
    // -1 is accepted besides the real equipment rows: with 12 rows, -1 to 11 pass and 12 throws.
    for (int d = 0; d < 5; ++d) c.Range("Drop" + std::to_string(d), drops[d], -1, soubiRows - 1);
    c.Range("StoneAmount", r.StoneAmount, 0, std::numeric_limits<int>::max());
    c.Range("AbilityNumber", r.AbilityNumber, 0, kAbilityCount - 1);
  });
  EachRow(hihou, [&](const RowCheck& c, const HihouMaster& r) {
    c.Range("AbilityNumber", r.AbilityNumber, 0, kAbilityCount - 1);
  });
}

}  // namespace orv
