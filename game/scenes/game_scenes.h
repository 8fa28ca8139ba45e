#pragma once
// Everything the game registers on an engine before its first scene: the interface, world and
// physics layers, the settings, and the scenes "Title", "Load", "Map0" … "Map<n>".
#include <string_view>

#include "game/ui/common_canvas.h"

namespace orv {

class Engine;

inline constexpr std::string_view kTitleScene = "Title";
inline constexpr std::string_view kLoadScene = "Load";

// Clears what one run leaves in statics, so a fresh engine is a fresh game.
void ResetRunState();

// Installs the layers and registers the scenes; `settings` must outlive the engine.
void InstallGame(Engine& engine, GameSettings& settings);

void BuildLoadScene(Engine& engine);
void BuildMapScene(Engine& engine, int mapNumber);

}  // namespace orv
