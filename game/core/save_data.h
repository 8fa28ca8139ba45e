#pragma once
// The player record: everything the game remembers between runs, stored as one JSON document under
// "SaveData". Every system reads and changes the fields directly and calls Save() at its save
// points; between them changes live only in memory.
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/big_number.h"
#include "game/core/savable_singleton.h"

namespace orv {

// A local calendar date and time to the second, with no time zone, as the record keeps it.
struct LocalDateTime {
  int year = 1, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;

  static LocalDateTime Now();  // the device's local time
  // Seconds on the local time line, for differences ("24 hours after the first start").
  std::chrono::local_seconds ToLocalSeconds() const;
  static LocalDateTime FromLocalSeconds(std::chrono::local_seconds t);

  // "MM/dd/yyyy HH:mm:ss", 24-hour clock.
  std::string ToString() const;
  void AppendTo(std::string& out) const;  // the same text, appended
  // The form above exactly, with a real date; nullopt otherwise.
  static std::optional<LocalDateTime> Parse(std::string_view text);

  friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
  friend auto operator<=>(const LocalDateTime&, const LocalDateTime&) = default;
};

// Element records. The lists hold them as optionals: an empty entry is an absent record until the
// first-run set-up fills every list.

struct FriendData {
  int friendLevel = 0;      // 0 = not recruited
  int isEnableBoolInt = 0;  // 0 = fights, otherwise rests
  int kyokaLevel = 0;
  template <class Self, class V>
  static void ForEachField(Self& s, V&& v) {
    v("friendLevel", s.friendLevel);
    v("isEnableBoolInt", s.isEnableBoolInt);
    v("kyokaLevel", s.kyokaLevel);
  }
  friend bool operator==(const FriendData&, const FriendData&) = default;
};

struct SkillData {
  int skillLevel = 0;
  int usedTime = 0;  // server second until which the skill waits
  template <class Self, class V>
  static void ForEachField(Self& s, V&& v) {
    v("skillLevel", s.skillLevel);
    v("usedTime", s.usedTime);
  }
  friend bool operator==(const SkillData&, const SkillData&) = default;
};

struct SoubiData {
  int showBoolInt = 0;  // 0 never shown, 1 shown as new, 2 seen
  int level = 0;        // copies owned
  template <class Self, class V>
  static void ForEachField(Self& s, V&& v) {
    v("showBoolInt", s.showBoolInt);
    v("level", s.level);
  }
  friend bool operator==(const SoubiData&, const SoubiData&) = default;
};

struct HihouData {
  int showBoolInt = 0;
  int level = 0;  // 0 = not owned
  template <class Self, class V>
  static void ForEachField(Self& s, V&& v) {
    v("showBoolInt", s.showBoolInt);
    v("level", s.level);
  }
  friend bool operator==(const HihouData&, const HihouData&) = default;
};

struct KakeraData {
  int showBoolInt = 0;
  int kakera = 0;  // pieces held
  template <class Self, class V>
  static void ForEachField(Self& s, V&& v) {
    v("showBoolInt", s.showBoolInt);
    v("kakera", s.kakera);
  }
  friend bool operator==(const KakeraData&, const KakeraData&) = default;
};

// The price and gain of one level purchase; a working record, never stored.
struct LevelUpContent {
  int levelCount = 0;
  DamageSet totalNeedGold;
  DamageSet nowNeedGold;
  DamageSet totalAddDamage;
  DamageSet nowAddDamage;
  bool isEnableLevelUp = false;
};

template <class T, std::size_t N>
using RecordList = std::array<std::optional<T>, N>;

class SaveData : public SavableSingleton<SaveData> {
 public:
  static constexpr std::string_view kSaveKey = "SaveData";

