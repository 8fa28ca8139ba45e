#pragma once
// A component playing one clip at a time on its own channel of the backend's audio device.
#include <memory>
#include <string_view>

#include "engine/core/object.h"
#include "engine/platform/audio.h"

namespace orv {

class AudioSource : public Component {
 public:
  AudioSource() = default;

  AudioChannel& Channel();  // created on first use

  void SetClip(std::shared_ptr<AudioClip> clip) { Channel().setClip(std::move(clip)); }
  // By resource path ("Sound/SE/3"); throws ResourceError when missing.
  void SetClip(std::string_view resourcePath);
  const std::shared_ptr<AudioClip>& Clip() { return Channel().clip(); }
  void SetLoop(bool loop) { Channel().setLoop(loop); }
  bool Loop() { return Channel().loop(); }
  void SetMute(bool mute) { Channel().setMute(mute); }
  bool Mute() { return Channel().mute(); }
  void SetVolume(float volume) { Channel().setVolume(volume); }
  float Volume() { return Channel().volume(); }
  void Play() { Channel().play(); }
  void Stop() { Channel().stop(); }
  bool IsPlaying() { return Channel().isPlaying(); }

  void OnDestroy() override;

 private:
  std::unique_ptr<AudioChannel> channel_;
};

}  // namespace orv
