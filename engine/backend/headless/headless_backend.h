#pragma once
// A Backend with no window: a simulated clock advanced by a fixed frame time, input injected by
// the test, and recordings of everything the game asks of the platform (sounds, URLs, shares,
// captures), so a test can check what happened.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/backend.h"

namespace orv {

// ---- audio ----

class HeadlessClip : public AudioClip {
 public:
  HeadlessClip(std::string path, double seconds) : path_(std::move(path)), seconds_(seconds) {}
  const std::string& path() const override { return path_; }
  double seconds() const override { return seconds_; }

 private:
  std::string path_;
  double seconds_;
};

struct AudioEvent {
  enum class Kind : std::uint8_t { Play, Stop, Clip, Loop, Mute, Volume };
  int channel = 0;       // 1-based, in creation order
  Kind kind = Kind::Play;
  std::string clip;      // absolute path of the channel's clip at the time ("" for none)
  double time = 0;       // simulated seconds since start-up
  float value = 0;       // Loop/Mute: 0 or 1; Volume: the volume
};

class RecordingAudioDevice;

class RecordingChannel : public AudioChannel {
 public:
  RecordingChannel(RecordingAudioDevice& device, int id) : device_(&device), id_(id) {}
  ~RecordingChannel() override;
  int id() const { return id_; }
  void setClip(std::shared_ptr<AudioClip> clip) override;
  const std::shared_ptr<AudioClip>& clip() const override { return clip_; }
  void setLoop(bool loop) override;
  bool loop() const override { return loop_; }
  void setMute(bool mute) override;
  bool mute() const override { return mute_; }
  void setVolume(float volume) override;
  float volume() const override { return volume_; }
  void play() override;
  void stop() override;
  // Playing from play() until stop(), or until the clip's length has passed unless looping.
  bool isPlaying() const override;

 private:
  friend class RecordingAudioDevice;
  void Record(AudioEvent::Kind kind, float value = 0);
  RecordingAudioDevice* device_;
  int id_;
  std::shared_ptr<AudioClip> clip_;
  bool loop_ = false, mute_ = false, playing_ = false;
  float volume_ = 1;
  double startedAt_ = 0;
};

class RecordingAudioDevice : public AudioDevice {
 public:
  explicit RecordingAudioDevice(const double* clock) : clock_(clock) {}
  ~RecordingAudioDevice() override;
  // Reads a WAV's header for its length; nullptr when the file is missing or not a WAV.
  std::shared_ptr<AudioClip> loadClip(const std::string& filePath) override;
  std::unique_ptr<AudioChannel> createChannel() override;

  const std::vector<AudioEvent>& Events() const { return events_; }
  void ClearEvents() { events_.clear(); }
  // Off: channel calls still change the channels' state but leave no events (long simulations).
  void SetRecording(bool recording) { recording_ = recording; }
  // Clip paths started with play(), in order (optionally only on one channel).
  std::vector<std::string> Played(int channel = 0) const;
  // Live channels, in creation order.
  const std::vector<RecordingChannel*>& Channels() const { return channels_; }
  double Now() const { return *clock_; }

 private:
  friend class RecordingChannel;
  const double* clock_;
  int nextId_ = 1;
  bool recording_ = true;
  std::vector<AudioEvent> events_;
  std::vector<RecordingChannel*> channels_;
};

// ---- platform services ----

class RecordingServices : public PlatformServices {
 public:
  struct ShareCall {
    std::string text, url, imagePath;
  };
  std::string systemLanguage() override { return language; }
  void openUrl(const std::string& url) override { openedUrls.push_back(url); }
  // Writes a small blank PNG (there are no pixels headless) and records the path.
  bool captureScreen(const std::string& pngPath) override;
  void setClipboard(const std::string& text) override { clipboardText = text; }
  std::string clipboard() override { return clipboardText; }
  void setOrientationLocked(bool portrait) override { orientationLocks.push_back(portrait); }
  void share(const std::string& text, const std::string& url, const std::string& imagePath) override {
    shares.push_back({text, url, imagePath});
  }

  std::string language = "en-US";
  bool captureFails = false;
  std::vector<std::string> openedUrls;
  std::vector<std::string> captures;
  std::vector<ShareCall> shares;
  std::vector<bool> orientationLocks;
  std::string clipboardText;
};

// 0.6 x size per ASCII character, 1.0 x size per other character; lines are 1.2 x size high.
class SimpleTextMeasurer : public TextMeasurer {
 public:
  RectF measure(std::string_view text, float fontSize, float wrapWidth) override;
  // Kept for tests: the sizes the game said it will show texts at.
  struct Prepared {
    float fontSize;
    bool outlined;
  };
  std::vector<Prepared> prepared;
  void prepareText(float fontSize, bool outlined, std::string_view) override { prepared.push_back({fontSize, outlined}); }
};

// ---- the backend ----

class HeadlessBackend : public Backend {
 public:
  static constexpr double kDefaultFrameTime = 1.0 / 48.0;
  HeadlessBackend();
  ~HeadlessBackend() override;

  void SetFrameTime(double seconds) { frameTime_ = seconds; }
  double FrameTime() const { return frameTime_; }
  // Moves the simulated clock without a frame (time spent in the background).
  void AdvanceClock(double seconds) { now_ += seconds; }

  // Queued events are delivered by the next pollEvents().
  void Push(InputEvent event) { queued_.push_back(std::move(event)); }
  void PushPointer(InputEvent::Kind kind, float x, float y);

  // Off: frames are neither built nor kept (long simulations that only read the game's state).
  void SetPresenting(bool presenting) { presenting_ = presenting; }
  const DrawList& LastFrame() const { return last_; }
  std::uint64_t PresentCount() const { return presents_; }
  int LastTargetFps() const { return lastFps_; }
  const ImageSource* Images() const { return images_; }

  RecordingAudioDevice& Audio() { return audio_; }
  RecordingServices& Services() { return services_; }
  SimpleTextMeasurer& Text() { return text_; }

  // Backend
  void pollEvents(std::vector<InputEvent>& out) override;
  void setImageSource(const ImageSource* images) override { images_ = images; }
  void present(const DrawList& frame) override;
  bool presentsFrames() const override { return presenting_; }
  double realtimeSinceStartup() const override { return now_; }
  double waitNextFrame(int targetFps) override;
  AudioDevice& audio() override { return audio_; }
  PlatformServices& services() override { return services_; }
  TextMeasurer& textMeasurer() override { return text_; }

 private:
  double now_ = 0;
  double frameTime_ = kDefaultFrameTime;
  int lastFps_ = 0;
  std::vector<InputEvent> queued_;
  DrawList last_;
  std::uint64_t presents_ = 0;
  bool presenting_ = true;
  const ImageSource* images_ = nullptr;
  RecordingAudioDevice audio_{&now_};
  RecordingServices services_;
  SimpleTextMeasurer text_;
};

}  // namespace orv