  // Declaration order is the member order of the stored document.
  int firstGameSceneBoolInt = 0;
  int bgmVolume = 5;
  int seVolume = 5;
  int friendImageBoolInt = 1;
  int levelUpTani = 1;
  std::array<int, 10> tutorialBoolIntList{};
  int reviewBoolInt = 0;
  int koukokuAmount = 0;
  int beforeDougaKoukokuCount = -4;
  int dougaGetBoolInt = 0;
  int crystal = 0;
  int stone = 0;
  int whiteBall = 0;
  int preStageStone = 0;
  std::string userId;
  int oldPlayTime = 0;
  int taisenPlayTime = 0;
  int setBossNumber = 0;
  int isTaisenEndBoolInt = 0;
  int totalKakin = 0;
  int isLimitedKakinBoolInt = 0;
  LocalDateTime firstLoginTime;
  int isAreaBossKakeraEnabled = 0;
  int isTaisenEnableBoolInt = 0;
  int totalPlayTime = 0;
  int zakoGekihaCount = 0;
  int rareGekihaCount = 0;
  int superRareGekihaCount = 0;
  int ultraRareGekihaCount = 0;
  int bossGekihaCount = 0;
  int areaBossGekihaCount = 0;
  std::array<int, 3> pvpResultList{};  // battles, wins, losses
  int totalDragonStone = 0;
  int preStageCount = 0;
  std::string heroName = "HERO";
  int heroAvatarNumber = 0;
  int getAvatarAmount = 1;
  std::array<int, 50> heroAvatarGetBoolIntList{};
  std::array<int, 50> dropAvatorItemList{};
  std::array<int, 100> dropSoubiList{};
  RecordList<SoubiData, 100> soubiDataList{};
  std::array<int, 5> soubiSlotList{-1, -10, -10, -10, -10};  // -1 open, -10 locked
  RecordList<HihouData, 100> hihouDataList{};
  RecordList<KakeraData, 100> bossKakeraList{};
  RecordList<KakeraData, 100> areaBossKakeraList{};
  int tapCount = 0;
  int totalTapCount = 0;
  int crystalGetCount = 200;
  int mugenStageMax = 0;
  // A new player starts with 100 gold (rate 0, damage 100), as every run after a reincarnation
  // does: our choice, so that the first purchases mean something.
  DamageSet goldSet{0, 100};
  int heroLevel = 1;
  RecordList<FriendData, 100> friendDataList{};
  RecordList<SkillData, 10> skillDataList{};
  int nowMapNumber = 0;
  std::array<int, 100> stageNumberList{};
  std::array<int, 100> bossWinList{};
  std::vector<int> soubiStokList;

  // The stored document.
  std::string ToJson() const;
  // The same document into `out` (replacing what it held), keeping its room: no allocation once
  // `out` has held a record.
  void WriteJson(std::string& out) const;
  // Reads a stored document into this default record. A text that is not a JSON object, or a
  // member whose value has the wrong type for its field, makes the whole document unreadable
  // (false, with the reason): only Save writes it, so either means damage, and half a record is
  // worse than the last good copy. Unknown members are skipped; missing ones keep their defaults.
  // Numbers past their range (a level below zero, a map past the list, a name past the server's
  // length) are clamped to the nearest valid value and logged, never rejected: they cannot come
  // from play, and the rest of the record is worth keeping.
  bool FromJson(std::string_view text, std::string& why);
  // Clamps every field to its range; says what changed in `notes`.
  void ClampToRanges(std::vector<std::string>& notes);

  // The name's length as the server keeps it (code points); input and load both cut to it.
  static constexpr std::size_t kMaxHeroNameChars = 24;
  static constexpr int kMaxVolume = 10;       // the options' volume steps
  static constexpr int kMaxSkillLevel = 1000;  // far past any skill's top level; each level is replayed at start

