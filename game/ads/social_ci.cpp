/*
 * Captures the screen to a file and passes it, with a message and the store link, to the
 * platform's share function. The work is a sequence because the capture needs time before its file
 * can be used.
 */
#include "game/ads/social_ci.h"

#include "engine/core/engine.h"
#include "game/ads/ad_rules.h"
#include "game/core/preference_store.h"
#include "game/core/save_data.h"
#include "game/ui/common_canvas.h"

namespace orv {

std::string SocialCI::imagePath() const {
  const GameSettings* settings = GetEngine().Service<GameSettings>();
  // A missing settings service and an empty dataFolder both fall back to the default folder.
  const std::string folder =
      settings && !settings->dataFolder.empty() ? settings->dataFolder : DefaultDataFolder().string();
  return folder + "/image.png";
}

void SocialCI::_share() { StartSequence(Share()); }

Sequence SocialCI::Share() {
  PlatformServices& platform = GetEngine().GetBackend().services();
  // Taken once, so the capture and the share name the same file across the waits.
  const std::string path = imagePath();
  platform.captureScreen(path);
  co_await NextFrame{};
  const GameSettings* settings = GetEngine().Service<GameSettings>();
  URL = settings ? settings->storeUrl : GameSettings{}.storeUrl;
  text = ad_rules::ShareText(SaveData::Instance().totalTapCount);
  co_await WaitSeconds{1};  // the capture is on disk by then
  platform.share(text, URL, path);
}

}  // namespace orv
