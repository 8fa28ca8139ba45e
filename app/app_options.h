#pragma once
// Command-line flags of the desktop program.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/backend/sdl/sdl_backend.h"

namespace orv {

struct AppOptions {
  SdlBackendOptions backend;
  std::string dataDir;  // the user's data folder
  // The game's installed data: assets/ (hand-made files and tables) and generated/ (art and
  // sound). --data-root, else $ORVANE_DATA_ROOT, else ../share/orvane-rush beside the program.
  std::string dataRoot;
  // "game" (the game itself, when it is built in), "engine" (the engine's sample screen through its
  // main loop, when the engine is built in) or "backend" (a hand-built frame exercising every kind
  // of draw command).
#if defined(ORVANE_HAVE_GAME)
  std::string sample = "game";
#elif defined(ORVANE_HAVE_ENGINE)
  std::string sample = "engine";
#else
  std::string sample = "backend";
#endif
  bool dev = false;  // the game's developer operations
  std::optional<std::uint64_t> seed;  // --seed: the random generator's seed; empty: from the OS
  std::string serverUrl;  // the game server's base address (--server, else $ORVANE_SERVER_URL, else loopback)
  // The store link page (--store-url, else $ORVANE_STORE_URL, else the game's default) and the ad ids.
  std::string storeUrl;
  std::string adAppId, adBannerId, adInterstitialId;  // empty: the game's defaults
  int maxAnswerKb = 0;  // the largest server answer taken, in KiB (--max-answer-kb); 0: the game's default
  bool help = false;
  bool version = false;
};

// The default data folder: $XDG_DATA_HOME/orvane-rush, else ~/.local/share/orvane-rush.
std::string defaultDataDir();
// $ORVANE_DATA_ROOT when set, else share/orvane-rush beside the folder that holds the program
// (`exe`, normally /proc/self/exe): the same from an install and from the build tree.
std::string defaultDataRoot(const std::string& exe = "/proc/self/exe");
// The resource roots under a data root, searched in this order.
std::vector<std::filesystem::path> resourceRootsOf(const std::string& dataRoot);
// $ORVANE_SERVER_URL when set, else http://127.0.0.1:8080.
std::string defaultServerUrl();

// Accepts "--flag value" and "--flag=value". False with a message for unknown flags or bad values.
bool parseAppOptions(const std::vector<std::string>& args, AppOptions& out, std::string& error);

std::string appUsage(const std::string& program);

}  // namespace orv
