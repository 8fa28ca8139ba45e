#pragma once
// The whole game on a backend: the player's record in the data folder, the resource roots, the
// layers and scenes, from the title until the player quits.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "engine/platform/backend.h"
#include "game/ui/common_canvas.h"

namespace orv {

struct GameRunOptions {
  std::vector<std::filesystem::path> resourceRoots;  // hand-made assets first, generated after
  std::filesystem::path dataFolder;                   // empty: DefaultDataFolder()
  GameSettings settings;
  std::optional<std::uint64_t> seed;  // the random generator's; empty: from the OS
};

// Runs until the player quits (or the backend asks to); returns the process exit status.
int RunGame(Backend& backend, GameRunOptions options);

}  // namespace orv
