/*
 * Converts the player's record to JSON text and back, and repairs values that no longer fit. Both
 * directions walk the fields through ForEachField, so names and order come from one place, and
 * overloads chosen by field type do the work. Reading goes through fixed stages: nesting depth,
 * syntax, types, then ranges. The first three reject the whole text, while a number out of range
 * is only corrected and logged. Dates have a strict text form of their own, shared by writer and
 * reader.
 */
#include "game/core/save_data.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>

#include "game/core/json_limits.h"
#include "game/core/log.h"

namespace orv {

// ---------------------------------------------------------------------------------------------
// LocalDateTime

LocalDateTime LocalDateTime::Now() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  // tm counts years from 1900 and months from 0, while this type holds the calendar numbers.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::chrono::local_seconds LocalDateTime::ToLocalSeconds() const {
  using namespace std::chrono;
  // The fields must already form a real date. Parse guarantees that for text it accepts; nothing
  // is checked here.
  const local_days date{year_month_day{std::chrono::year{year},
                                       std::chrono::month{static_cast<unsigned>(month)},
                                       std::chrono::day{static_cast<unsigned>(day)}}};
  return date + hours{hour} + minutes{minute} + seconds{second};
}

LocalDateTime LocalDateTime::FromLocalSeconds(std::chrono::local_seconds t) {
  using namespace std::chrono;
  // floor rounds towards the past, so the time of day is never negative: one second before the
  // start of 1970 is 1969-12-31 23:59:59, not a negative time on January 1.
  const local_days date = floor<days>(t);
  const year_month_day ymd{date};
  const hh_mm_ss<seconds> time{t - date};
  return {static_cast<int>(ymd.year()),      static_cast<int>(unsigned(ymd.month())),
          static_cast<int>(unsigned(ymd.day())), static_cast<int>(time.hours().count()),
          static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count())};
}

std::string LocalDateTime::ToString() const {
  std::string s;
  AppendTo(s);
  return s;
}

void LocalDateTime::AppendTo(std::string& out) const {
  // Even six int values of 11 characters each, with the five separators, need 71 characters, so
  // there is room for fields that were never validated.
  char buf[80];
  const int n = std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", month, day, year, hour,
                              minute, second);
  // snprintf returns a negative number on failure and otherwise the length it wanted, so the clamp
  // keeps append inside the buffer.
  out.append(buf, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof buf) - 1)));
}

bool IsWellFormedUtf8(std::string_view s) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  // Also tests the end of the text, so a sequence cut off in the middle counts as malformed. The
  // bounds narrow only for the byte after certain lead bytes.
  const auto tail = [&](std::size_t k, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    return k < n && at(k) >= lo && at(k) <= hi;
  };
  while (i < n) {
    const unsigned char c = at(i);
    if (c < 0x80) {
      ++i;
    } else if (c >= 0xC2 && c <= 0xDF) {
      if (!tail(i + 1)) return false;
      i += 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      // No overlong forms (E0 A0..), no surrogates (ED ..9F).
      const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
      if (!tail(i + 1, lo, hi) || !tail(i + 2)) return false;
      i += 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      // Nothing overlong (F0 90..) and nothing past U+10FFFF (F4 ..8F).
      const unsigned char lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
      if (!tail(i + 1, lo, hi) || !tail(i + 2) || !tail(i + 3)) return false;
      i += 4;
    } else {
      // Left over are stray continuation bytes 80..BF, C0 and C1, which could only start overlong
      // forms, and F5 upwards, which lies past the last code point.
      return false;
    }
  }
  return true;
}

std::optional<LocalDateTime> LocalDateTime::Parse(std::string_view text) {
  // MM/dd/yyyy HH:mm:ss
  static constexpr std::string_view kShape = "00/00/0000 00:00:00";
  if (text.size() != kShape.size()) return std::nullopt;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    // A '0' in the shape stands for any digit; every other character must match exactly. After
    // this loop num can read digits without checking and, with four at most, cannot overflow.
    if (kShape[i] == '0' ? !digit : text[i] != kShape[i]) return std::nullopt;
  }
  auto num = [&](std::size_t at, std::size_t len) {
    int v = 0;
    for (std::size_t i = at; i < at + len; ++i) v = v * 10 + (text[i] - '0');
    return v;
  };
  // The text starts with the month but the struct with the year: "12/24/2026 18:30:05" has its
  // year at 6, month at 0 and day at 3.
  LocalDateTime t{num(6, 4), num(0, 2), num(3, 2), num(11, 2), num(14, 2), num(17, 2)};
  const std::chrono::year_month_day ymd{std::chrono::year{t.year},
                                        std::chrono::month{static_cast<unsigned>(t.month)},
                                        std::chrono::day{static_cast<unsigned>(t.day)}};
  // ok() rejects dates such as 02/30 but accepts year 0, hence the separate test. A leap second,
  // 60, is refused as well.
  if (t.year < 1 || !ymd.ok() || t.hour > 23 || t.minute > 59 || t.second > 59) {
    return std::nullopt;
  }
  return t;
}

