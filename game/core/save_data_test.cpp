/*
 * Checks that the player record survives being written, read back, damaged and cut off halfway.
 * The first tests pin the stored text byte by byte and run loading and recovery against an
 * in-memory store; the later ones repeat this on real files, with a child process killed during
 * saves and with a simulated stop before each file operation. SaveData keeps one instance and one
 * store pointer for the whole process, so the fixtures attach a store before the record is used
 * and detach it before the store dies. A fresh start of the game is imitated by dropping the
 * instance or attaching a new store; the next Instance() then loads again.
 */
#include "game/core/save_data.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/core/log.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// ---------------------------------------------------------------------------------------------
// Helpers, independent of the record's own writer: a field-by-field dump for comparisons and a
// filler that gives every field a distinct non-default value.

std::string Text(int v) { return std::to_string(v); }
// Hexadecimal floating-point text shows the full value, so two finite floats that differ in the
// last bit also differ here, where a rounded decimal could hide the loss.
std::string Text(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%a", static_cast<double>(v));  // exact
  return buf;
}
std::string Text(const std::string& s) { return "'" + s + "'"; }
std::string Text(const LocalDateTime& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d-%d-%d %d:%d:%d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return buf;
}
std::string Text(const DamageSet& d) { return "(" + Text(d.rate) + "," + Text(d.damage) + ")"; }
// An empty entry gives "null" while a present record of zeros gives "{0,0,}", so a comparison
// notices when a load turns one into the other.
template <class T>
std::string Text(const std::optional<T>& e) {
  if (!e) return "null";
  std::string s = "{";
  T::ForEachField(*e, [&](std::string_view, int v) { s += Text(v) + ","; });
  return s + "}";
}
// The return type needs r.begin(), which limits this overload to containers; the comma expression
// then yields std::string. A std::string has begin() too, but its own non-template overload is the
// better match.
template <class Range>
auto Text(const Range& r) -> decltype(r.begin(), std::string()) {
  std::string s = "[";
  for (const auto& v : r) s += Text(v) + ",";
  return s + "]";
}

// Entries follow the order of ForEachField, so the same index in two dumps is the same field, and
// the name is kept to say which one differs. The result holds copies and stays usable after the
// record is gone.
std::vector<std::pair<std::string, std::string>> Dump(const SaveData& s) {
  std::vector<std::pair<std::string, std::string>> out;
  SaveData::ForEachField(s, [&](std::string_view name, const auto& v) {
    out.emplace_back(std::string(name), Text(v));
  });
  return out;
}

// One counter runs through the whole record, so neighbouring fields get different numbers and two
// swapped fields show up. The expected text on disk was made with these formulas: changing one, or
// the order of the fields, changes that text.
struct Filler {
  int n = 1;
  // Steps of 37 from -463 (n = 1): n = 13 gives -19 and n = 14 gives 18. The early values are
  // negative, so fields that can't be negative rely on the clamping in FillEveryField.
  void Fill(int& v) { v = n++ * 37 - 500; }
  // Quotes, a backslash, control characters and multi-byte letters make the text pass through the
  // escaping in both directions.
  void Fill(std::string& s) { s = "q\"b\\s\n\ttab é 名前 #" + std::to_string(n++); }
  void Fill(LocalDateTime& t) { t = {2023, 12, 31, 23, 59, 58}; }
  void Fill(DamageSet& d) {
    d.rate = 7.0f + static_cast<float>(n++);
    // The fraction has no short decimal form, so the digits written must be enough to get the same
    // float back.
    d.damage = 123.456789f + 0.1f * static_cast<float>(n++);
  }
  template <class T, std::size_t N>
  void Fill(std::array<T, N>& a) {
    for (auto& v : a) Fill(v);
  }
  // A RecordList is itself a std::array, so both templates fit; this one is more specialized and
  // is chosen. Without it the general one would call Fill on an optional, for which there is no
  // overload.
  template <class T, std::size_t N>
  void Fill(RecordList<T, N>& list) {
    for (std::size_t i = 0; i < N; ++i) {
      // Indices 0, 3, 6 and so on stay empty: 34 of 100 entries, or 4 of the 10 skills. Empty and
      // present records therefore alternate within one list.
      if (i % 3 == 0) continue;  // keep some entries empty
      T record;
      T::ForEachField(record, [&](std::string_view, int& f) { Fill(f); });
      list[i] = record;
    }
  }
  void Fill(std::vector<int>& v) { v = {5, 0, 99, -1, 7}; }
};

// Every field set to a distinct value within its range.
void FillEveryField(SaveData& s) {
  Filler f;
  SaveData::ForEachField(s, [&](std::string_view, auto& v) { f.Fill(v); });
  std::vector<std::string> clamped;
  // Loading clamps as well and logs what it changed. Clamping here first means a filled record
  // comes back exactly as it was and with no log line. The notes are dropped because the changes
  // are expected.
  s.ClampToRanges(clamped);
}

// Joins with commas and leaves none at the end, as a JSON list needs: "0" three times gives 0,0,0.
// A count of zero gives an empty text.
std::string Repeat(std::string_view item, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    if (i) s += ',';
    s += item;
  }
  return s;
}

// Collects the log in log_, so that tests can check the reported reason or that nothing was
// reported. The sink captures this fixture, so TearDown must put the previous one back before the
// fixture is destroyed.
class RecordTestBase : public ::testing::Test {
 protected:
  void SetUp() override {
    previousSink_ = Log::SetSink([this](LogLevel, std::string_view m) { log_ += m; log_ += '\n'; });
  }
  void TearDown() override {
    // The store belongs to the derived fixture and dies with it, while SaveData's pointer outlives
    // the test. Detaching here keeps the next test from reaching a destroyed store.
    SaveData::SetStore(nullptr);
    Log::SetSink(previousSink_);
  }
  std::string log_;
  Log::Sink previousSink_;
};

class SaveDataTest : public RecordTestBase {
 protected:
  void SetUp() override {
    RecordTestBase::SetUp();
    SaveData::SetStore(&store_);
  }
  // Stores `text` as the record, with the record `good` flushed before it as the last good copy.
  void StoreDamaged(std::string_view text, const SaveData& good) {
    // Both flushes matter: the first makes the good text the stored one, the second moves it to
    // the backup as the new text takes its place. With a single flush at the end the good text
    // would just be replaced before it was ever stored.
    store_.Set("SaveData", good.ToJson());
    store_.Flush();
    store_.Set("SaveData", text);
    store_.Flush();
  }
  MemoryPreferenceStore store_;
};

