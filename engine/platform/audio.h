#pragma once
// Sound output as the game sees it: clips loaded by path, and channels that play one clip at a time.
#include <memory>
#include <string>

namespace orv {

class AudioClip {
 public:
  virtual ~AudioClip() = default;
  virtual const std::string& path() const = 0;
  virtual double seconds() const = 0;
};

class AudioChannel {
 public:
  virtual ~AudioChannel() = default;
  virtual void setClip(std::shared_ptr<AudioClip> clip) = 0;   // nullptr clears
  virtual const std::shared_ptr<AudioClip>& clip() const = 0;
  virtual void setLoop(bool loop) = 0;
  virtual bool loop() const = 0;
  virtual void setMute(bool mute) = 0;
  virtual bool mute() const = 0;
  virtual void setVolume(float volume) = 0;                     // 0..1
  virtual float volume() const = 0;
  virtual void play() = 0;
  virtual void stop() = 0;
  virtual bool isPlaying() const = 0;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Loads a WAV by absolute file path; nullptr when it cannot be read.
  virtual std::shared_ptr<AudioClip> loadClip(const std::string& filePath) = 0;
  virtual std::unique_ptr<AudioChannel> createChannel() = 0;
};

}  // namespace orv
