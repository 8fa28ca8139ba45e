/*
 * Turns a saved record into one line of printable text and back. Export wraps the JSON document in
 * base64 and appends a CRC-32 of the raw document. Import peels these layers off in turn and stops
 * at the first that does not hold, so the refusal tells how far the line got: blanks, prefix,
 * checksum length, encoding, checksum, record, element lists. An imported document reaches the
 * JSON parser only after its checksum has matched.
 */
#include "game/core/record_transfer.h"

#include <array>
#include <cstdio>

#include <nlohmann/json.hpp>

namespace orv {
namespace {

// The position of a character here is its 6-bit value and has to agree with Base64Value, or
// encoded text would decode to other bytes.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

std::string_view Trim(std::string_view s) {
  constexpr std::string_view kBlank = " \t\r\n";
  const std::size_t first = s.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlank) - first + 1);
}

std::string Hex8(std::uint32_t v) {
  // Eight digits and the terminating zero. Import compares this text as it stands, so a checksum
  // retyped in capital letters does not match.
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(v));
  return buf;
}

template <class List>
bool Full(const List& list) {
  for (const auto& e : list)
    if (!e) return false;
  return true;
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  // Rounds up to whole groups of four: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // The unsigned casts keep a byte of 0x80 or more from sign-extending over its neighbours.
    // "foo" gives 0x666f6f, whose 6-bit parts 25, 38, 61 and 47 are "Zm9v".
    const std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16 | static_cast<std::uint8_t>(bytes[i + 1]) << 8 |
                            static_cast<std::uint8_t>(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(v >> s) & 63];
  }
  if (const std::size_t rest = bytes.size() - i; rest > 0) {
    std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

bool Base64Decode(std::string_view text, std::string& bytes) {
  bytes.clear();
  if (text.size() % 4 != 0) return false;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // Only the last group may be padded. In an earlier one pad stays 0, so Base64Value meets the
    // '=' and the text is refused.
    const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
    if (pad == 1 && text[i + 2] == '=') return false;  // "x=y=" is not padding
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      // Padded places count as zero bits, which keeps v at 24 bits and the byte shifts below the
      // same for every group.
      const int d = k >= 4 - pad ? 0 : Base64Value(text[i + static_cast<std::size_t>(k)]);
      if (d < 0) return false;
      v = v << 6 | static_cast<std::uint32_t>(d);
    }
    bytes += static_cast<char>(v >> 16);
    if (pad < 2) bytes += static_cast<char>(v >> 8 & 0xff);
    if (pad < 1) bytes += static_cast<char>(v & 0xff);
  }
  return true;
}

std::uint32_t Crc32(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      // The low bit goes first, hence the right shifts and the bit-reversed polynomial.
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  // Starting from all ones makes leading zero bytes change the result; from 0 they would leave no
  // trace.
  std::uint32_t c = 0xffffffffu;
  for (char ch : bytes) c = table[(c ^ static_cast<std::uint8_t>(ch)) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

std::string ExportRecordLine(const SaveData& record) {
  const std::string document = record.ToJson();
  std::string line(kRecordLinePrefix);
  line += Base64Encode(document);
  line += ':';
  line += Hex8(Crc32(document));
  return line;
}

std::unique_ptr<SaveData> ParseCompleteRecord(std::string_view document, std::string& why) {
  SaveDataText parsed = ParseSaveDataText(document);
  if (!parsed.record) {
    why = std::move(parsed.error);
    return nullptr;
  }
  std::unique_ptr<SaveData> record = std::move(parsed.record);
  // The reader fills missing members with defaults, which suits an older stored document but not
  // a line that claims to be a whole record.
  const nlohmann::json j = nlohmann::json::parse(document, nullptr, false);
  bool complete = j.is_object();
  SaveData::ForEachField(*record, [&](std::string_view name, const auto&) {
    if (complete && !j.contains(std::string(name))) {
      complete = false;
      why = "no member " + std::string(name);
    }
  });
  if (!complete) {
    if (why.empty()) why = "not an object";
    return nullptr;
  }
  return record;
}

ImportedRecord ImportRecordLine(std::string_view line) {
  ImportedRecord result;
  const auto refuse = [&](ImportRefusal r, std::string why) {
    result.refusal = r;
    result.why = std::move(why);
    // The lambda holds result by reference, so a plain return would try to copy it, which its
    // unique_ptr forbids.
    return std::move(result);
  };
  line = Trim(line);
  if (line.empty()) return refuse(ImportRefusal::Empty, "empty text");
  if (!line.starts_with(kRecordLinePrefix)) return refuse(ImportRefusal::Foreign, "not a saved-record line");
  line.remove_prefix(kRecordLinePrefix.size());
  // Base64 has no ':', so in an exported line the last colon is the one before the checksum.
  const std::size_t colon = line.rfind(':');
  if (colon == std::string_view::npos || line.size() - colon - 1 != 8)
    return refuse(ImportRefusal::Damaged, "no checksum at the end");
  std::string document;
  if (!Base64Decode(line.substr(0, colon), document)) return refuse(ImportRefusal::Damaged, "broken encoding");
  if (Hex8(Crc32(document)) != line.substr(colon + 1)) return refuse(ImportRefusal::Damaged, "checksum differs");
  std::string why;
  result.record = ParseCompleteRecord(document, why);
  if (!result.record) return refuse(ImportRefusal::NotARecord, why);
  // A record past its first start has every element entry; the game reads them unchecked.
  const SaveData& r = *result.record;
  if (r.firstGameSceneBoolInt != 0 && !(Full(r.friendDataList) && Full(r.skillDataList) && Full(r.soubiDataList) &&
                                        Full(r.hihouDataList) && Full(r.bossKakeraList) && Full(r.areaBossKakeraList))) {
    // The record was already placed in result; a refusal must not carry one.
    result.record.reset();
    return refuse(ImportRefusal::NotARecord, "an element list has empty entries");
  }
  return result;
}

}  // namespace orv