// ---------------------------------------------------------------------------------------------

TEST_F(SaveDataTest, ANewRecordIsTheDefaultsWrittenInDeclarationOrder) {
  // Compares against a text typed out by hand, so a renamed or moved field, or a changed default,
  // fails here even if writer and reader still agree with each other.
  EXPECT_EQ(SaveData::GetSaveKey(), "SaveData");
  SaveData& s = SaveData::Instance();
  EXPECT_EQ(SaveData::Origin(), RecordOrigin::New);
  const std::string zeros = Repeat("0", 100), nulls = Repeat("null", 100);
  const std::string expected =
      "{\"firstGameSceneBoolInt\":0,\"bgmVolume\":5,\"seVolume\":5,\"friendImageBoolInt\":1,"
      "\"levelUpTani\":1,\"tutorialBoolIntList\":[" + Repeat("0", 10) + "],\"reviewBoolInt\":0,"
      "\"koukokuAmount\":0,\"beforeDougaKoukokuCount\":-4,\"dougaGetBoolInt\":0,\"crystal\":0,"
      "\"stone\":0,\"whiteBall\":0,\"preStageStone\":0,\"userId\":\"\",\"oldPlayTime\":0,"
      "\"taisenPlayTime\":0,\"setBossNumber\":0,\"isTaisenEndBoolInt\":0,\"totalKakin\":0,"
      "\"isLimitedKakinBoolInt\":0,\"firstLoginTime\":\"01/01/0001 00:00:00\","
      "\"isAreaBossKakeraEnabled\":0,\"isTaisenEnableBoolInt\":0,\"totalPlayTime\":0,"
      "\"zakoGekihaCount\":0,\"rareGekihaCount\":0,\"superRareGekihaCount\":0,"
      "\"ultraRareGekihaCount\":0,\"bossGekihaCount\":0,\"areaBossGekihaCount\":0,"
      "\"pvpResultList\":[0,0,0],\"totalDragonStone\":0,\"preStageCount\":0,\"heroName\":\"HERO\","
      "\"heroAvatarNumber\":0,\"getAvatarAmount\":1,"
      "\"heroAvatarGetBoolIntList\":[" + Repeat("0", 50) + "],"
      "\"dropAvatorItemList\":[" + Repeat("0", 50) + "],"
      "\"dropSoubiList\":[" + zeros + "],\"soubiDataList\":[" + nulls + "],"
      "\"soubiSlotList\":[-1,-10,-10,-10,-10],\"hihouDataList\":[" + nulls + "],"
      "\"bossKakeraList\":[" + nulls + "],\"areaBossKakeraList\":[" + nulls + "],"
      "\"tapCount\":0,\"totalTapCount\":0,\"crystalGetCount\":200,\"mugenStageMax\":0,"
      "\"goldSet\":{\"rate\":0.0,\"damage\":100.0},\"heroLevel\":1,"
      "\"friendDataList\":[" + nulls + "],\"skillDataList\":[" + Repeat("null", 10) + "],"
      "\"nowMapNumber\":0,\"stageNumberList\":[" + zeros + "],\"bossWinList\":[" + zeros + "],"
      "\"soubiStokList\":[]}";
  EXPECT_EQ(s.ToJson(), expected);
  // Parsing the expected text shows that it is valid JSON itself. The count has to change with the
  // number of stored fields.
  EXPECT_EQ(nlohmann::ordered_json::parse(expected).size(), 57u);
}

