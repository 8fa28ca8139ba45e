#pragma once
// The player's record as one line of text they can keep outside the game and bring back:
//
//   ORVANE-SAVE-1:<base64 of the stored document>:<CRC-32 of the document, 8 hex digits>
//
// The prefix tells our lines from anything else on a clipboard, the checksum catches a line cut
// short or mistyped, and the document inside is the one the preference store holds, so an
// export of any build reads in any later one. Nothing here touches the record in use: an import is
// checked completely first, and the caller decides what to replace.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "game/core/save_data.h"

namespace orv {

inline constexpr std::string_view kRecordLinePrefix = "ORVANE-SAVE-1:";

std::string ExportRecordLine(const SaveData& record);

enum class ImportRefusal {
  None,       // accepted
  Empty,      // nothing to read
  Foreign,    // not one of our lines
  Damaged,    // ours, but cut short or changed (encoding or checksum)
  NotARecord, // the checksum holds but the document is not a complete record
};

struct ImportedRecord {
  std::unique_ptr<SaveData> record;  // set only when accepted
  ImportRefusal refusal = ImportRefusal::None;
  std::string why;  // for the log
};

// Reads a line made by ExportRecordLine; blanks around it (a pasted newline) are ignored.
ImportedRecord ImportRecordLine(std::string_view line);

// Parses and validates a stored document completely without applying it: it must be a record
// the loader reads (ParseSaveDataText) and carry every member an export writes. Null with the
// reason otherwise.
std::unique_ptr<SaveData> ParseCompleteRecord(std::string_view document, std::string& why);

// Helpers of the line form, exposed for tests.
std::string Base64Encode(std::string_view bytes);
bool Base64Decode(std::string_view text, std::string& bytes);
std::uint32_t Crc32(std::string_view bytes);

}  // namespace orv
