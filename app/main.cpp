// orvane-rush: the desktop program. It runs the game; --sample shows the backend's and the engine's
// sample screens instead.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "app/engine_sample.h"
#include "app/sample_screen.h"
#include "engine/backend/sdl/sdl_backend.h"
#ifdef ORVANE_HAVE_GAME
#include "game/scenes/run_game.h"
#endif

// Exit codes: 2 for a bad command line, 1 for an exception or a failed script, 0 otherwise.
int main(int argc, char** argv) {
  using namespace orv;
  std::vector<std::string> args(argv + 1, argv + argc);
  AppOptions options;
  std::string error;
  std::string program = argc > 0 ? argv[0] : "orvane-rush";
  if (!parseAppOptions(args, options, error)) {
    std::fprintf(stderr, "%s: %s\n\n%s", program.c_str(), error.c_str(), appUsage(program).c_str());
    return 2;
  }
  // Help and version are answered before the backend is created, so they need no display.
  if (options.help) {
    std::fputs(appUsage(program).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("orvane-rush %s\n", ORVANE_VERSION);
    return 0;
  }
  const std::vector<std::filesystem::path> roots = resourceRootsOf(options.dataRoot);
  try {
    SdlBackend backend(options.backend);
#ifdef ORVANE_HAVE_GAME
    if (options.sample == "game") {
      GameRunOptions game;
      game.resourceRoots = roots;
      game.dataFolder = options.dataDir;
      game.settings.dev = options.dev;
      game.seed = options.seed;
      game.settings.serverUrl = options.serverUrl;
      // The flag counts KiB and the setting bytes: 16 becomes 16384. Here and in the lines below,
      // 0 or an empty string means not given and leaves the game's own default in place.
      if (options.maxAnswerKb > 0) game.settings.maxAnswerBytes = static_cast<std::size_t>(options.maxAnswerKb) * 1024;
      if (!options.storeUrl.empty()) game.settings.storeUrl = options.storeUrl;
      if (!options.adAppId.empty()) game.settings.adAppId = options.adAppId;
      if (!options.adBannerId.empty()) game.settings.adBannerId = options.adBannerId;
      if (!options.adInterstitialId.empty()) game.settings.adInterstitialId = options.adInterstitialId;
      RunGame(backend, std::move(game));
      return backend.scriptFailed() ? 1 : 0;
    }
#endif
#ifdef ORVANE_HAVE_ENGINE
    if (options.sample == "engine") {
      RunEngineSample(backend, roots);
      return backend.scriptFailed() ? 1 : 0;
    }
#endif
    SampleScreen screen(backend, options.dataDir);
    // Declared outside the loop so that the vector's storage is reused from frame to frame.
    std::vector<InputEvent> events;
    DrawList frame;
    frame.commands.reserve(64);
    constexpr int kFps = 48;
    for (bool running = true; running;) {
      events.clear();
      backend.pollEvents(events);
      for (const InputEvent& e : events) {
        // Quit does not cut the batch short: the remaining events still reach the screen, and the
        // check after this loop then ends the run without drawing another frame.
        if (e.kind == InputEvent::Kind::Quit) running = false;
        screen.handle(e);
      }
      if (!running) break;
      // The wait paces the loop, and its result is what the screen advances by.
      screen.update(backend.waitNextFrame(kFps));
      frame.clear();
      screen.build(frame);
      backend.present(frame);
    }
    return backend.scriptFailed() ? 1 : 0;
  } catch (const std::exception& e) {
    // Also reached when creating the backend throws, as that happens inside the try block.
    std::fprintf(stderr, "%s: %s\n", program.c_str(), e.what());
    return 1;
  }
}
