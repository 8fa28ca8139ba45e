/*
 * Opens its channel on the engine's audio device when first needed; OnDestroy stops a channel
 * already open and never creates one.
 */
#include "engine/core/audio_source.h"

#include "engine/core/engine.h"

namespace orv {

AudioChannel& AudioSource::Channel() {
  if (!channel_) channel_ = GetEngine().GetBackend().audio().createChannel();
  return *channel_;
}

void AudioSource::SetClip(std::string_view resourcePath) { SetClip(GetEngine().LoadClip(resourcePath)); }

void AudioSource::OnDestroy() {
  if (channel_) channel_->stop();
}

}  // namespace orv
