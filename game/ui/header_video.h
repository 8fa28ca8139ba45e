#pragma once
// The rewarded-video service the header asks for offers. The ads code installs one as an engine
// service; without one no video is ever ready.
#include <functional>
#include <string_view>

#include "game/ui/header_rules.h"

namespace orv {

class RewardedVideoAds {
 public:
  virtual ~RewardedVideoAds() = default;
  virtual bool IsReady(std::string_view placement) = 0;
  // Shows the video; `onResult` runs on the game thread when it closes.
  virtual void Show(std::string_view placement, std::function<void(header_rules::ShowResult)> onResult) = 0;
};

}  // namespace orv