  // Calls v(name, field) for every stored field in declaration order.
  template <class Self, class V>
  static void ForEachField(Self& s, V&& v);
};

// Whether `s` is well-formed UTF-8: no stray or missing continuation bytes, overlong forms,
// surrogates or code points past U+10FFFF.
bool IsWellFormedUtf8(std::string_view s);

// Cuts a UTF-8 text after its first `n` code points; true when anything was cut.
bool CutToCodePoints(std::string& s, std::size_t n);

// A stored record text read and checked completely without touching the record in play: for the
// loader and for importing a record. `record` is set when the text is a readable record (its
// clamped values applied); otherwise `error` says why not.
struct SaveDataText {
  std::unique_ptr<SaveData> record;
  std::string error;
};
SaveDataText ParseSaveDataText(std::string_view text);

template <class Self, class V>
void SaveData::ForEachField(Self& s, V&& v) {
  v("firstGameSceneBoolInt", s.firstGameSceneBoolInt);
  v("bgmVolume", s.bgmVolume);
  v("seVolume", s.seVolume);
  v("friendImageBoolInt", s.friendImageBoolInt);
  v("levelUpTani", s.levelUpTani);
  v("tutorialBoolIntList", s.tutorialBoolIntList);
  v("reviewBoolInt", s.reviewBoolInt);
  v("koukokuAmount", s.koukokuAmount);
  v("beforeDougaKoukokuCount", s.beforeDougaKoukokuCount);
  v("dougaGetBoolInt", s.dougaGetBoolInt);
  v("crystal", s.crystal);
  v("stone", s.stone);
  v("whiteBall", s.whiteBall);
  v("preStageStone", s.preStageStone);
  v("userId", s.userId);
  v("oldPlayTime", s.oldPlayTime);
  v("taisenPlayTime", s.taisenPlayTime);
  v("setBossNumber", s.setBossNumber);
  v("isTaisenEndBoolInt", s.isTaisenEndBoolInt);
  v("totalKakin", s.totalKakin);
  v("isLimitedKakinBoolInt", s.isLimitedKakinBoolInt);
  v("firstLoginTime", s.firstLoginTime);
  v("isAreaBossKakeraEnabled", s.isAreaBossKakeraEnabled);
  v("isTaisenEnableBoolInt", s.isTaisenEnableBoolInt);
  v("totalPlayTime", s.totalPlayTime);
  v("zakoGekihaCount", s.zakoGekihaCount);
  v("rareGekihaCount", s.rareGekihaCount);
  v("superRareGekihaCount", s.superRareGekihaCount);
  v("ultraRareGekihaCount", s.ultraRareGekihaCount);
  v("bossGekihaCount", s.bossGekihaCount);
  v("areaBossGekihaCount", s.areaBossGekihaCount);
  v("pvpResultList", s.pvpResultList);
  v("totalDragonStone", s.totalDragonStone);
  v("preStageCount", s.preStageCount);
  v("heroName", s.heroName);
  v("heroAvatarNumber", s.heroAvatarNumber);
  v("getAvatarAmount", s.getAvatarAmount);
  v("heroAvatarGetBoolIntList", s.heroAvatarGetBoolIntList);
  v("dropAvatorItemList", s.dropAvatorItemList);
  v("dropSoubiList", s.dropSoubiList);
  v("soubiDataList", s.soubiDataList);
  v("soubiSlotList", s.soubiSlotList);
  v("hihouDataList", s.hihouDataList);
  v("bossKakeraList", s.bossKakeraList);
  v("areaBossKakeraList", s.areaBossKakeraList);
  v("tapCount", s.tapCount);
  v("totalTapCount", s.totalTapCount);
  v("crystalGetCount", s.crystalGetCount);
  v("mugenStageMax", s.mugenStageMax);
  v("goldSet", s.goldSet);
  v("heroLevel", s.heroLevel);
  v("friendDataList", s.friendDataList);
  v("skillDataList", s.skillDataList);
  v("nowMapNumber", s.nowMapNumber);
  v("stageNumberList", s.stageNumberList);
  v("bossWinList", s.bossWinList);
  v("soubiStokList", s.soubiStokList);
}

}  // namespace orv
