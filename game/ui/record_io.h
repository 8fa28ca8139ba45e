#pragma once
// Saves the player owns: the record copied out as one line of text, and a line brought back in
// place of the record in use (the line format is game/core/record_transfer.h).
#include <string>

#include "game/core/save_data.h"

namespace orv {

class CommonCanvas;
class Engine;

// Stops the battle where it stands and builds the run's numbers and menus again from the record
// in use, the way start-up builds them (reincarnation, an import); the caller loads the map.
void RebuildRunFromRecord(CommonCanvas& canvas);

// The record in use as a line, also put on the clipboard.
std::string ExportRecordToClipboard(Engine& engine);

// Makes `imported` the record in use and rebuilds the run from it the way a start does, ending on
// its field map. The record it replaces is stored first, so the store keeps it as the last good
// copy.
void ApplyImportedRecord(Engine& engine, SaveData&& imported);

// "HERO · Lv. 12 · 1.5 KG": whose record an imported line holds, for the confirmation.
std::string RecordSummary(const SaveData& record);

}  // namespace orv