// A text the writer made before it wrote into a kept buffer, of the record below: every field set,
// and an id with control bytes, DEL, bytes that are not UTF-8 and a cut-off sequence.
std::string RecordTextWrittenBefore() {
  // The macro must be a string literal, since it is joined to the path by simply standing next to
  // it. Binary mode and stream-buffer iterators hand over the bytes unchanged, white space
  // included. A file that can't be opened gives an empty text, which the size check in the test
  // catches.
  std::ifstream in(ORVANE_SOURCE_ASSETS "/../game/core/testdata/record-text.json", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(SaveDataTest, TheTextIsTheSameBytesAsBeforeAndOldTextsLoadBackToThem) {
  const std::string before = RecordTextWrittenBefore();
  ASSERT_GT(before.size(), 10000u);
  SaveData s;
  FillEveryField(s);
  // The explicit length is needed: 15 bytes are spelled out and the 16th is the literal's own
  // terminating zero, which a plain conversion would leave off.
  s.userId = std::string("id\x01\x1f\x7f\xff\xc3(\xed\xa0\x80z\xf0\x9f\x98", 16);  // and a NUL
  EXPECT_EQ(s.ToJson(), before);

  SaveData loaded;
  std::string why;
  ASSERT_TRUE(loaded.FromJson(before, why)) << why;
  // Here the texts are compared, not the records: bytes that are not UTF-8 were replaced when the
  // text was written, so the loaded id differs from the one set above but writes out the same.
  EXPECT_EQ(loaded.ToJson(), before);
  // Into a buffer that held something longer: replaced, not appended to.
  std::string kept(before.size() + 100, 'x');
  loaded.WriteJson(kept);
  EXPECT_EQ(kept, before);
}

// Uses the JSON library as the reference, with its setting that replaces malformed bytes instead
// of throwing. The writer has to agree with it on how many replacement characters a broken
// sequence yields, not just on the escapes.
TEST_F(SaveDataTest, TextsAreEscapedAsTheJsonLibraryWritesThem) {
  // The text with a leading zero byte needs its length, or it would end at once. "a\x80" and "b"
  // are separate literals because a hex escape takes in every hex digit after it, and b is one.
  const std::string texts[] = {
      "", "plain", "q\"b\\s/", std::string("\0\x01\x08\x09\x0a\x0b\x0c\x0d\x1f\x20\x7f", 11),
      "é 名前 😀", "\xef\xbf\xbf\xee\x80\x80\xed\x9f\xbf\xf4\x8f\xbf\xbf",  // U+FFFF, U+E000, U+D7FF, U+10FFFF
      // Not UTF-8: stray continuation, overlong forms, surrogate, past U+10FFFF, F5, cut off.
      "a\x80" "b", "\xc0\x80", "\xc1\xbf", "\xe0\x80\x80", "\xe0\x9f\xbf", "\xed\xa0\x80", "\xf0\x80\x80\x80",
      "\xf0\x8f\xbf\xbf", "\xf4\x90\x80\x80", "\xf5\x80\x80\x80", "\xff", "x\xc3", "\xe2\x82", "\xf0\x9f\x98",
      "\xc3(\"", "\xe2\x28\xa1", "ok\xf0\x9f\x98\x80\xf0\x9f",
  };
  SaveData s;
  for (const std::string& text : texts) {
    // The trace uses the ASCII-only form, so a failure can be printed whatever bytes the text
    // holds; the expected value below keeps non-ASCII letters as they are.
    SCOPED_TRACE(nlohmann::json(text).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace));
    s.heroName = text;
    const std::string expected = nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // Including the next member's name fixes where the value ends, so leftover bytes after the
    // closing quote would be noticed.
    EXPECT_THAT(s.ToJson(), HasSubstr("\"heroName\":" + expected + ",\"heroAvatarNumber\""));
  }
}

TEST_F(SaveDataTest, FloatsAreWrittenWidenedWithFifteenDigitsAndAPoint) {
  struct Case {
    float value;
    const char* text;
  };
  // The float is widened to double and printed with 15 significant digits: 0.1f is really
  // 0.10000000149011612, hence 0.100000001490116. 123456789 is not a float, and the nearest one is
  // 123456792. 1e15f still fits in 15 digits and stays plain, while 1e16f switches to an exponent.
  // Whole numbers get ".0".
  const Case cases[] = {
      {0.1f, "0.100000001490116"},  {100.0f, "100.0"},          {0.0f, "0.0"},
      {-0.0f, "-0.0"},              {1.5f, "1.5"},              {-2.5f, "-2.5"},
      {123456789.0f, "123456792.0"}, {1e20f, "1.00000002004088e+20"}, {3e-7f, "3.00000010611257e-07"},
      {1e15f, "999999986991104.0"},  {1e16f, "1.00000002725642e+16"},
      // JSON has no infinity or NaN: clamped so the record stays readable.
      {std::numeric_limits<float>::infinity(), "3.40282346638529e+38"},
      {std::numeric_limits<float>::quiet_NaN(), "0.0"},
  };
  SaveData& s = SaveData::Instance();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    s.goldSet = DamageSet(2.0f, c.value);
    // The closing brace is part of the match, otherwise a value with extra digits after the
    // expected ones would pass.
    EXPECT_THAT(s.ToJson(), HasSubstr("\"goldSet\":{\"rate\":2.0,\"damage\":" + std::string(c.text) +
                                      "}"));
  }
}

TEST_F(SaveDataTest, ElementRecordsAndTextsAreWrittenAsObjectsAndEscapedStrings) {
  SaveData& s = SaveData::Instance();
  // The indices are chosen for the edges: 0 is the first entry, 99 the last of its list, and 1 has
  // an empty entry before it. The expected pieces include the brackets or neighbouring nulls, so a
  // record written in the wrong place fails.
  s.friendDataList[1] = FriendData{3, 1, 2};
  s.skillDataList[0] = SkillData{4, 1700000000};
  s.soubiDataList[99] = SoubiData{2, 5};
  s.hihouDataList[0] = HihouData{1, 9};
  s.areaBossKakeraList[0] = KakeraData{2, 30};
  s.soubiStokList = {4, 4, 17};
  s.heroName = "a\"b\\c\n名";
  s.userId = "abc123xyz789";
  s.firstLoginTime = {2024, 2, 29, 7, 5, 9};
  const std::string json = s.ToJson();
  EXPECT_THAT(json, HasSubstr("\"friendDataList\":[null,{\"friendLevel\":3,\"isEnableBoolInt\":1,"
                              "\"kyokaLevel\":2},null,"));
  EXPECT_THAT(json, HasSubstr("\"skillDataList\":[{\"skillLevel\":4,\"usedTime\":1700000000},null"));
  EXPECT_THAT(json, HasSubstr("null,{\"showBoolInt\":2,\"level\":5}],\"soubiSlotList\""));
  EXPECT_THAT(json, HasSubstr("\"hihouDataList\":[{\"showBoolInt\":1,\"level\":9},null"));
  EXPECT_THAT(json, HasSubstr("\"areaBossKakeraList\":[{\"showBoolInt\":2,\"kakera\":30},null"));
  EXPECT_THAT(json, HasSubstr("\"soubiStokList\":[4,4,17]}"));
  EXPECT_THAT(json, HasSubstr("\"heroName\":\"a\\\"b\\\\c\\n名\""));
  EXPECT_THAT(json, HasSubstr("\"userId\":\"abc123xyz789\""));
  EXPECT_THAT(json, HasSubstr("\"firstLoginTime\":\"02/29/2024 07:05:09\""));

  s.heroName = "bad \xff byte";  // not UTF-8: must still give a document we can read back
  std::string why;
  SaveData back;
  ASSERT_TRUE(back.FromJson(s.ToJson(), why)) << why;
  // The single bad byte comes back as one U+FFFD, which is three bytes long. The rest of the name
  // is untouched.
  EXPECT_EQ(back.heroName, "bad \xEF\xBF\xBD byte");
}

TEST_F(SaveDataTest, SaveThenAFreshStartGivesBackEveryField) {
  SaveData& s = SaveData::Instance();
  FillEveryField(s);
  const auto before = Dump(s);
  // Copied by value, as the dump is: s refers to the instance that DropInstance removes below and
  // must not be used after that.
  const DamageSet gold = s.goldSet;
  ASSERT_TRUE(SaveData::Save());
  EXPECT_EQ(store_.flushCount(), 1);
  ASSERT_NE(store_.Flushed("SaveData"), std::nullopt);

  SaveData::DropInstance();
  const SaveData& loaded = SaveData::Instance();
  EXPECT_EQ(SaveData::Origin(), RecordOrigin::Stored);
  const auto after = Dump(loaded);
  ASSERT_EQ(after.size(), before.size());
  // Comparing one field at a time lets the failure name the field, where comparing two whole
  // documents would print thousands of characters.
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i].second, before[i].second) << "field " << before[i].first;
  }
  EXPECT_EQ(loaded.goldSet.rate, gold.rate);
  EXPECT_EQ(loaded.goldSet.damage, gold.damage);
  EXPECT_EQ(loaded.firstLoginTime, (LocalDateTime{2023, 12, 31, 23, 59, 58}));
  // An empty log shows that the load neither clamped a value nor reported damage.
  EXPECT_EQ(log_, "");
}

