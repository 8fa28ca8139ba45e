/*
 * Checks the text form of a record from both ends: an exported line must come back as the same
 * record, and each way of spoiling a line must give its own refusal. The cases start from
 * PlayedRecord, whose values are picked to strain the writer and the reader. The last test pins
 * the base64 and CRC helpers to known values, since a round trip alone would not notice an error
 * made alike in both directions.
 */
#include "game/core/record_transfer.h"

#include <gtest/gtest.h>

#include <string>

#include "game/core/test_record.h"

namespace orv {
namespace {

SaveData PlayedRecord() {
  SaveData r;
  FillElementRecords(r);
  // Quotes need escaping and the other letters are multi-byte UTF-8, so both paths of the text
  // writer's loop are used.
  r.heroName = "勇者 \"Ann\"";
  r.userId = "abc123def456";
  // 123.456 has no exact float form, so this shows whether the written digits lead back to the
  // same float.
  r.goldSet = {7, 123.456f};
  r.heroLevel = 321;
  r.stageNumberList[3] = 42;
  r.soubiStokList = {4, 1, 9};
  r.friendDataList[2].emplace();
  r.friendDataList[2]->friendLevel = 17;
  r.firstLoginTime = {2026, 12, 24, 18, 30, 5};
  return r;
}

TEST(RecordLine, RoundTripGivesTheIdenticalRecord) {
  const SaveData original = PlayedRecord();
  const std::string line = ExportRecordLine(original);
  EXPECT_TRUE(line.starts_with(kRecordLinePrefix));
  EXPECT_EQ(line.find_first_of("\n\r "), std::string::npos) << "one line, no blanks";
  const ImportedRecord back = ImportRecordLine("  " + line + "\r\n");  // as pasted
  ASSERT_EQ(back.refusal, ImportRefusal::None) << back.why;
  ASSERT_TRUE(back.record);
  EXPECT_EQ(back.record->ToJson(), original.ToJson());
}

TEST(RecordLine, BrokenOrForeignLinesAreRefused) {
  const std::string line = ExportRecordLine(PlayedRecord());
  const std::string prefix(kRecordLinePrefix);
  // Gives any document a valid prefix and checksum, so a refusal must come from the document
  // itself.
  const auto wrap = [&](const std::string& doc) {
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(Crc32(doc)));
    return prefix + Base64Encode(doc) + ":" + crc;
  };
  SaveData holed = PlayedRecord();
  holed.skillDataList[4].reset();
  std::string flipped = line;
  // Swaps in another base64 letter, so the text still decodes and only the checksum can tell.
  flipped[prefix.size() + 10] = flipped[prefix.size() + 10] == 'A' ? 'B' : 'A';
  struct Case { const char* name; std::string text; ImportRefusal refusal; };
  const Case cases[] = {
      {"empty", "", ImportRefusal::Empty},
      {"blanks", " \n\t", ImportRefusal::Empty},
      {"foreign text", "hello there", ImportRefusal::Foreign},
      {"a bare document", PlayedRecord().ToJson(), ImportRefusal::Foreign},
      {"cut in half", line.substr(0, line.size() / 2), ImportRefusal::Damaged},
      {"last digit lost", line.substr(0, line.size() - 1), ImportRefusal::Damaged},
      {"checksum lost", line.substr(0, line.rfind(':')), ImportRefusal::Damaged},
      {"one letter changed", flipped, ImportRefusal::Damaged},
      {"prefix only", prefix, ImportRefusal::Damaged},
      {"not json", wrap("not json"), ImportRefusal::NotARecord},
      {"an empty object", wrap("{}"), ImportRefusal::NotARecord},
      {"a member of the wrong type", wrap(R"({"heroLevel":"many"})"), ImportRefusal::NotARecord},
      {"an element entry missing", ExportRecordLine(holed), ImportRefusal::NotARecord},
  };
  for (const Case& c : cases) {
    const ImportedRecord r = ImportRecordLine(c.text);
    EXPECT_EQ(r.refusal, c.refusal) << c.name << ": " << r.why;
    EXPECT_FALSE(r.record) << c.name;
    EXPECT_FALSE(r.why.empty()) << c.name;
  }
}

TEST(RecordLine, ADocumentMissingOneMemberIsNotWhole) {
  std::string doc = PlayedRecord().ToJson();
  const std::size_t at = doc.find("\"heroLevel\"");
  ASSERT_NE(at, std::string::npos);
  // Removes the name, the value and the comma after it, so the rest is still valid JSON and the
  // missing member is its one flaw.
  doc.erase(at, doc.find(',', at) - at + 1);
  std::string why;
  EXPECT_FALSE(ParseCompleteRecord(doc, why));
  EXPECT_EQ(why, "no member heroLevel");
}

TEST(RecordLine, Base64AndCrcMatchTheirStandards) {
  struct Case { const char* plain; const char* encoded; };
  // Lengths 0 to 6 cover each remainder of a division by three, and so each amount of padding,
  // twice or more.
  for (Case c : {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"},
                 Case{"foob", "Zm9vYg=="}, Case{"fooba", "Zm9vYmE="}, Case{"foobar", "Zm9vYmFy"}}) {
    EXPECT_EQ(Base64Encode(c.plain), c.encoded);
    std::string back;
    EXPECT_TRUE(Base64Decode(c.encoded, back));
    EXPECT_EQ(back, c.plain);
  }
  std::string out;
  // In turn: a length that is not a multiple of four, padding in the second place, a letter after
  // padding, and a character outside the alphabet.
  for (const char* bad : {"Zg=", "Z===", "Zg=a", "Zm9*"}) EXPECT_FALSE(Base64Decode(bad, out)) << bad;
  EXPECT_EQ(Crc32("123456789"), 0xcbf43926u);
}

}  // namespace
}  // namespace orv