// ---------------------------------------------------------------------------------------------
// Writing. The text is built by hand: the member order is fixed and floats need the record's own
// form (up to 15 significant digits, ".0" when neither a point nor an exponent shows).

namespace {

using Json = nlohmann::json;

struct JsonWriter {
  std::string& out;

  // The name is written unescaped, so field names must not contain quotes, backslashes or control
  // characters.
  void Key(std::string_view name) {
    out += '"';
    out += name;
    out += "\":";
  }

  void Write(int v) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
  }

  void Write(float f) {
    // Widening to double is exact, and 15 digits are more than the 9 a float needs to come back
    // unchanged. 0.1f is written as 0.100000001490116 and reads back as the same float.
    double d = f;
    // JSON has no NaN or infinity; a record that cannot be read back would cost the player
    // everything, so clamp instead.
    if (std::isnan(d)) d = 0;
    if (std::isinf(d)) d = d > 0 ? FLT_MAX : -FLT_MAX;
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15);
    const std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
    out += text;
    // 7 becomes "7.0", while a text that already shows a point or an exponent stays as it is.
    if (text.find_first_of(".eE") == std::string_view::npos) out += ".0";
  }

  void Write(const std::string& s) {
    if (!IsWellFormedUtf8(s)) {
      // Invalid UTF-8 (a name typed on some odd keyboard) becomes U+FFFD rather than a record the
      // reader rejects. Rare, so the JSON library's own replacement is used as it is.
      out += Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
      return;
    }
    // What that dump writes for well-formed text, without its temporaries: the save runs in a frame.
    out += '"';
    for (const char ch : s) {
      const auto c = static_cast<unsigned char>(ch);
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
          } else {
            out += ch;
          }
      }
    }
    out += '"';
  }

  void Write(const LocalDateTime& t) {
    out += '"';
    t.AppendTo(out);
    out += '"';
  }

  void Write(const DamageSet& d) {
    out += "{\"rate\":";
    Write(d.rate);
    out += ",\"damage\":";
    Write(d.damage);
    out += '}';
  }

  template <class T>
  void WriteRecord(const T& record) {
    out += '{';
    bool first = true;
    T::ForEachField(record, [&](std::string_view name, const auto& field) {
      if (!first) out += ',';
      first = false;
      Key(name);
      Write(field);
    });
    out += '}';
  }

  // An empty entry is written as null rather than left out, so the entries after it keep their
  // index.
  template <class T>
  void Write(const std::optional<T>& entry) {
    if (entry) {
      WriteRecord(*entry);
    } else {
      out += "null";
    }
  }

  template <class Range>
  void WriteArray(const Range& range) {
    out += '[';
    bool first = true;
    for (const auto& v : range) {
      if (!first) out += ',';
      first = false;
      Write(v);
    }
    out += ']';
  }
  template <class T, std::size_t N>
  void Write(const std::array<T, N>& a) {
    WriteArray(a);
  }
  void Write(const std::vector<int>& v) { WriteArray(v); }
};

// ---------------------------------------------------------------------------------------------
// Reading. Each Read returns false when the value has the wrong type for the field.

struct JsonReader {
  std::string& why;

  bool Read(const Json& j, int& out) {
    if (j.is_number_integer()) {
      const auto v = j.get<std::int64_t>();
      if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
      out = static_cast<int>(v);
      return true;
    }
    if (j.is_number_unsigned()) {
      const auto v = j.get<std::uint64_t>();
      if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return false;
      out = static_cast<int>(v);
      return true;
    }
    if (j.is_number_float()) {  // 3.0 is still 3; 3.5 is not an int
      const double v = j.get<double>();
      // The range is tested before the cast because converting a double that does not fit into an
      // int is undefined.
      if (v != std::floor(v) || v < std::numeric_limits<int>::min() ||
          v > std::numeric_limits<int>::max()) {
        return false;
      }
      out = static_cast<int>(v);
      return true;
    }
    return false;
  }

