/*
 * Creates the audio channels, loads the clips and plays them by number. Awake makes the first
 * manager the shared instance and keeps it across scenes, while later ones remove themselves.
 * Music has one channel of its own that remembers its clip, and that clip decides whether a tune
 * is already on. Playing before channels or clips exist does nothing.
 */
#include "game/ui/sound_manager.h"

#include <string>

#include "engine/core/engine.h"
#include "game/core/log.h"

namespace orv {

SoundManager& SoundManager::Instance() {
  if (instance_) return *instance_;
  Log::Error("SoundManager Instance Error");
  static SoundManager* silent = new SoundManager;  // no channels, no clips: plays nothing
  return *silent;
}

void SoundManager::Awake() {
  std::vector<GameObject*> tagged;
  GetEngine().FindAllWithTag(kTag, tagged);
  // A second manager leaves before CreateChannels, so no extra channels are made.
  if (tagged.size() > 1 || (instance_ && instance_ != this)) {
    Object().Destroy();  // the manager from an earlier scene stays
    return;
  }
  Object().DontDestroyOnLoad();
  instance_ = this;
  CreateChannels();
  LoadClips();
}

void SoundManager::OnDestroy() {
  // A duplicate being destroyed must not clear the pointer to the live manager.
  if (instance_ == this) instance_ = nullptr;
}

void SoundManager::CreateChannels() {
  AudioDevice& device = GetEngine().GetBackend().audio();
  BGMsource = device.createChannel();
  BGMsource->setLoop(true);
  for (auto& c : SEsources) c = device.createChannel();
  for (auto& c : LongSEsources) c = device.createChannel();
  for (auto& c : OtherSEsources) c = device.createChannel();
}

void SoundManager::LoadClips() {
  Engine& engine = GetEngine();
  auto load = [&](const char* folder, Clips& out) {
    out.clear();
    for (int n = 0;; ++n) {
      const std::string path = std::string("Sound/") + folder + "/" + std::to_string(n);
      // The first gap ends the list: with 0, 1 and 3 present, only 0 and 1 load, so each index
      // equals its file number.
      if (engine.GetResources().FindFile(path, {".wav"}).empty()) break;
      out.push_back(engine.LoadClip(path));
    }
  };
  load("BGM", BGM);
  load("SE", SE);
  load("LongSE", LongSE);
  load("OtherSE", OtherSE);
}

void SoundManager::SetVolume(int bgmVolume, int seVolume) {
  if (BGMsource) {
    // Settings run in tenths, 7 giving 0.7; 0 mutes and leaves the channel's volume unchanged.
    if (bgmVolume == 0) {
      BGMsource->setMute(true);
    } else {
      BGMsource->setMute(false);
      BGMsource->setVolume(static_cast<float>(bgmVolume) / 10.0f);
    }
  }
  auto apply = [seVolume](auto& pool) {
    for (auto& c : pool) {
      if (!c) continue;
      if (seVolume == 0) {
        c->setMute(true);
      } else {
        c->setMute(false);
        c->setVolume(static_cast<float>(seVolume) / 10.0f);
      }
    }
  };
  apply(SEsources);
  apply(LongSEsources);
  apply(OtherSEsources);
}

void SoundManager::PlayBGM(int index) {
  if (!BGMsource || index < 0 || static_cast<std::size_t>(index) >= BGM.size()) return;
  const auto& clip = BGM[static_cast<std::size_t>(index)];
  if (BGMsource->clip() == clip) return;  // the current tune is never restarted
  BGMsource->stop();
  BGMsource->setClip(clip);
  nowBGMNumber = index;
  BGMsource->play();
}

void SoundManager::StopBGM() {
  if (!BGMsource) return;
  BGMsource->stop();
  // With the clip cleared, PlayBGM starts even the same tune again.
  BGMsource->setClip(nullptr);
}

}  // namespace orv
