#pragma once
// What a set of bot runs says about the balance: the event log as CSV, and the figures of
// docs/CONTENT.md measured beside their targets.
#include <string>
#include <vector>

#include "tools/sim/sim_bot.h"

namespace orv::sim {

std::string EventsCsv(const std::vector<RunResult>& runs);

struct Figure {
  std::string name;
  std::string target;     // as the intent states it
  double low = 0, high = 0;  // the accepted range (target with its tolerance)
  double measured = -1;   // mean over the runs that reached it; -1 when none did
  int reached = 0, runs = 0;
  bool Met() const { return reached == runs && runs > 0 && measured >= low && measured <= high; }
};

// The balance figures: map clear times of the first run (maps 0-3), first reincarnation, tap share
// at the map 3 clear, and the second run's time to the gate against the first's.
std::vector<Figure> BalanceFigures(const std::vector<RunResult>& runs);
std::string FiguresTable(const std::vector<Figure>& figures);

}  // namespace orv::sim