  // A number past the float range is damage: only Save writes the text, and it never writes one.
  bool Read(const Json& j, float& out) {
    if (!j.is_number()) return false;
    const float f = static_cast<float>(j.get<double>());
    if (!std::isfinite(f)) return false;
    out = f;
    return true;
  }

  bool Read(const Json& j, std::string& out) {
    if (j.is_null()) {  // a missing text
      out.clear();
      return true;
    }
    if (!j.is_string()) return false;
    out = j.get_ref<const std::string&>();
    return true;
  }

  bool Read(const Json& j, LocalDateTime& out) {
    if (!j.is_string()) return false;
    auto t = LocalDateTime::Parse(j.get_ref<const std::string&>());
    if (!t) return false;
    out = *t;
    return true;
  }

  bool Read(const Json& j, DamageSet& out) {
    if (!j.is_object()) return false;
    // Members that are absent keep their values. The && stops at the first bad member, so the
    // message in why names that one.
    return Member(j, "rate", out.rate) && Member(j, "damage", out.damage);
  }

  template <class T>
  bool Read(const Json& j, std::optional<T>& out) {
    if (j.is_null()) {
      out.reset();
      return true;
    }
    if (!j.is_object()) return false;
    // Filled aside and copied over only when every member was read, so a failure leaves out as it
    // was. Members absent from the JSON get the type's defaults, not the values out held before.
    T record;
    bool ok = true;
    T::ForEachField(record, [&](std::string_view name, auto& field) {
      ok = ok && Member(j, name, field);
    });
    if (ok) out = record;
    return ok;
  }

  // A fixed-length list keeps its length: a shorter stored array leaves the tail at its defaults,
  // entries past the end are dropped.
  template <class T, std::size_t N>
  bool Read(const Json& j, std::array<T, N>& out) {
    if (!j.is_array()) return false;
    const std::size_t n = std::min(j.size(), N);
    for (std::size_t i = 0; i < n; ++i) {
      if (!Read(j[i], out[i])) return false;
    }
    return true;
  }

  bool Read(const Json& j, std::vector<int>& out) {
    if (!j.is_array()) return false;
    // Unlike the fixed arrays, this list takes the length of the stored one, and an empty array
    // empties it.
    out.assign(j.size(), 0);
    for (std::size_t i = 0; i < j.size(); ++i) {
      if (!Read(j[i], out[i])) return false;
    }
    return true;
  }

  // A member that is absent keeps the field's default.
  template <class T>
  bool Member(const Json& object, std::string_view name, T& field) {
    auto it = object.find(name);
    if (it == object.end()) return true;
    if (Read(*it, field)) return true;
    // The innermost failure writes the message and each enclosing member puts its name in front,
    // as in: friendDataList: "friendLevel" has the wrong type. This relies on why being empty at
    // the start. An int that does not fit is reported as a wrong type too.
    why = why.empty() ? "\"" + std::string(name) + "\" has the wrong type"
                      : std::string(name) + ": " + why;
    return false;
  }
};

}  // namespace

std::string SaveData::ToJson() const {
  std::string out;
  WriteJson(out);
  return out;
}

void SaveData::WriteJson(std::string& out) const {
  out.clear();
  out.reserve(40 * 1024);  // a full record is about 16 KB; a kept buffer grows only once
  JsonWriter w{out};
  w.WriteRecord(*this);
}

namespace {

// Nesting the record never has; deeper means damage, and the parser's recursion is not risked.
constexpr int kMaxRecordDepth = 8;

}  // namespace

bool CutToCodePoints(std::string& s, std::size_t n) {
  // Counts the code points that have started so far. Continuation bytes, 10xxxxxx, are skipped, so
  // a cut can only fall where a character begins.
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    // This byte starts character n + 1, so all before it is kept. With n = 2, two 3-byte
    // characters followed by "Ann" are cut at byte 6; a text of exactly n characters never gets
    // here and is left alone.
    if (count++ == n) {
      s.resize(i);
      return true;
    }
  }
  return false;
}