TEST_F(SaveDataTest, ResetThenAccessGivesDefaultsEvenUnflushed) {
  SaveData::Instance().crystal = 9;
  SaveData::Instance().heroName = "Someone";
  ASSERT_TRUE(SaveData::Save());
  SaveData::Reset();
  EXPECT_NE(store_.Flushed("SaveData"), std::nullopt) << "Reset does not flush";
  // The flushed store still has the old record, yet the load must already see it as removed.
  // Reading the flushed copy here would bring back crystal 9 and the old name.
  const SaveData& s = SaveData::Instance();
  EXPECT_EQ(SaveData::Origin(), RecordOrigin::New);
  EXPECT_EQ(s.crystal, 0);
  EXPECT_EQ(s.heroName, "HERO");
  EXPECT_EQ(s.ToJson(), SaveData().ToJson());
}

// Each case stores a small hand-written document and checks both the members it holds and what
// happens to the absent ones. All must count as intact records, since a missing or unknown member
// is a version difference and not damage.
TEST_F(SaveDataTest, OlderAndNewerDocumentsLoadWhatTheyHold) {
  struct Case {
    const char* name;
    const char* json;
    std::function<void(const SaveData&)> check;
  };
  const Case cases[] = {
      {"one member; the rest default", R"({"crystal":7})",
       [](const SaveData& s) {
         EXPECT_EQ(s.crystal, 7);
         SaveData expected;
         expected.crystal = 7;
         // Comparing the whole text covers the other fields as well: one that did not keep its
         // default would show up.
         EXPECT_EQ(s.ToJson(), expected.ToJson());
       }},
      {"unknown members anywhere are skipped",
       R"({"newThing":{"a":[1,2,{"b":null}]},"crystal":3,"goldSet":{"rate":1,"damage":2.5,"x":1},
           "friendDataList":[{"friendLevel":4,"futureField":8}],"zzz":"end"})",
       [](const SaveData& s) {
         EXPECT_EQ(s.crystal, 3);
         EXPECT_EQ(s.goldSet.rate, 1.0f);
         EXPECT_EQ(s.goldSet.damage, 2.5f);
         ASSERT_TRUE(s.friendDataList[0].has_value());
         EXPECT_EQ(*s.friendDataList[0], (FriendData{4, 0, 0}));
       }},
      {"a short list keeps its length and its defaults",
       R"({"soubiSlotList":[3],"friendDataList":[null,{"kyokaLevel":2}]})",
       [](const SaveData& s) {
         // Only the first slot was stored, so it changes from -1 to 3 while the other four keep
         // the default -10. They are not set to zero.
         EXPECT_EQ(s.soubiSlotList, (std::array<int, 5>{3, -10, -10, -10, -10}));
         EXPECT_FALSE(s.friendDataList[0].has_value());
         EXPECT_EQ(s.friendDataList[1], (FriendData{0, 0, 2}));
         EXPECT_FALSE(s.friendDataList[2].has_value());
       }},
      {"a long list is cut to its length", R"({"pvpResultList":[1,2,3,4,5]})",
       [](const SaveData& s) { EXPECT_EQ(s.pvpResultList, (std::array<int, 3>{1, 2, 3})); }},
      {"numbers: integral floats for ints, ints and exponents for floats",
       R"({"crystal":12.0,"beforeDougaKoukokuCount":-3,"goldSet":{"rate":3,"damage":1.5E2}})",
       [](const SaveData& s) {
         EXPECT_EQ(s.crystal, 12);
         EXPECT_EQ(s.beforeDougaKoukokuCount, -3);
         EXPECT_EQ(s.goldSet.rate, 3.0f);
         EXPECT_EQ(s.goldSet.damage, 150.0f);
       }},
      {"a null text is the empty text", R"({"heroName":null,"userId":null})",
       [](const SaveData& s) {
         // An explicit null gives an empty name, unlike a missing member, which would leave the
         // default "HERO".
         EXPECT_EQ(s.heroName, "");
         EXPECT_EQ(s.userId, "");
       }},
      {"the growable list takes any length", R"({"soubiStokList":[1,2,3,4,5,6,7]})",
       [](const SaveData& s) { EXPECT_EQ(s.soubiStokList, (std::vector<int>{1, 2, 3, 4, 5, 6, 7})); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store_.Set("SaveData", c.json);
    // Without the drop, Instance() would return the record of the previous case and never look at
    // the new text.
    SaveData::DropInstance();
    const SaveData& s = SaveData::Instance();
    EXPECT_EQ(SaveData::Origin(), RecordOrigin::Stored) << log_;
    c.check(s);
  }
}

