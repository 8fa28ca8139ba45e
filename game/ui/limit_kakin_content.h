#pragma once
// The limited offer box in the crystal shop: counts down the 24 hours after the first start on
// the device's clock, then closes for good (the shop's list is cut above it from then on).
#include <functional>
#include <string>

#include "engine/core/object.h"
#include "game/core/save_data.h"

namespace orv {

class Engine;
class FooterMenu5;
class UiText;

// "h:m:s" of `seconds` (hours within the day, no leading zeros), written into `out`.
void FormatLimitTime(long long seconds, std::string& out);

class LimitKakinContent : public Component {
 public:
  static constexpr long long kLimitSeconds = 24 * 60 * 60;

  UiText* limitTimeText = nullptr;
  FooterMenu5* shopMenu = nullptr;  // cut to its closed height once the offer is over
  long long t = 0;                  // seconds since the first start
  long long limitT = kLimitSeconds;
  long long lim = kLimitSeconds;
  // The device's local clock (tests set their own).
  std::function<LocalDateTime()> now = [] { return LocalDateTime::Now(); };

  void Update() override;

 private:
  std::string text_;
};

// The box of "Layout/Shop/LimitKakinContent" in the crystal shop's list, below its first
// closed-height units.
LimitKakinContent& BuildLimitKakinContent(Engine& engine, FooterMenu5& menu);

}  // namespace orv
