/*
 * Plays clips on SDL_mixer channels, or imitates playing when no device is open. The device, its
 * clips and its channels share one Mixer, which hands out channel numbers and closes the audio
 * when its last owner is gone. loadClip measures a file and, with a device, decodes it. A channel
 * then takes a clip with setClip and starts it with play. In silent mode channel numbers are -1
 * and clips have no chunk, so isPlaying works from the clock and the clip's length instead.
 */
#include "engine/backend/sdl/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace orv {

struct SdlAudioDevice::Mixer {
  bool open = false;
  int frequency = 0, channels = 0;
  Uint16 format = 0;
  SdlAudioDevice::Clock clock;
  std::vector<int> freeChannels;
  int allocated = 0;

  ~Mixer() {
    if (open) Mix_CloseAudio();
  }
  // Returns -1 in silent mode. Otherwise the pool doubles when it runs dry, from 0 to 8, 16 and
  // 32, so a twenty-first channel needs no new allocation. New numbers are pushed highest first,
  // so the lowest is handed out first.
  int acquire() {
    if (!open) return -1;
    if (freeChannels.empty()) {
      int more = std::max(8, allocated);
      Mix_AllocateChannels(allocated + more);
      for (int i = allocated + more - 1; i >= allocated; --i) freeChannels.push_back(i);
      allocated += more;
    }
    int ch = freeChannels.back();
    freeChannels.pop_back();
    return ch;
  }
  void releaseChannel(int ch) {
    // SDL_mixer reads channel -1 as all channels, so halting without this test would stop every
    // sound.
    if (ch < 0 || !open) return;
    // Halted before the number goes back, so the next owner doesn't start with this one's sound
    // still running.
    Mix_HaltChannel(ch);
    freeChannels.push_back(ch);
  }
};

namespace {

class SdlClip : public AudioClip {
 public:
  SdlClip(std::shared_ptr<SdlAudioDevice::Mixer> mixer, std::string path, Mix_Chunk* chunk, double seconds)
      : mixer_(std::move(mixer)), path_(std::move(path)), chunk_(chunk), seconds_(seconds) {}
  // The body runs before mixer_ lets go of its share, so the chunk is freed while the audio is
  // still open.
  ~SdlClip() override {
    if (chunk_) Mix_FreeChunk(chunk_);
  }
  const std::string& path() const override { return path_; }
  double seconds() const override { return seconds_; }
  Mix_Chunk* chunk() const { return chunk_; }

 private:
  std::shared_ptr<SdlAudioDevice::Mixer> mixer_;
  std::string path_;
  Mix_Chunk* chunk_;
  double seconds_;
};

class SdlChannel : public AudioChannel {
 public:
  explicit SdlChannel(std::shared_ptr<SdlAudioDevice::Mixer> mixer) : mixer_(std::move(mixer)) {
    channel_ = mixer_->acquire();
    // A reused number still has the volume its last owner set; this puts it at full.
    applyVolume();
  }
  ~SdlChannel() override { mixer_->releaseChannel(channel_); }

  // Setting the clip it already has changes nothing, even in the middle of playing. Any other
  // value, null included, stops the channel first.
  void setClip(std::shared_ptr<AudioClip> clip) override {
    if (clip == clip_) return;
    stop();  // a new clip starts only when asked to play
    clip_ = std::move(clip);
  }
  const std::shared_ptr<AudioClip>& clip() const override { return clip_; }
  void setLoop(bool loop) override { loop_ = loop; }
  bool loop() const override { return loop_; }
  void setMute(bool mute) override {
    mute_ = mute;
    applyVolume();
  }
  bool mute() const override { return mute_; }
  void setVolume(float volume) override {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    applyVolume();
  }
  float volume() const override { return volume_; }