// Every kind of damage must lead to the same result: the backup's values in play, the damaged text
// set aside unchanged, the good text stored again, and a log line that gives the reason.
TEST_F(SaveDataTest, ADamagedDocumentIsKeptAsideAndTheLastGoodCopyUsed) {
  SaveData good;
  good.crystal = 41;
  good.heroName = "Good";
  const std::string goodJson = good.ToJson();
  struct Case {
    std::string text;
    const char* reason;  // part of the logged reason
  };
  // Besides broken JSON these are well-formed documents with one unacceptable value: 1.5 has a
  // fraction (12.0 would be accepted), 4294967296 is 2^32 and does not fit an int, and 02/30/2020
  // has the right form but is no real date. Errors inside a record or a DamageSet name the outer
  // field first.
  const Case damaged[] = {
      {goodJson.substr(0, goodJson.size() / 2), "parse error"},  // truncated
      {"\x01\x02garbage\xff", "parse error"},
      {"", "empty text"},
      {"null", "not a JSON object"},
      {"[1,2,3]", "not a JSON object"},
      {R"({"crystal":"41"})", "\"crystal\" has the wrong type"},
      {R"({"crystal":1.5})", "\"crystal\""},
      {R"({"crystal":4294967296})", "\"crystal\""},
      {R"({"crystal":true})", "\"crystal\""},
      {R"({"heroName":5})", "\"heroName\""},
      {R"({"firstLoginTime":"2020-01-01 00:00:00"})", "\"firstLoginTime\""},
      {R"({"firstLoginTime":"02/30/2020 00:00:00"})", "\"firstLoginTime\""},
      {R"({"firstLoginTime":null})", "\"firstLoginTime\""},
      {R"({"goldSet":[1,2]})", "\"goldSet\""},
      {R"({"goldSet":{"rate":"1"}})", "goldSet: \"rate\""},
      {R"({"tutorialBoolIntList":{}})", "\"tutorialBoolIntList\""},
      {R"({"soubiDataList":[5]})", "\"soubiDataList\""},
      {R"({"soubiDataList":[{"level":"x"}]})", "soubiDataList: \"level\" has the wrong type"},
      {R"({"soubiStokList":[1,null]})", "\"soubiStokList\""},
  };
  for (const auto& [text, reason] : damaged) {
    SCOPED_TRACE("stored: " + text);
    // Assigning a new store into the same object clears the texts set aside by earlier cases and
    // keeps the pointer given to SetStore valid.
    store_ = MemoryPreferenceStore();
    // The log has to be emptied too, or a reason logged by an earlier case could satisfy the
    // checks of this one.
    log_.clear();
    StoreDamaged(text, good);
    SaveData::DropInstance();

    const SaveData& s = SaveData::Instance();
    EXPECT_EQ(SaveData::Origin(), RecordOrigin::LastGoodCopy);
    EXPECT_EQ(s.crystal, 41);
    EXPECT_EQ(s.heroName, "Good");
    ASSERT_EQ(store_.quarantined().size(), 1u);
    EXPECT_EQ(store_.quarantined()[0], text) << "the damaged text is kept as it was";
    EXPECT_EQ(store_.Flushed("SaveData"), goodJson) << "the good copy is written back at once";
    EXPECT_THAT(log_, HasSubstr("SaveData: stored record is unreadable"));
    EXPECT_THAT(log_, HasSubstr(reason));
    EXPECT_THAT(log_, HasSubstr("using the last good copy"));
  }
}

TEST_F(SaveDataTest, WithNoGoodCopyLeftThePlayerStartsOverAndNothingIsOverwritten) {
  // The only copy damaged.
  store_.Set("SaveData", "{broken");
  store_.Flush();
  EXPECT_EQ(SaveData::Instance().crystal, 0);
  EXPECT_EQ(SaveData::Origin(), RecordOrigin::NewAfterDamage);
  EXPECT_EQ(store_.quarantined(), (std::vector<std::string>{"{broken"}));
  EXPECT_THAT(log_, HasSubstr("starting a new record"));

  // Both copies damaged: both kept.
  store_ = MemoryPreferenceStore();
  store_.Set("SaveData", "bad backup");
  store_.Flush();
  store_.Set("SaveData", "bad current");
  store_.Flush();
  SaveData::DropInstance();
  EXPECT_EQ(SaveData::Instance().crystal, 0);
  EXPECT_EQ(SaveData::Origin(), RecordOrigin::NewAfterDamage);
  // The current text is set aside first, then the backup, which is tried only after the current
  // one has failed.
  EXPECT_EQ(store_.quarantined(), (std::vector<std::string>{"bad current", "bad backup"}));
  ASSERT_TRUE(SaveData::Save());
  // The first save after the loss must not turn a damaged text into the last good copy; there is
  // no earlier good record, so no backup exists yet.
  EXPECT_EQ(store_.GetBackup("SaveData"), std::nullopt);
}

// ---------------------------------------------------------------------------------------------

TEST(LocalDateTimeTest, ParsesOnlyTheStoredFormWithARealDate) {
  struct Case {
    const char* text;
    std::optional<LocalDateTime> expected;
  };
  const Case cases[] = {
      {"01/01/0001 00:00:00", LocalDateTime{}},
      {"12/31/9999 23:59:59", LocalDateTime{9999, 12, 31, 23, 59, 59}},
      {"02/29/2024 13:04:05", LocalDateTime{2024, 2, 29, 13, 4, 5}},
      {"02/29/2023 13:04:05", std::nullopt},  // not a leap year
      {"13/01/2024 00:00:00", std::nullopt},
      {"00/10/2024 00:00:00", std::nullopt},
      {"01/01/0000 00:00:00", std::nullopt},
      {"01/01/2024 24:00:00", std::nullopt},
      {"01/01/2024 23:60:00", std::nullopt},
      {"1/1/2024 00:00:00", std::nullopt},
      {"01/01/2024 00:00:00 ", std::nullopt},
      {"01-01-2024 00:00:00", std::nullopt},
      {"01/01/2024T00:00:00", std::nullopt},
      {"ab/01/2024 00:00:00", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LocalDateTime::Parse(c.text), c.expected);
    if (c.expected) {
      EXPECT_EQ(c.expected->ToString(), c.text);
    }
  }
}

TEST(LocalDateTimeTest, DifferencesCrossDaysMonthsAndYears) {
  const LocalDateTime a{2023, 12, 31, 23, 0, 0}, b{2024, 1, 1, 1, 0, 1};
  // From 23:00:00 on the last day of 2023 to 01:00:01 the next morning is 2 hours and 1 second: 2
  // * 3600 + 1 = 7201.
  EXPECT_EQ((b.ToLocalSeconds() - a.ToLocalSeconds()).count(), 7201);
  const LocalDateTime leap{2024, 2, 28, 12, 0, 0};
  EXPECT_EQ(LocalDateTime::FromLocalSeconds(leap.ToLocalSeconds() + std::chrono::hours(24)),
            (LocalDateTime{2024, 2, 29, 12, 0, 0}));
  for (const LocalDateTime& t : {LocalDateTime{}, a, b, LocalDateTime{9999, 12, 31, 23, 59, 59}}) {
    EXPECT_EQ(LocalDateTime::FromLocalSeconds(t.ToLocalSeconds()), t);
  }
  // The clock's value can't be predicted, so the test only asks that it is a real date in the form
  // the record can read back.
  const LocalDateTime now = LocalDateTime::Now();
  EXPECT_TRUE(LocalDateTime::Parse(now.ToString()).has_value()) << now.ToString();
}

// ---------------------------------------------------------------------------------------------
// The record on disk, through the file store.

