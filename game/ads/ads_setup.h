#pragma once
// Ads, sharing and the review prompt in the "Load" scene.
namespace orv {

class Engine;
class GameObject;

// Puts `AdManager` and `SocialCI` on the canvas root, the house ads where no ad service is installed
// (their banner in the footer's banner slot), and the video and review popups as templates.
void BuildAds(Engine& engine, GameObject& canvasRoot);

// The review check lives in one field map's scene (`Data/Ads/review` "checkOnMap").
void AddReviewCheck(Engine& engine, int mapNumber);

}  // namespace orv
