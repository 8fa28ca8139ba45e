#pragma once
// Sharing: a screenshot of the game with the player's tap count and the store link page, through
// the device's share sheet. On the persistent canvas object.
#include <string>

#include "engine/core/object.h"

namespace orv {

class SocialCI : public Component {
 public:
  std::string text;  // the message of the last share
  std::string URL;   // its link

  // The persistent data folder + "/image.png"; each share overwrites it.
  std::string imagePath() const;

  void _share();

 private:
  Sequence Share();
};

}  // namespace orv
