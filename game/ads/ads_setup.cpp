/*
 * Puts the ad, sharing and review parts on the canvas, registers their popups, and adds the review
 * check to a single map.
 */
#include "game/ads/ads_setup.h"

#include <nlohmann/json.hpp>

#include "engine/core/data_json.h"
#include "engine/core/engine.h"
#include "game/ads/ad_manager.h"
#include "game/ads/douga_panel.h"
#include "game/ads/house_ads.h"
#include "game/ads/review_panel.h"
#include "game/ads/social_ci.h"

namespace orv {

void BuildAds(Engine& engine, GameObject& canvasRoot) {
  // The house ads come first so that a service is in place when AdManager::Awake looks for one;
  // without it neither the banner nor the interstitial would be requested.
  InstallHouseAds(engine, canvasRoot.Find("Footer/FooterBar/BannerSlot"));
  canvasRoot.AddComponent<AdManager>();
  canvasRoot.AddComponent<SocialCI>();
  RegisterDougaPanel(engine);
  RegisterReviewPanel(engine);
}

void AddReviewCheck(Engine& engine, int mapNumber) {
  // Asked once the player has found their feet, not over the first start's tutorials.
  const int checkOnMap = ReadDataJson(engine.GetResources(), "Data/Ads/review",
                                      [](const nlohmann::json& data) { return data.at("checkOnMap").get<int>(); });
  if (mapNumber == checkOnMap) engine.CreateObject("ReviewCheck").AddComponent<ReviewCheck>();
}

}  // namespace orv
