/*
 * Turns server answers into SeverUserData records and a record back into the form the game posts.
 * One table of field names and members drives reading, posting and integer conversion, so the
 * three agree on what each position means. ParseSeverUserDataArray notes in textsGiven which texts
 * arrived, and SetIntegerData later uses those bits to tell an absent text from a bad one.
 */
#include "game/online/sever_user_data.h"

#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>

#include "game/core/json_limits.h"
#include "game/core/save_data.h"

namespace orv {

namespace {

using TextField = std::string SeverUserData::*;
// The order matters: position i is bit i of textsGiven, SetIntegerData picks positions 2 to 9, and
// SummaryForm posts the first 14. "oldtime" stands last so that it is read but not posted.
constexpr std::array<std::pair<const char*, TextField>, 15> kTextFields{{
    {"uid", &SeverUserData::uid},
    {"name", &SeverUserData::name},
    {"heroimage", &SeverUserData::heroimage},
    {"tenseicount", &SeverUserData::tenseicount},
    {"mugenstage", &SeverUserData::mugenstage},
    {"kakin", &SeverUserData::kakin},
    {"tap", &SeverUserData::tap},
    {"boss", &SeverUserData::boss},
    {"kakera", &SeverUserData::kakera},
    {"crystal", &SeverUserData::crystal},
    {"battle", &SeverUserData::battle},
    {"win", &SeverUserData::win},
    {"lose", &SeverUserData::lose},
    {"localnum", &SeverUserData::localnum},
    {"oldtime", &SeverUserData::oldtime},
}};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::optional<int> ParseInt32(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Catches empty text, text of white space alone and a lone sign.
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Lets 2147483648 through for now, since with a minus sign it is the smallest int; the range
    // check after the sign refuses it as a positive. Stopping here also keeps a long run of digits
    // from overflowing the 64-bit value.
    if (value > std::int64_t{std::numeric_limits<int>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min()) return std::nullopt;
  return static_cast<int>(value);
}

// Relies on textsGiven, which the parser sets. A record filled by hand has no bits set, so all
// eight integers become 0 whatever its texts say.
void SeverUserData::SetIntegerData() {
  const std::array<std::pair<std::size_t, int SeverUserData::*>, 8> fields{{
      {2, &SeverUserData::int_heroimage},
      {3, &SeverUserData::int_tenseicount},
      {4, &SeverUserData::int_mugenstage},
      {5, &SeverUserData::int_kakin},
      {6, &SeverUserData::int_tap},
      {7, &SeverUserData::int_boss},
      {8, &SeverUserData::int_kakera},
      {9, &SeverUserData::int_crystal},
  }};
  for (const auto& [index, target] : fields) {
    // An empty string that did arrive has its bit set, so it fails the parse and ends the series,
    // unlike an absent key.
    if (!(textsGiven & (1u << index))) {
      this->*target = 0;
      continue;
    }
    const auto value = ParseInt32(this->*kTextFields[index].second);
    if (!value) return;
    this->*target = *value;
  }
}

FormFields SeverUserData::SummaryForm() const {
  FormFields form;
  form.reserve(14);
  for (std::size_t i = 0; i < 14; ++i) form.emplace_back(kTextFields[i].first, this->*kTextFields[i].second);
  return form;
}

std::optional<std::vector<SeverUserData>> ParseSeverUserDataArray(std::string_view text) {
  // Records are two levels deep and the longest list is a ranking of some hundred rows: anything
  // far past that is refused before the parser spends time and memory on it.
  const JsonShape shape = MeasureJson(text, kMaxAnswerDepth);
  if (shape.depth > kMaxAnswerDepth || shape.values > kMaxAnswerValues) return std::nullopt;
  // With exceptions off, malformed text yields a discarded value, which the array check below
  // refuses.
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_array()) return std::nullopt;
  std::vector<SeverUserData> out;
  out.reserve(doc.size());
  for (const nlohmann::json& item : doc) {
    if (!item.is_object()) return std::nullopt;
    SeverUserData& d = out.emplace_back();
    for (std::size_t i = 0; i < kTextFields.size(); ++i) {
      const auto it = item.find(kTextFields[i].first);
      // The bit stays unset and the text stays empty; keys outside the table are never looked at.
      if (it == item.end() || it->is_null()) continue;
      if (it->is_string()) {
        d.*kTextFields[i].second = it->get<std::string>();
      } else if (it->is_number_integer()) {
        // A bare 42 becomes "42", the same text a quoted value would give. Fractions and booleans
        // refuse the whole answer.
        d.*kTextFields[i].second = it->dump();  // a lenient server writing numbers bare
      } else {
        return std::nullopt;
      }
      d.textsGiven |= 1u << i;
    }
    // Other players' names are shown in labels: no longer than the game lets anyone type one.
    CutToCodePoints(d.name, SaveData::kMaxHeroNameChars);
    if (const auto it = item.find("nowtime"); it != item.end() && !it->is_null()) {
      // Saturated, never wrapped: the caller decides whether such a clock is usable.
      constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
      // The unsigned test comes first because the library's integer test is also true for unsigned
      // numbers, and a value above the signed maximum must be clamped before the cast.
      if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        d.nowtime = v > static_cast<std::uint64_t>(kMax) ? kMax : static_cast<std::int64_t>(v);
      } else if (it->is_number_integer()) {
        d.nowtime = it->get<std::int64_t>();
      } else if (it->is_number_float()) {
        const double v = it->get<double>();
        // The bounds lie just inside the 64-bit range, so the cast is defined. An integer too long
        // for 64 bits is parsed as floating point and is refused here; 1700000000.9 becomes
        // 1700000000.
        if (!(v > -9.2e18 && v < 9.2e18)) return std::nullopt;
        d.nowtime = static_cast<std::int64_t>(v);
      } else {
        return std::nullopt;
      }
    }
  }
  return out;
}

}  // namespace orv
