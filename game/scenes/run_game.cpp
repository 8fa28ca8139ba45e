#include "game/scenes/run_game.h"

#include "engine/core/engine.h"
#include "engine/net/curl_http_client.h"
#include "game/core/async_preference_store.h"
#include "game/core/preference_store.h"
#include "game/core/save_data.h"
#include "game/scenes/game_scenes.h"

namespace orv {

int RunGame(Backend& backend, GameRunOptions options) {
  const std::filesystem::path dataFolder = options.dataFolder.empty() ? DefaultDataFolder() : options.dataFolder;
  FilePreferenceStore file(dataFolder);
  // Saving hands the finished text to a writer thread: the file work stays out of the frame.
  AsyncPreferenceStore store(file);
  options.settings.dataFolder = dataFolder.string();  // shares write their screenshot there
  SaveData::SetStore(&store);
  {
    EngineOptions engineOptions;
    engineOptions.resourceRoots = options.resourceRoots;
    engineOptions.randomSeed = options.seed;
    Engine engine(backend, engineOptions);
    // The game server; tests install their own client or none.
    InstallCurlHttpClient(engine, {.maxAnswerBytes = options.settings.maxAnswerBytes});
    InstallGame(engine, options.settings);
    engine.Scenes().LoadSceneImmediately(kTitleScene);
    engine.Run();
  }
  SaveData::SetStore(nullptr);
  return 0;
}

}  // namespace orv
