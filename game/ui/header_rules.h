#pragma once
// The header bar's arithmetic as plain functions: idle gold, the video-offer clock, the reward of
// a watched video and the label texts. Header owns the widgets and calls these.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/core/big_number.h"

namespace orv {
namespace header_rules {

// Idle gold: nothing up to 100 s away; the time counts up to 20,000 s in steps of 200.
inline constexpr std::int64_t kHouchiMinSeconds = 100;
inline constexpr std::int64_t kHouchiMaxSeconds = 20000;
inline constexpr std::int64_t kHouchiStepSeconds = 200;

// Video offers: the first after 300 s, later ones after a pick from [400, 1000] s.
inline constexpr float kDougaFirstOffer = 300.0f;
inline constexpr float kDougaOfferMin = 400.0f;
inline constexpr float kDougaOfferMax = 1000.0f;
inline constexpr int kDougaRewardCrystal = 30;
inline constexpr std::string_view kRewardedVideoPlacement = "rewardedVideo";

// The idle gold offered for `houchiTime` whole seconds away: the hero's step price times (k + 1)
// with k = min(houchiTime, 20000) / 200 + 1. Nothing (the earlier offer stays) for 100 s or less,
// negative times included.
std::optional<DamageSet> CalcHouchiGold(std::int64_t houchiTime, const DamageSet& heroGoldSet);

// The seconds away counted at start-up: only with the server's record, nowtime - oldPlayTime.
std::optional<std::int64_t> StartUpHouchiTime(bool isServerDataGot, std::int64_t nowtime, std::int64_t oldPlayTime);

// Taking the offer: returns the new gold and clears the offer.
DamageSet PressHouchiGoldButton(const DamageSet& goldSet, DamageSet& houchiGoldSet);

struct DougaTick {
  float dougaTimer = 0;
  bool offerDue = false;  // the timer expired: offer a video if one is ready
};
// The video-offer clock for one frame. It stands still while the button is shown; on expiry it
// restarts at `nextTimer` (the caller's pick from [kDougaOfferMin, kDougaOfferMax]).
DougaTick DougaTimerStep(float dougaTimer, float frameTime, bool dougaButtonShown, float nextTimer);

// The end of a rewarded video.
enum class ShowResult { Finished, Failed, Skipped, Other };
// Crystals paid for it.
inline int DougaRewardCrystal(ShowResult r) { return r == ShowResult::Finished ? kDougaRewardCrystal : 0; }
// Whether it restores orientation, taps and music.
inline bool DougaRestores(ShowResult r) { return r != ShowResult::Other; }

// The time label: two decimals, a point whatever the locale, midpoints away from zero ("7.50").
// TimeTextTo writes into a buffer of kTimeTextMaxLength chars (no terminator), returns the length.
inline constexpr std::size_t kTimeTextMaxLength = 48;
std::size_t TimeTextTo(float seconds, char* out);
std::string TimeText(float seconds);

// The hit-point label: the value text, one blank, "HP". EnemyHpTextTo needs t.size() + 3 chars.
inline constexpr std::string_view kHpSuffix = " HP";
std::size_t EnemyHpTextTo(std::string_view valueText, char* out);
std::string EnemyHpText(std::string_view valueText);

// The map name switches to the CJK-capable default font in Chinese and Korean.
inline bool MapNameUsesDefaultFont(int languageNumber) { return languageNumber == 2 || languageNumber == 3; }

}  // namespace header_rules
}  // namespace orv
