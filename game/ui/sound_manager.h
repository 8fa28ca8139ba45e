#pragma once
// The one sound player: a looping music channel and three pools of effect channels (ordinary 8,
// long 6, allies' hits 2). Everyone asks for sounds by number; the clips are set up with the
// scene. Lives from the title scene to the end of the run.
#include <array>
#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/platform/audio.h"

namespace orv {

class SoundManager : public Component {
 public:
  static constexpr const char* kTag = "SoundManager";

  std::unique_ptr<AudioChannel> BGMsource;
  std::array<std::unique_ptr<AudioChannel>, 8> SEsources;
  std::array<std::unique_ptr<AudioChannel>, 6> LongSEsources;
  std::array<std::unique_ptr<AudioChannel>, 2> OtherSEsources;

  using Clips = std::vector<std::shared_ptr<AudioClip>>;
  Clips BGM, SE, LongSE, OtherSE;

  int nowBGMNumber = 0;

  // Never read (the volumes come from the record); kept as the game always carried it.
  struct SoundVolume {
    float BGM = 1.0f, Voice = 1.0f, SE = 1.0f;
    bool bgmMute = false, seMute = false;
    void Init() { *this = SoundVolume{}; }
  } volume;

  // The live manager. With none, logs "SoundManager Instance Error" and hands back a silent
  // stand-in, so the sound is skipped.
  static SoundManager& Instance();
  static bool HasInstance() { return instance_ != nullptr; }

  void Awake() override;
  void OnDestroy() override;

  void SetVolume(int bgmVolume, int seVolume);
  void PlayBGM(int index);
  void StopBGM();
  void PlaySE(int index) { PlayOn(SE, SEsources, index); }
  void PlayLongSE(int index) { PlayOn(LongSE, LongSEsources, index); }
  void PlayOtherSE(int index) { PlayOn(OtherSE, OtherSEsources, index); }
  void StopSE() { StopAll(SEsources); }
  void StopLongSE() { StopAll(LongSEsources); }
  void StopOtherSE() { StopAll(OtherSEsources); }

  // Loads the clips "Sound/BGM/0", "/1", ... up to the first missing number, for each kind (done
  // on creation).
  void LoadClips();

 private:
  template <std::size_t N>
  static void PlayOn(const Clips& clips, std::array<std::unique_ptr<AudioChannel>, N>& pool, int index);
  template <std::size_t N>
  static void StopAll(std::array<std::unique_ptr<AudioChannel>, N>& pool);
  void CreateChannels();

  static inline SoundManager* instance_ = nullptr;
};

template <std::size_t N>
void SoundManager::PlayOn(const Clips& clips, std::array<std::unique_ptr<AudioChannel>, N>& pool, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= clips.size()) return;
  for (auto& channel : pool) {
    if (!channel || channel->isPlaying()) continue;
    channel->setClip(clips[static_cast<std::size_t>(index)]);
    channel->play();
    return;
  }
  // Every channel busy: the sound is dropped, nothing is cut off.
}

template <std::size_t N>
void SoundManager::StopAll(std::array<std::unique_ptr<AudioChannel>, N>& pool) {
  for (auto& channel : pool) {
    if (!channel) continue;
    channel->stop();
    channel->setClip(nullptr);
  }
}

}  // namespace orv
