#pragma once
// A player's record as the server keeps it, and the text rules for the fields the game sends.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orv::server {

// What one summary post carries (everything but the user id is the game's own view of itself).
struct PlayerSummary {
  std::string uid;
  std::string name;
  int32_t heroimage = 0;
  int32_t tenseicount = 0;
  int32_t mugenstage = 0;
  int32_t kakin = 0;
  int32_t tap = 0;
  int32_t boss = 0;
  int32_t kakera = 0;
  int32_t crystal = 0;
  int32_t battle = 0;  // the player's own attacks, as the game counts them
  int32_t win = 0;
  int32_t lose = 0;
  std::string localnum;
};

// The stored record: the last summary plus the defence results other players reported. The
// summary post overwrites only its own fields, so a player's next post never wipes the results
// of battles fought against their boss in the meantime.
struct PlayerRecord {
  PlayerSummary summary;
  int64_t defBattle = 0;
  int64_t defWin = 0;
  int64_t defLose = 0;
  int64_t updatedAt = 0;

  // Totals shown to anyone: attacks plus defences, clamped to what the game's 32-bit parse takes.
  int32_t ShownBattle() const;
  int32_t ShownWin() const;
  int32_t ShownLose() const;
};

// Field limits. The game lets a name be typed freely; the server keeps the first kMaxNameChars
// code points.
inline constexpr size_t kMaxNameChars = 24;
inline constexpr size_t kMaxLocalnumChars = 8;
inline constexpr size_t kUidLength = 12;     // what the game generates
inline constexpr size_t kHandleLength = 24;  // opponent handles: never the shape of a real id
inline constexpr size_t kListIdLength = 22;  // a handle is its list's id and two index characters

// Decimal text of a 32-bit signed integer: an optional "-" and digits, nothing else.
std::optional<int32_t> ParseInt32(std::string_view text);

// nullopt when the text is not valid UTF-8; otherwise the text cut to at most maxChars code points
// with control characters and invisible format characters (bidirectional controls, zero-width
// characters, the byte-order mark) removed: they would break or disguise other players' labels.
std::optional<std::string> CleanText(std::string_view text, size_t maxChars);

bool IsUid(std::string_view s);     // kUidLength characters of [0-9a-z]
bool IsHandle(std::string_view s);  // kHandleLength characters of [0-9a-z]

// Entry `index` (below 36 * 36) of list `listId`, and back; false when not a handle.
std::string HandleFor(std::string_view listId, size_t index);
bool SplitHandle(std::string_view handle, std::string* listId, size_t* index);

// A list id is the list's secret (kListSecretLength random characters, which a lookup must
// match: row numbers are guessable) and its row number blinded by the secret, so the whole id
// reads as random while lists are stored in the order they are handed out.
inline constexpr size_t kListSecretLength = 13;                             // 67 random bits
inline constexpr size_t kListRowDigits = kListIdLength - kListSecretLength;  // 9
inline constexpr int64_t kListRowLimit = 101559956668416;                   // 36^9
// `row` in [0, kListRowLimit), `secret` kListSecretLength of [0-9a-z].
std::string ListIdFor(int64_t row, std::string_view secret);
bool SplitListId(std::string_view listId, int64_t* row, std::string* secret);

}  // namespace orv::server
