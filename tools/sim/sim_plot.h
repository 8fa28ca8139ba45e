#pragma once
// A small line plot of the runs' progress (maps behind the player, map + share of its stages, over simulated minutes, one line
// per run), written as a PNG with the asset generator's image and font routines.
#include <string>
#include <vector>

#include "tools/sim/sim_bot.h"

namespace orv::sim {

void WriteProgressPlot(const std::string& path, const std::vector<RunResult>& runs);

}  // namespace orv::sim