std::string ReadFile(const fs::path& p) {
  // Returns the exact bytes. A file that is missing or can't be opened gives an empty text and no
  // error.
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes past the store, which is how the tests damage a record behind its back. The temporary
// stream closes at the end of the statement, so the bytes are in the file when the function
// returns.
void WriteFile(const fs::path& p, std::string_view bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
}

std::vector<fs::path> AsideFiles(const fs::path& folder) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().filename().string().find(".bad-") != std::string::npos) out.push_back(e.path());
  }
  // Directory iteration has no defined order; sorting gives the same result on each run.
  std::sort(out.begin(), out.end());
  return out;
}

class FileRecordTest : public RecordTestBase {
 protected:
  void SetUp() override {
    RecordTestBase::SetUp();
    // mkdtemp replaces the six X characters in the buffer it is given, so the pattern must be a
    // modifiable string, and it holds the real folder name afterwards.
    std::string pattern = (fs::path(::testing::TempDir()) / "record-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    Boot();
  }
  void TearDown() override {
    // The base class detaches the store first, so the record no longer uses the folder when it is
    // deleted. The error code keeps a failed deletion from throwing.
    RecordTestBase::TearDown();
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  // A fresh start of the game: a new store over the same folder, no record in memory.
  SaveData& Boot() {
    store_ = std::make_unique<FilePreferenceStore>(folder_);
    SaveData::SetStore(store_.get());
    return SaveData::Instance();
  }
  fs::path RecordFile() const { return store_->PathFor("SaveData"); }

  fs::path folder_;
  std::unique_ptr<FilePreferenceStore> store_;
};

TEST_F(FileRecordTest, ATruncatedOrGarbageFileIsKeptAsideAndTheLastGoodCopyUsed) {
  struct Case {
    const char* name;
    std::function<std::string(const std::string&)> damage;
  };
  const Case cases[] = {
      {"truncated", [](const std::string& good) { return good.substr(0, good.size() - 40); }},
      {"garbage", [](const std::string&) { return std::string("\0\x13\x37 not json", 13); }},
      {"empty", [](const std::string&) { return std::string(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the folder along with the previous case's files, so the set-aside count below starts
    // at zero. The store has to manage without an existing folder.
    fs::remove_all(folder_);
    log_.clear();
    SaveData& first = Boot();
    FillEveryField(first);
    first.crystal = 1;
    ASSERT_TRUE(SaveData::Save());
    // Taken between the two saves: the second save makes this text the backup. The file damaged
    // below holds crystal 2, so recovery has to come back with 1.
    const std::string goodJson = first.ToJson();
    first.crystal = 2;
    ASSERT_TRUE(SaveData::Save());
    const std::string damaged = c.damage(ReadFile(RecordFile()));
    WriteFile(RecordFile(), damaged);

    SaveData& s = Boot();
    EXPECT_EQ(SaveData::Origin(), RecordOrigin::LastGoodCopy);
    EXPECT_EQ(s.crystal, 1);
    EXPECT_EQ(s.ToJson(), goodJson);
    const auto aside = AsideFiles(folder_);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFile(aside[0]), damaged);
    EXPECT_THAT(log_, HasSubstr("kept aside as " + aside[0].string()));
    EXPECT_EQ(ReadFile(RecordFile()), goodJson) << "the good copy is back in place";

    Boot();  // and a crash now would not matter
    EXPECT_EQ(SaveData::Origin(), RecordOrigin::Stored);
    EXPECT_EQ(SaveData::Instance().crystal, 1);
  }
}

TEST_F(FileRecordTest, ADamagedOnlyCopyIsNeverOverwritten) {
  SaveData::Instance().crystal = 5;
  ASSERT_TRUE(SaveData::Save());
  WriteFile(RecordFile(), "{\"crystal\":");

  SaveData& s = Boot();
  EXPECT_EQ(SaveData::Origin(), RecordOrigin::NewAfterDamage);
  EXPECT_EQ(s.crystal, 0);
  // Two saves follow the loss because one would not prove enough: the first replaces the record
  // and the second also fills the backup. The damaged text must outlast both, in its own file.
  s.crystal = 6;
  ASSERT_TRUE(SaveData::Save());
  SaveData::Instance().crystal = 7;
  ASSERT_TRUE(SaveData::Save());

  const auto aside = AsideFiles(folder_);
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadFile(aside[0]), "{\"crystal\":");
  EXPECT_EQ(Boot().crystal, 7);
}

// A child process saving in a loop is killed at random moments; what it leaves on disk is always
// the whole of the last record it finished saving or of the one it was writing.
TEST_F(FileRecordTest, KilledWhileSavingLeavesTheOldOrTheNewRecord) {
  SaveData& seed = SaveData::Instance();
  FillEveryField(seed);  // every list full, so a write takes a while
  seed.crystal = 0;
  seed.totalTapCount = 0;
  const std::string heroName = seed.heroName;
  ASSERT_TRUE(SaveData::Save());

  // Can't be mistaken for a progress report: the counter starts at 0 and is raised before each
  // save, so reports are 1 or more.
  constexpr int kReady = -1;
  // The fixed seed repeats the same fractions on each run, but the moment of the kill still
  // depends on the machine's timing.
  std::mt19937 rng(20240229);
  std::uniform_real_distribution<double> savesLong(0, 3);
  int last = 0, kills = 0, savesSeen = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  for (int round = 0; round < 40 && std::chrono::steady_clock::now() < deadline; ++round) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(pipeFds[0]);
      // The fork copied the parent's record and store pointer. The child attaches a store of its
      // own, so it loads from disk as a new process would.
      FilePreferenceStore childStore(folder_);
      SaveData::SetStore(&childStore);
      SaveData& r = SaveData::Instance();
      // Loaded: from here on a kill lands in the saving loop, however slow the build.
      const int ready = kReady;
      // Pipe writes this small are atomic, so a kill can't leave half a number behind. _exit skips
      // the cleanup and buffered output inherited from the test program, which must run only in
      // the parent.
      if (::write(pipeFds[1], &ready, sizeof ready) != sizeof ready) ::_exit(4);
      // Bounded in case the parent never kills us.
      for (int i = 0; i < 20000; ++i) {
        ++r.crystal;
        r.totalTapCount = r.crystal * 3;
        // The order is change, save, report. A number in the pipe therefore means that save had
        // returned, and a kill before the report leaves the disk at most one step ahead.
        if (!SaveData::Save()) ::_exit(3);
        const int done = r.crystal;
        if (::write(pipeFds[1], &done, sizeof done) != sizeof done) ::_exit(4);
      }
      ::_exit(0);
    }
    ::close(pipeFds[1]);
    // The parent has closed its own writing end, so a read returns 0 once the child is gone.
    // Otherwise the reads here and below would wait forever after the child's death.
    int v = 0;
    ASSERT_EQ(::read(pipeFds[0], &v, sizeof v), static_cast<ssize_t>(sizeof v));
    ASSERT_EQ(v, kReady);
    // The kill waits for a first finished save and then lands up to three saves' time later, so
    // it falls inside a save however slow a loaded machine makes one.
    const auto readyAt = std::chrono::steady_clock::now();
    int acked = last;
    const bool savedOnce = ::read(pipeFds[0], &v, sizeof v) == sizeof v;
    if (savedOnce) acked = v;
    const auto oneSave = std::chrono::steady_clock::now() - readyAt;
    if (savedOnce) {
      // The first save serves as the measure: if it took 2 ms and the random factor is 1.5, the
      // kill comes 3 ms later.
      std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::nanoseconds>(oneSave * savesLong(rng)));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    // Waiting for the child makes sure it is gone before the folder is read, and leaves no zombie
    // process behind.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (WIFSIGNALED(status)) ++kills;
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "child failed to save";
    ASSERT_TRUE(savedOnce) << "child ended without a finished save";

    while (::read(pipeFds[0], &v, sizeof v) == sizeof v) acked = v;
    ::close(pipeFds[0]);
    savesSeen += acked - last;

    SCOPED_TRACE("round " + std::to_string(round));
    const SaveData& r = Boot();
    ASSERT_EQ(SaveData::Origin(), RecordOrigin::Stored) << log_;
    // If 57 was the last report, the disk may hold 57 or 58: save 58 may have been completed and
    // the child killed before it could report it.
    ASSERT_TRUE(r.crystal == acked || r.crystal == acked + 1)
        << "loaded " << r.crystal << ", last finished save " << acked;
    // The two counters are changed together before each save, so a file mixed from two records
    // would break the factor of three.
    ASSERT_EQ(r.totalTapCount, r.crystal * 3);
    ASSERT_EQ(r.heroName, heroName);
    last = r.crystal;
  }
  // Guards against an empty success, such as children that all ended by themselves before the
  // signal arrived.
  EXPECT_GT(kills, 0);
  EXPECT_GT(savesSeen, 0) << "the children never got to save; the test showed nothing";
}

// ---------------------------------------------------------------------------------------------
// A crash at every file operation of a save and of the recovery from a damaged record: the store is
// stopped dead at operation N (for every N), and a fresh start over what it left must give back at
// least the newest progress whose save had returned.

struct SimulatedCrash {};

// Every text the folder holds under a moved-aside name.
std::vector<std::string> AsideTexts(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().filename().string().find(".bad-") != std::string::npos) out.push_back(ReadFile(e.path()));
  }
  return out;
}

