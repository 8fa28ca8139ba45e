#pragma once
// The game-server client, created in the title scene and kept for the whole run. Until the online
// issue lands it knows only the clock: the start button takes the "no server record" path.
#include <cstdint>
#include <string>

#include "engine/core/object.h"

namespace orv {

// One player's record as the server keeps it; only the clock is used so far.
struct SeverUserData {
  std::int64_t nowtime = 0;  // seconds since 1970-01-01 00:00:00 UTC at login
};

class BackendMaster : public Component {
 public:
  static inline BackendMaster* s_BackEndMaster = nullptr;
  static inline bool isServerDataGot = false;

  SeverUserData userData;
  Ref<GameObject> loadCanvas;  // the title's loading cover

  void Awake() override;
  void OnDestroy() override;

  // The start sequence: sound, loading cover, the player's record, then the scene "Load".
  void StartGame();
  // Posts the player's summary; nothing to post to until the online issue lands.
  void PostMyData() {}

  // The device clock in whole Unix seconds.
  static std::int64_t DeviceUnixSeconds();
};

}  // namespace orv
