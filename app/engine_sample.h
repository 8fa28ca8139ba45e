#pragma once
// The engine's own sample screen (a layout plus one behaviour component), run through the engine's
// main loop on the SDL backend: tap "+" to count and list rows.
#include <filesystem>
#include <vector>

#include "engine/platform/backend.h"

namespace orv {

// Runs until Quit; returns the number of presses counted (for tests and logs).
int RunEngineSample(Backend& backend, const std::vector<std::filesystem::path>& resourceRoots);

}  // namespace orv
