#pragma once
// Plain rules of ads, sharing and the review prompt, kept apart from the components that apply them.
#include <cstdint>
#include <string>

namespace orv::ad_rules {

// Seconds before another interstitial request after `failures` failed loads in a row (1 or more):
// 2, 4, 8, ... up to two minutes, so a service that keeps failing is not asked in a tight loop.
inline double InterstitialRetryDelay(int failures) {
  double d = 2.0;
  for (int i = 1; i < failures && d < 120.0; ++i) d *= 2.0;
  return d < 120.0 ? d : 120.0;
}

// The share message; Japanese in every language.
inline std::string ShareText(std::int64_t totalTapCount) {
  return "Orvane Rush 現在のタップ数は " + std::to_string(totalTapCount) + "回!! #OrvaneRush ";
}

// The review prompt is for Japanese players only, and only once.
inline bool ShouldAskForReview(int reviewBoolInt, int localizeNumber) { return reviewBoolInt == 0 && localizeNumber == 0; }

}  // namespace orv::ad_rules