bool SaveData::FromJson(std::string_view text, std::string& why) {
  // Has to come before the parse, which is what the depth limit protects.
  if (MeasureJson(text, kMaxRecordDepth).depth > kMaxRecordDepth) {
    why = "nested deeper than a record";
    return false;
  }
  Json doc;
  try {
    doc = Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {  // a syntax error, or a number past the double range
    why = e.what();
    return false;
  }
  if (!doc.is_object()) {
    why = "not a JSON object";
    return false;
  }
  // Member takes a non-empty why for the message of an inner failure and would put a name in front
  // of it.
  why.clear();
  JsonReader r{why};
  bool ok = true;
  ForEachField(*this, [&](std::string_view name, auto& field) {
    // Once a field fails the rest are skipped; a second failure would add its name to the first
    // one's message. The fields read before it stay changed, so after a false return the object is
    // half filled and should be dropped, as ParseSaveDataText does.
    ok = ok && r.Member(doc, name, field);
  });
  if (!ok) return false;
  std::vector<std::string> clamped;
  // Runs once all fields are in. From here on the load succeeds, whatever had to be corrected.
  ClampToRanges(clamped);
  for (const std::string& note : clamped) Log::Warning("SaveData: " + note);
  return true;
}

void SaveData::ClampToRanges(std::vector<std::string>& notes) {
  constexpr int kMax = std::numeric_limits<int>::max();
  // Moves a value to the nearer bound and notes both numbers: a levelUpTani of 0 becomes 1, with
  // the note "levelUpTani 0 is out of range, using 1".
  auto clamp = [&](std::string_view name, int& v, int lo, int hi) {
    if (v >= lo && v <= hi) return;
    const int was = v;
    v = v < lo ? lo : hi;
    notes.push_back(std::string(name) + " " + std::to_string(was) + " is out of range, using " + std::to_string(v));
  };
  auto clampList = [&](std::string_view name, auto& list, int lo, int hi) {
    for (std::size_t i = 0; i < list.size(); ++i) clamp(std::string(name) + "[" + std::to_string(i) + "]", list[i], lo, hi);
  };
  // Empty entries are passed over, not created; a null in a stored list is still empty afterwards.
  auto clampEach = [&](std::string_view name, auto& list, auto&& fn) {
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i]) fn(std::string(name) + "[" + std::to_string(i) + "].", *list[i]);
  };

  for (int* flag : {&firstGameSceneBoolInt, &friendImageBoolInt, &reviewBoolInt, &dougaGetBoolInt, &isTaisenEndBoolInt,
                    &isLimitedKakinBoolInt, &isAreaBossKakeraEnabled, &isTaisenEnableBoolInt}) {
    clamp("a flag", *flag, 0, 1);
  }
  clampList("tutorialBoolIntList", tutorialBoolIntList, 0, 1);
  clampList("heroAvatarGetBoolIntList", heroAvatarGetBoolIntList, 0, 1);
  clampList("dropAvatorItemList", dropAvatorItemList, 0, 1);
  clampList("dropSoubiList", dropSoubiList, 0, 1);
  clampList("bossWinList", bossWinList, 0, 1);
  clamp("bgmVolume", bgmVolume, 0, kMaxVolume);
  clamp("seVolume", seVolume, 0, kMaxVolume);
  // The lower bound is 1 here, not 0 as for the counters below.
  clamp("levelUpTani", levelUpTani, 1, kMax);
  for (auto [name, v] : {std::pair{"crystal", &crystal}, {"stone", &stone}, {"whiteBall", &whiteBall},
                         {"preStageStone", &preStageStone}, {"koukokuAmount", &koukokuAmount},
                         {"totalPlayTime", &totalPlayTime}, {"zakoGekihaCount", &zakoGekihaCount},
                         {"rareGekihaCount", &rareGekihaCount}, {"superRareGekihaCount", &superRareGekihaCount},
                         {"ultraRareGekihaCount", &ultraRareGekihaCount}, {"bossGekihaCount", &bossGekihaCount},
                         {"areaBossGekihaCount", &areaBossGekihaCount}, {"totalDragonStone", &totalDragonStone},
                         {"preStageCount", &preStageCount}, {"tapCount", &tapCount}, {"totalTapCount", &totalTapCount},
                         {"mugenStageMax", &mugenStageMax}, {"heroLevel", &heroLevel}}) {
    clamp(name, *v, 0, kMax);
  }
  clampList("pvpResultList", pvpResultList, 0, kMax);
  clamp("crystalGetCount", crystalGetCount, 1, kMax);
  // An index, so its upper bound is one below the size of the list. The bound is taken from the
  // list itself and follows any change of its length.
  clamp("nowMapNumber", nowMapNumber, 0, static_cast<int>(stageNumberList.size()) - 1);
  clampList("stageNumberList", stageNumberList, 0, kMax);
  // Two ranges share this field: below 100 the bound comes from bossKakeraList, from 100 up from
  // areaBossKakeraList. The value is clamped within the range it falls in, so a number in the
  // hundreds never turns into one of the first list.
  if (setBossNumber < 100) clamp("setBossNumber", setBossNumber, 0, static_cast<int>(bossKakeraList.size()) - 1);
  else clamp("setBossNumber", setBossNumber, 100, 100 + static_cast<int>(areaBossKakeraList.size()) - 1);
  clamp("heroAvatarNumber", heroAvatarNumber, 0, static_cast<int>(heroAvatarGetBoolIntList.size()) - 1);
  // An amount rather than an index, so it runs from 1 up to the full size of the list.
  clamp("getAvatarAmount", getAvatarAmount, 1, static_cast<int>(heroAvatarGetBoolIntList.size()));
  for (std::size_t i = 0; i < soubiSlotList.size(); ++i) {
    int& slot = soubiSlotList[i];
    // The two negative values are states of their own beside the indexes, so a plain clamp to a
    // range would let -5 through.
    const bool valid = slot == -10 || slot == -1 || (slot >= 0 && slot < static_cast<int>(soubiDataList.size()));
    if (valid) continue;
    notes.push_back("soubiSlotList[" + std::to_string(i) + "] " + std::to_string(slot) + " is not a slot state");
    // Values below -1 become -10 and those past the end of soubiDataList become -1: -5 turns into
    // -10, and an index equal to the list's size into -1.
    slot = slot < -1 ? -10 : -1;
  }
  const std::size_t stock = soubiStokList.size();
  // Bad numbers are removed, not clamped, since clamping would turn them into other valid entries.
  // The rest keep their order: {4, -1, 9} loses the -1, and 4 still comes before 9, if both are
  // known.
  std::erase_if(soubiStokList, [&](int n) { return n < 0 || n >= static_cast<int>(soubiDataList.size()); });
  if (soubiStokList.size() != stock) notes.push_back("soubiStokList: dropped " + std::to_string(stock - soubiStokList.size()) + " unknown equipment");
  // Written as a negated >= so that NaN, which fails every comparison, is caught as well as a
  // negative number.
  if (!(goldSet.rate >= 0) || !(goldSet.damage >= 0)) {
    notes.push_back("goldSet below zero, using 0");
    if (!(goldSet.rate >= 0)) goldSet.rate = 0;
    if (!(goldSet.damage >= 0)) goldSet.damage = 0;
  }
  clampEach("friendDataList", friendDataList, [&](const std::string& at, FriendData& d) {
    clamp(at + "friendLevel", d.friendLevel, 0, kMax);
    clamp(at + "kyokaLevel", d.kyokaLevel, 0, kMax);
  });
  clampEach("skillDataList", skillDataList, [&](const std::string& at, SkillData& d) {
    clamp(at + "skillLevel", d.skillLevel, 0, kMaxSkillLevel);
  });
  clampEach("soubiDataList", soubiDataList, [&](const std::string& at, SoubiData& d) {
    clamp(at + "showBoolInt", d.showBoolInt, 0, 2);
    clamp(at + "level", d.level, 0, kMax);
  });
  clampEach("hihouDataList", hihouDataList, [&](const std::string& at, HihouData& d) {
    clamp(at + "showBoolInt", d.showBoolInt, 0, 2);
    clamp(at + "level", d.level, 0, kMax);
  });
  // Both lists have the same type, so the address decides which name goes into the notes.
  for (auto* list : {&bossKakeraList, &areaBossKakeraList}) {
    clampEach(list == &bossKakeraList ? "bossKakeraList" : "areaBossKakeraList", *list, [&](const std::string& at, KakeraData& d) {
      clamp(at + "showBoolInt", d.showBoolInt, 0, 2);
      clamp(at + "kakera", d.kakera, 0, kMax);
    });
  }
  std::string name = heroName;
  // Works on a copy, so heroName is replaced only when something was really cut.
  if (CutToCodePoints(name, kMaxHeroNameChars)) {
    notes.push_back("heroName longer than " + std::to_string(kMaxHeroNameChars) + " characters, cut");
    heroName = std::move(name);
  }
}

SaveDataText ParseSaveDataText(std::string_view text) {
  SaveDataText result;
  auto record = std::make_unique<SaveData>();
  if (text.empty()) {
    result.error = "empty text";
    return result;
  }
  // The error is filled by FromJson and the half-read record dies with this scope, so the caller
  // gets either a record or a reason, not both.
  if (!record->FromJson(text, result.error)) return result;
  result.record = std::move(record);
  return result;
}

}  // namespace orv
