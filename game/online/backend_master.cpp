#include "game/online/backend_master.h"

#include <chrono>

#include "engine/core/engine.h"
#include "game/core/localization.h"
#include "game/core/save_data.h"
#include "game/ui/common_canvas.h"
#include "game/ui/sound_manager.h"

namespace orv {

void BackendMaster::Awake() {
  if (s_BackEndMaster && s_BackEndMaster != this) {
    Object().Destroy();
  } else {
    Object().DontDestroyOnLoad();
    s_BackEndMaster = this;
  }
  CommonCanvas::LOCALIZE_NUMBER = CommonCanvas::ChooseLanguage(GetEngine());
  GetEngine().GetBackend().services().setOrientationLocked(true);
}

void BackendMaster::OnDestroy() {
  if (s_BackEndMaster == this) s_BackEndMaster = nullptr;
}

std::int64_t BackendMaster::DeviceUnixSeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

void BackendMaster::StartGame() {
  SoundManager::Instance().PlaySE(0);
  if (loadCanvas) loadCanvas->SetActive(true);
  // No server yet: the device clock stands in for the server's, and no idle gold is owed.
  userData = SeverUserData{};
  userData.nowtime = DeviceUnixSeconds();
  SaveData::Instance().oldPlayTime = static_cast<int>(userData.nowtime);
  GetEngine().Scenes().LoadScene("Load");
}

}  // namespace orv
