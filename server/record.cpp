/*
 * Turns outside text into checked values and builds the ids that lists and opponents go by.
 * ParseInt32 and CleanText return nullopt for input they refuse; the Split functions return false
 * and leave their outputs untouched. HandleFor appends an index to a list id and SplitHandle takes
 * it off again, giving the list id that SplitListId resolves to a row and a secret. Ids are base
 * 36 throughout, with digits 0-9 then a-z.
 */
#include "server/record.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace orv::server {
namespace {

int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

bool IsIdChars(std::string_view s, size_t length) {
  return s.size() == length && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
         });
}

// Characters that draw nothing or turn the text around: format characters (bidirectional
// controls, zero-width spaces and joiners, the byte-order mark, tags) and line separators. In a
// name they can hide a copy of someone else's or reverse the ranking row around it.
bool Invisible(uint32_t cp) {
  static constexpr std::pair<uint32_t, uint32_t> kRanges[] = {
      {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
      {0x070F, 0x070F},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},
      {0x2028, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},
      {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F},
      {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
  };
  for (const auto& [lo, hi] : kRanges) {
    if (cp >= lo && cp <= hi) return true;
  }
  return false;
}

}  // namespace

// Added in 64 bits, so a total past the int32 range stops at its limit instead of overflowing.
int32_t PlayerRecord::ShownBattle() const { return Clamp32(int64_t{summary.battle} + defBattle); }
int32_t PlayerRecord::ShownWin() const { return Clamp32(int64_t{summary.win} + defWin); }
int32_t PlayerRecord::ShownLose() const { return Clamp32(int64_t{summary.lose} + defLose); }

std::optional<int32_t> ParseInt32(std::string_view text) {
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  // A lone "-" is empty by now and refused. At most 12 digits, leading zeros included, keep v far
  // from int64 overflow, so the range check below can be made once at the end.
  if (text.empty() || text.size() > 12) return std::nullopt;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (negative) v = -v;
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(v);
}

std::optional<std::string> CleanText(std::string_view text, size_t maxChars) {
  std::string out;
  // A UTF-8 character takes at most four bytes.
  out.reserve(std::min(text.size(), maxChars * 4));
  size_t chars = 0;
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t len = 0;
    uint32_t cp = 0;
    if (lead < 0x80) {
      len = 1;
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      len = 2;
      cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      len = 3;
      cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      len = 4;
      cp = lead & 0x07;
    } else {
      return std::nullopt;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + len > text.size()) return std::nullopt;
    for (size_t k = 1; k < len; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static constexpr uint32_t kMinForLength[] = {0, 0, 0x80, 0x800, 0x10000};
    // The bytes C0 80 decode to 0 with len 2, which is below 0x80, so this overlong zero is
    // refused.
    if (cp < kMinForLength[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return std::nullopt;
    }
    const bool control = cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
    // Control and invisible characters are dropped without counting towards maxChars and without
    // failing the text.
    if (!control && !Invisible(cp)) {
      if (chars == maxChars) {
        // Keep validating the rest so a bad tail is still refused, but store nothing more.
        i += len;
        continue;
      }
      out.append(text.substr(i, len));
      ++chars;
    }
    i += len;
  }
  return out;
}

bool IsUid(std::string_view s) { return IsIdChars(s, kUidLength); }
bool IsHandle(std::string_view s) { return IsIdChars(s, kHandleLength); }

namespace {
constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
// Holds only for characters IsIdChars accepts: '7' gives 7, 'a' gives 10, 'z' gives 35.
int DigitValue(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }
}  // namespace

std::string HandleFor(std::string_view listId, size_t index) {
  std::string h(listId);
  // Index 47 is 1 * 36 + 11 and becomes "1b". Two digits tell 1296 indexes apart; 1296 itself
  // would wrap to "00".
  h += kDigits[(index / 36) % 36];
  h += kDigits[index % 36];
  return h;
}

bool SplitHandle(std::string_view handle, std::string* listId, size_t* index) {
  if (!IsHandle(handle)) return false;
  *listId = std::string(handle.substr(0, kListIdLength));
  *index = static_cast<size_t>(DigitValue(handle[kListIdLength]) * 36 +
                               DigitValue(handle[kListIdLength + 1]));
  return true;
}

namespace {
// The first kListRowDigits characters of a secret as a number below kListRowLimit.
int64_t Blind(std::string_view secret) {
  int64_t v = 0;
  // The secret must have at least kListRowDigits characters, as the loop doesn't check its length.
  for (size_t i = 0; i < kListRowDigits; ++i) v = v * 36 + DigitValue(secret[i]);
  return v;
}
}  // namespace

std::string ListIdFor(int64_t row, std::string_view secret) {
  std::string id(secret);
  // The row is shifted by a number taken from the secret, wrapping at kListRowLimit. If Blind
  // gives 5, row 7 is written as 12, whose last digit is "c".
  int64_t v = (row + Blind(secret)) % kListRowLimit;
  std::string digits(kListRowDigits, '0');
  // Filled from the last digit back; unused places keep their '0', so the id has a fixed length
  // and can be split by position.
  for (size_t i = kListRowDigits; i-- > 0; v /= 36) digits[i] = kDigits[v % 36];
  return id + digits;
}

bool SplitListId(std::string_view listId, int64_t* row, std::string* secret) {
  if (!IsIdChars(listId, kListIdLength)) return false;
  *secret = std::string(listId.substr(0, kListSecretLength));
  // Undoes the shift of ListIdFor: 12 less 5 is row 7 again. Adding kListRowLimit before the
  // modulo keeps a wrapped value from going negative: 4 less 5 becomes kListRowLimit - 1.
  int64_t v = 0;
  for (char c : listId.substr(kListSecretLength)) v = v * 36 + DigitValue(c);
  *row = (v - Blind(*secret) + kListRowLimit) % kListRowLimit;
  return true;
}

}  // namespace orv::server