// The operation counter starts at 0 and only grows, so it never equals this value.
constexpr int kNoCrash = -1;
constexpr std::string_view kDamaged = "{\"heroName\":\"Mid";
constexpr std::string_view kDamagedBackup = "\x01\x02 not a record";

// What the crashing run did: the progress of every save that returned, and how many file
// operations it got through.
struct CrashRun {
  std::vector<int> acked;
  // Counts operations that were let through; the one at which the run stopped is not included.
  int operations = 0;
  bool crashed = false;
};

// The members are public because the scenarios' lambdas call TwoSaves from outside the class. The
// log is discarded, as thousands of recoveries would flood the output.
class RecordCrashTest : public ::testing::Test {
 public:
  void SetUp() override {
    previousSink_ = Log::SetSink([](LogLevel, std::string_view) {});
  }
  void TearDown() override {
    SaveData::SetStore(nullptr);
    store_.reset();
    Log::SetSink(previousSink_);
    for (const fs::path& f : folders_) {
      std::error_code ec;
      fs::remove_all(f, ec);
    }
  }

  // Memory-backed where there is one: the test makes some thousand fsyncs, which prove nothing here.
  fs::path NewFolder() {
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::path(::testing::TempDir());
    std::string pattern = (base / "orvane-crash-XXXXXX").string();
    // An ASSERT returns without a value, so it can't be used in a function that returns something;
    // EXPECT records the failure and goes on.
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
    folders_.push_back(pattern);
    return pattern;
  }

  // A fresh process over `folder`, whose store stops dead before file operation `crashAt`.
  SaveData& Boot(const fs::path& folder, int crashAt, int* count = nullptr) {
    // Detached before the assignment below destroys the old store, so the record never points to a
    // dead one.
    SaveData::SetStore(nullptr);
    store_ = std::make_unique<FilePreferenceStore>(folder);
    if (crashAt != kNoCrash || count) {
      // With crashAt 3, operations 0, 1 and 2 run and the count ends at 3; the next one throws
      // before it takes effect. The counter then stands still, so any later operation on this
      // store throws as well and the dead process can't touch the disk again.
      store_->SetFileOpHook([crashAt, count, n = 0](std::string_view, const fs::path&) mutable {
        if (n == crashAt) throw SimulatedCrash{};
        ++n;
        if (count) *count = n;
      });
    }
    SaveData::SetStore(store_.get());
    return SaveData::Instance();
  }

  // Two saves of progress 1 and 2, so the folder holds a record and its last good copy.
  void TwoSaves(const fs::path& folder) {
    SaveData& r = Boot(folder, kNoCrash);
    r.heroName = "Keeper";
    for (int progress : {1, 2}) {
      r.totalTapCount = progress;
      ASSERT_TRUE(SaveData::Save());
    }
  }

