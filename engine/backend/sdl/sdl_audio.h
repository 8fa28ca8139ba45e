#pragma once
// Sound through SDL_mixer: every AudioChannel owns one mixer channel, so music is simply a looping
// channel. Without an audio device the same objects work silently: channels keep their settings
// and count as playing for the clip's length (or forever when looping) on the given clock.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/audio.h"

namespace orv {

class SdlAudioDevice : public AudioDevice {
 public:
  using Clock = std::function<double()>;
  // openDevice false (or a failing device) runs silently. Needs SDL's audio subsystem initialised
  // when opening.
  SdlAudioDevice(bool openDevice, Clock clock);
  ~SdlAudioDevice() override;

  bool silent() const;
  std::shared_ptr<AudioClip> loadClip(const std::string& filePath) override;
  std::unique_ptr<AudioChannel> createChannel() override;

  struct Mixer;  // shared by the device, its clips and channels, so teardown order never matters

 private:
  std::shared_ptr<Mixer> mixer_;
};

}  // namespace orv