  void play() override {
    if (!clip_) return;
    playing_ = true;
    startedAt_ = mixer_->clock ? mixer_->clock() : 0;
    // The loop setting is fixed at the start of a play: setLoop during playback counts from the
    // next play(), with or without a device.
    playingLoop_ = loop_;
    // Relies on the clip having come from SdlAudioDevice::loadClip, the one place here that makes
    // clips.
    auto* c = static_cast<SdlClip*>(clip_.get());
    if (channel_ >= 0 && c->chunk()) {
      applyVolume();
      Mix_PlayChannel(channel_, c->chunk(), loop_ ? -1 : 0);
    }
  }
  void stop() override {
    playing_ = false;
    if (channel_ >= 0) Mix_HaltChannel(channel_);
  }
  bool isPlaying() const override {
    if (!playing_ || !clip_) return false;
    if (channel_ >= 0 && static_cast<SdlClip*>(clip_.get())->chunk()) return Mix_Playing(channel_) != 0;
    // No mixer to ask, so time decides. A 0.5 s clip started at 2.0 is playing at 2.49 and over at
    // 2.5, while a loop lasts until stop().
    if (playingLoop_) return true;
    double now = mixer_->clock ? mixer_->clock() : 0;
    return now - startedAt_ < clip_->seconds();
  }

 private:
  void applyVolume() {
    // Mute leaves volume_ alone, so unmuting brings the old level back. The 0 to 1 range maps to 0
    // to 128: 0.25 becomes 32.
    if (channel_ >= 0) Mix_Volume(channel_, mute_ ? 0 : static_cast<int>(std::lround(volume_ * MIX_MAX_VOLUME)));
  }

  std::shared_ptr<SdlAudioDevice::Mixer> mixer_;
  int channel_ = -1;
  std::shared_ptr<AudioClip> clip_;
  bool loop_ = false, mute_ = false;
  float volume_ = 1;
  bool playing_ = false, playingLoop_ = false;
  double startedAt_ = 0;
};

}  // namespace

// A device that fails to open is logged and leaves open false, the same state as not asking for
// one.
SdlAudioDevice::SdlAudioDevice(bool openDevice, Clock clock) : mixer_(std::make_shared<Mixer>()) {
  mixer_->clock = std::move(clock);
  if (openDevice) {
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0) {
      mixer_->open = true;
      int freq = 0, channels = 0;
      Uint16 format = 0;
      Mix_QuerySpec(&freq, &format, &channels);
      mixer_->frequency = freq;
      mixer_->format = format;
      mixer_->channels = channels;
      // Drops the channels SDL_mixer makes by itself when opened, so its count agrees with
      // allocated, which starts at 0.
      Mix_AllocateChannels(0);
    } else {
      SDL_LogWarn(SDL_LOG_CATEGORY_AUDIO, "no audio device, sound is off: %s", Mix_GetError());
    }
  }
}

SdlAudioDevice::~SdlAudioDevice() = default;

bool SdlAudioDevice::silent() const { return !mixer_->open; }

// Returns null, after a warning, when the file can't be read as WAV or can't be decoded for the
// open device.
std::shared_ptr<AudioClip> SdlAudioDevice::loadClip(const std::string& filePath) {
  // The header gives the length even when there is no device to play it on.
  SDL_AudioSpec spec;
  Uint8* buf = nullptr;
  Uint32 len = 0;
  if (!SDL_LoadWAV(filePath.c_str(), &spec, &buf, &len)) {
    SDL_LogWarn(SDL_LOG_CATEGORY_AUDIO, "can't load sound %s: %s", filePath.c_str(), SDL_GetError());
    return nullptr;
  }
  // Bytes for one moment of sound across all channels. Mono 16-bit is 2, so 8000 bytes at 8000 Hz
  // are 8000 / 2 / 8000 = 0.5 s.
  int frameBytes = SDL_AUDIO_BITSIZE(spec.format) / 8 * std::max<int>(1, spec.channels);
  double seconds = spec.freq > 0 && frameBytes > 0 ? static_cast<double>(len) / frameBytes / spec.freq : 0;
  SDL_FreeWAV(buf);

  // The file is read a second time for playing, because Mix_LoadWAV converts to the device's
  // format, while the length above comes from the file's own. Stays null in silent mode.
  Mix_Chunk* chunk = nullptr;
  if (mixer_->open) {
    chunk = Mix_LoadWAV(filePath.c_str());
    if (!chunk) {
      SDL_LogWarn(SDL_LOG_CATEGORY_AUDIO, "can't decode sound %s: %s", filePath.c_str(), Mix_GetError());
      return nullptr;
    }
  }
  return std::make_shared<SdlClip>(mixer_, filePath, chunk, seconds);
}

std::unique_ptr<AudioChannel> SdlAudioDevice::createChannel() { return std::make_unique<SdlChannel>(mixer_); }

}  // namespace orv
