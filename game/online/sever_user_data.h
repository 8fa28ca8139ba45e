#pragma once
// One player's record as the game server knows it, in both directions: the summary the game posts
// and the records it reads back (its own, opponents, ranking rows).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/http_client.h"

namespace orv {

struct SeverUserData {
  std::string uid;
  std::string name;
  std::string heroimage;
  std::string tenseicount;
  std::string mugenstage;
  std::string kakin;
  std::string tap;
  std::string boss;
  std::string kakera;
  std::string crystal;
  std::string battle;
  std::string win;
  std::string lose;
  std::string localnum;
  std::string oldtime;
  std::int64_t nowtime = 0;  // the server clock, in the player's own record only
  int int_heroimage = 0;
  int int_tenseicount = 0;
  int int_mugenstage = 0;
  int int_kakin = 0;
  int int_tap = 0;
  int int_boss = 0;
  int int_kakera = 0;
  int int_crystal = 0;

  // Bit i set: text field i arrived (JSON null or an absent key leave it unset, and an unset text
  // converts to 0 rather than stopping the conversion).
  std::uint32_t textsGiven = 0;

  // The eight counted text fields into their int_ fields, in order; the first text that is not a
  // 32-bit decimal integer stops the series and leaves the rest as they were.
  void SetIntegerData();

  // The 14 fields of the summary post, in the server's order.
  FormFields SummaryForm() const;
};

// The standard decimal parse of a 32-bit signed integer: optional surrounding white space, an
// optional sign, digits, nothing else, in range.
std::optional<int> ParseInt32(std::string_view text);

// Answers are far smaller and flatter than this; past it they are refused before parsing.
inline constexpr int kMaxAnswerDepth = 8;
inline constexpr std::size_t kMaxAnswerValues = 20'000;

// A JSON array of records. nullopt when the text is not one: not JSON, not an array, an element
// that is not an object, a text field or `nowtime` of the wrong type.
// Nesting deeper than kMaxAnswerDepth or more than kMaxAnswerValues values is refused unparsed.
std::optional<std::vector<SeverUserData>> ParseSeverUserDataArray(std::string_view text);

}  // namespace orv
