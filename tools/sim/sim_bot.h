#pragma once
// A bot that plays the real game on the headless backend the way the reference player of
// docs/CONTENT.md does: it taps the enemy at a fixed rate, uses skills when they are ready, buys the
// upgrade with the most damage per second per gold, retries a lost map boss once the farm stage
// falls fast enough, walks the field to the area boss once a map is cleared and fights it, takes the
// floor to the next map, reincarnates when the gate is open and progress stalls, and spends stones
// on treasures. It acts only through the canvas and the handlers behind buttons a player can press
// (and only while they are pressable); it never writes the record.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orv::sim {

struct BotOptions {
  double minutes = 10;        // simulated play time
  double tapsPerSecond = 4;
  std::uint64_t seed = 1;
  std::string startRecord;    // a stored record text to start from (empty: a new player)
  double shopEverySeconds = 3;
};

// One line of the event log. `kind`: start, sample, map_clear, boss_win, boss_loss,
// area_boss_win, area_boss_loss, map_enter, reincarnation, treasure, end.
struct SimEvent {
  int run = 0;
  double minute = 0;
  std::string kind;
  int map = 0;
  int stage = 0;          // the stage shown (index + 1)
  int reincarnations = 0;
  double goldLog10 = 0;   // gold held
  double tapDpsLog10 = 0;   // the hero's damage times the tap rate (no criticals or skills)
  double allyDpsLog10 = 0;  // the fighting allies' damage per second
  double tapShare = 0;    // taps' part of the damage dealt in the last five minutes, 0..1
  double mapTapShare = 0; // taps' part of the damage dealt since entering this map (walks back excluded)
  int heroLevel = 0;
  int allies = 0;         // hired
  double progress = 0;    // maps behind the player in this run: map + stage / the map's stages
  std::string detail;
};

struct RunResult {
  std::vector<SimEvent> events;
  int finalMap = 0;
  int finalStage = 0;
  int mapBossesBeaten = 0;
  int reincarnations = 0;
  double wallSeconds = 0;
};

// Plays one run; `progress` (optional) is called now and then with the simulated fraction done.
RunResult PlayRun(const BotOptions& options, int runIndex, const std::function<void(double)>& progress = {});

}  // namespace orv::sim