  // Starts over `folder` and saves progress 10 and 11, stopping dead at operation `crashAt`.
  CrashRun StartAndSave(const fs::path& folder, int crashAt) {
    CrashRun run;
    try {
      SaveData& r = Boot(folder, crashAt, &run.operations);
      // Reached only if the load finished. A crash during the start leaves the list empty, and the
      // caller then falls back on what the folder held.
      run.acked.push_back(r.totalTapCount);  // what the start recovered counts as progress
      for (int progress : {10, 11}) {
        r.totalTapCount = progress;
        if (SaveData::Save()) run.acked.push_back(progress);
      }
    } catch (const SimulatedCrash&) {
      run.crashed = true;
    }
    // Drops whatever the stopped run had in memory, so the next start sees only the folder. It
    // must also happen before returning, because the hook holds a pointer into the local run.
    SaveData::SetStore(nullptr);
    store_.reset();
    return run;
  }

  // After a crash: the next start, and the one after it, give back at least the newest progress
  // that was acknowledged, and never a new player.
  void ExpectRecovered(const fs::path& folder, int newestAcked, const std::vector<int>& allowed) {
    // The second start shows that the first left the folder in good order and did not just recover
    // in memory.
    for (int start = 0; start < 2; ++start) {
      SCOPED_TRACE(start == 0 ? "first start after the crash" : "second start");
      const SaveData& r = Boot(folder, kNoCrash);
      const RecordOrigin origin = SaveData::Origin();
      EXPECT_TRUE(origin == RecordOrigin::Stored || origin == RecordOrigin::LastGoodCopy)
          << "origin " << static_cast<int>(origin);
      EXPECT_EQ(r.heroName, "Keeper");
      // A lower bound and a list together: after a crash in the last save the newest is 10, so
      // both 10 and 11 are fine, while 2 would be lost progress and any other number a corrupt
      // record.
      EXPECT_GE(r.totalTapCount, newestAcked);
      EXPECT_THAT(allowed, ::testing::Contains(r.totalTapCount));
    }
  }

  std::unique_ptr<FilePreferenceStore> store_;
  std::vector<fs::path> folders_;
  Log::Sink previousSink_;
};

struct Scenario {
  const char* name;
  // Leaves the folder as the crashing run finds it; returns the progress a start must recover.
  std::function<void(RecordCrashTest&, const fs::path&)> prepare;
  // 2 when the record is intact, 1 when a start has to fall back on the backup of the two saves.
  int recovered;
};

TEST_F(RecordCrashTest, AKillAtAnyFileOperationOfSaveOrRecoveryLosesNoAcknowledgedProgress) {
  const Scenario scenarios[] = {
      {"saving over an intact record", [](RecordCrashTest& t, const fs::path& f) { t.TwoSaves(f); }, 2},
      {"recovering from a damaged record",
       [](RecordCrashTest& t, const fs::path& f) {
         t.TwoSaves(f);
         WriteFile(FilePreferenceStore(f).PathFor("SaveData"), kDamaged);
       },
       1},
      {"recovering when the record itself is gone",
       [](RecordCrashTest& t, const fs::path& f) {
         t.TwoSaves(f);
         fs::remove(FilePreferenceStore(f).PathFor("SaveData"));
       },
       1},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    // How many file operations the whole run takes when nothing goes wrong.
    const fs::path clean = NewFolder();
    s.prepare(*this, clean);
    // A run without a crash measures how many operations there are to stop at, and proves that the
    // scenario recovers what it claims.
    const CrashRun full = StartAndSave(clean, kNoCrash);
    ASSERT_FALSE(full.crashed);
    ASSERT_EQ(full.acked, (std::vector<int>{s.recovered, 10, 11}));
    // Too few operations would mean the hook is hardly called and the loop below tests almost
    // nothing.
    ASSERT_GT(full.operations, 10);
    std::printf("  %s: %d file operations, a crash before each\n", s.name, full.operations);

    // The upper end is included on purpose: with 30 operations, 0 to 29 crash and 30 runs to the
    // end as a control. This needs each run to make the same number of operations.
    for (int at = 0; at <= full.operations; ++at) {
      SCOPED_TRACE("crash before file operation " + std::to_string(at));
      const fs::path folder = NewFolder();
      s.prepare(*this, folder);
      const CrashRun run = StartAndSave(folder, at);
      EXPECT_EQ(run.crashed, at < full.operations);
      // Before the start finished, the progress to keep is what the folder held.
      const int newest = run.acked.empty() ? s.recovered : run.acked.back();
      ExpectRecovered(folder, newest, {s.recovered, 10, 11});
      // The scenario is picked by a word in its name, so renaming it would silently turn this
      // check off. In the others no damaged text exists to be kept.
      if (s.recovered == 1 && std::string_view(s.name).find("damaged") != std::string_view::npos) {
        EXPECT_THAT(AsideTexts(folder), ::testing::Contains(std::string(kDamaged)))
            << "the damaged text is kept";
      }
      // Stops at the first crash point that fails; the following ones would mostly repeat the same
      // message.
      if (HasFailure()) return;
    }
  }
}

// Both copies damaged: nothing to recover, but a crash anywhere in the start and the first saves
// never loses either damaged text.
TEST_F(RecordCrashTest, ACrashNeverDestroysADamagedCopy) {
  auto prepare = [&](const fs::path& f) {
    TwoSaves(f);
    FilePreferenceStore files(f);
    WriteFile(files.PathFor("SaveData"), kDamaged);
    // The two damaged texts differ, so the checks can tell which of them was kept.
    WriteFile(files.BackupPathFor("SaveData"), kDamagedBackup);
  };
  const fs::path clean = NewFolder();
  prepare(clean);
  const CrashRun full = StartAndSave(clean, kNoCrash);
  ASSERT_FALSE(full.crashed);
  for (int at = 0; at <= full.operations; ++at) {
    SCOPED_TRACE("crash before file operation " + std::to_string(at));
    const fs::path folder = NewFolder();
    prepare(folder);
    StartAndSave(folder, at);
    // This start finishes whatever the crash interrupted, so the set-aside files are looked at
    // only after it.
    const SaveData& r = Boot(folder, kNoCrash);
    const auto aside = AsideTexts(folder);
    EXPECT_THAT(aside, ::testing::Contains(std::string(kDamaged)));
    EXPECT_THAT(aside, ::testing::Contains(std::string(kDamagedBackup)));
    // 0 is a new player, when the crash came before the first save took hold; 10 and 11 are the
    // saved steps. The earlier 1 and 2 can't return, since both files were overwritten.
    EXPECT_TRUE(r.totalTapCount == 0 || r.totalTapCount == 10 || r.totalTapCount == 11) << r.totalTapCount;
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace orv
