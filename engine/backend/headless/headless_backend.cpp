/*
 * Simulates the platform without a window or sound output. The backend owns one clock, which moves
 * by a fixed step per frame and which the audio device reads through a pointer, so sound events
 * and frames share the same time. Channels change their own state and then report to the device's
 * event list. Queued input goes out at the next poll, and the last presented frame is copied for
 * tests to read.
 */
#include "engine/backend/headless/headless_backend.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>

namespace orv {

// ---- audio ----

RecordingChannel::~RecordingChannel() {
  // The device keeps raw pointers to its channels, so a channel removes itself here. device_ is
  // null if the device was destroyed first.
  if (device_) {
    auto& ch = device_->channels_;
    ch.erase(std::remove(ch.begin(), ch.end(), this), ch.end());
  }
}

void RecordingChannel::Record(AudioEvent::Kind kind, float value) {
  // Callers change their state before this check, so a channel behaves the same with recording off
  // or its device gone.
  if (!device_ || !device_->recording_) return;
  device_->events_.push_back({id_, kind, clip_ ? clip_->path() : std::string(), device_->Now(), value});
}

void RecordingChannel::setClip(std::shared_ptr<AudioClip> clip) {
  // Replaced before recording, so the event names the new clip. A clip that was playing is cut off
  // with a Clip event and no Stop event.
  clip_ = std::move(clip);
  playing_ = false;  // a new clip starts silent, as on the real device
  Record(AudioEvent::Kind::Clip);
}
void RecordingChannel::setLoop(bool loop) {
  loop_ = loop;
  Record(AudioEvent::Kind::Loop, loop ? 1.f : 0.f);
}
void RecordingChannel::setMute(bool mute) {
  mute_ = mute;
  Record(AudioEvent::Kind::Mute, mute ? 1.f : 0.f);
}
void RecordingChannel::setVolume(float volume) {
  // The event holds the clamped value: 1.5 is recorded as 1.
  volume_ = std::clamp(volume, 0.f, 1.f);
  Record(AudioEvent::Kind::Volume, volume_);
}
void RecordingChannel::play() {
  if (!clip_) return;
  playing_ = true;
  // Calling play() again restarts the clip's time and records another Play event.
  startedAt_ = device_ ? device_->Now() : 0;
  Record(AudioEvent::Kind::Play);
}
void RecordingChannel::stop() {
  // playing_ stays true after a clip runs out, since the end is worked out from the clock in
  // isPlaying(); a later stop() therefore still records an event.
  if (!playing_) return;
  playing_ = false;
  Record(AudioEvent::Kind::Stop);
}
bool RecordingChannel::isPlaying() const {
  if (!playing_ || !clip_) return false;
  // Without a device there is no clock to measure against, so the channel counts as playing until
  // stopped.
  if (loop_ || !device_) return true;
  return device_->Now() - startedAt_ < clip_->seconds();
}

RecordingAudioDevice::~RecordingAudioDevice() {
  // Channels belong to their callers and may outlive the device, so their pointers back to it are
  // cleared.
  for (RecordingChannel* c : channels_) c->device_ = nullptr;
}

std::shared_ptr<AudioClip> RecordingAudioDevice::loadClip(const std::string& filePath) {
  std::ifstream in(filePath, std::ios::binary);
  std::array<char, 12> riff{};
  if (!in.read(riff.data(), 12) || std::memcmp(riff.data(), "RIFF", 4) != 0 || std::memcmp(riff.data() + 8, "WAVE", 4) != 0)
    return nullptr;
  // Builds the value byte by byte, so the result does not depend on the host's byte order.
  auto le32 = [](const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
  };
  std::uint32_t byteRate = 0, dataBytes = 0;
  unsigned char hdr[8];
  while (in.read(reinterpret_cast<char*>(hdr), 8)) {
    const std::uint32_t size = le32(hdr + 4);
    if (std::memcmp(hdr, "fmt ", 4) == 0) {
      unsigned char fmt[16];
      if (size < 16 || !in.read(reinterpret_cast<char*>(fmt), 16)) return nullptr;
      // Bytes 8 to 11 of the fmt chunk hold the byte rate, all that is needed from it.
      byteRate = le32(fmt + 8);
      // Chunks are padded to an even length: a size of 17 leaves 1 byte plus 1 of padding to skip.
      in.seekg(size - 16 + (size & 1), std::ios::cur);
    } else if (std::memcmp(hdr, "data", 4) == 0) {
      dataBytes = size;
      // The samples are not read. A fmt chunk must have come earlier, or byteRate is still 0 and
      // the file is refused below.
      break;
    } else {
      in.seekg(size + (size & 1), std::ios::cur);
    }
  }
  if (byteRate == 0) return nullptr;
  return std::make_shared<HeadlessClip>(filePath, double(dataBytes) / byteRate);
}

std::unique_ptr<AudioChannel> RecordingAudioDevice::createChannel() {
  auto ch = std::make_unique<RecordingChannel>(*this, nextId_++);
  // The caller owns the channel; the device only lists it. Ids count up and are not reused.
  channels_.push_back(ch.get());
  return ch;
}

std::vector<std::string> RecordingAudioDevice::Played(int channel) const {
  std::vector<std::string> out;
  // 0 can stand for every channel because ids start at 1.
  for (const AudioEvent& e : events_)
    if (e.kind == AudioEvent::Kind::Play && (channel == 0 || e.channel == channel)) out.push_back(e.clip);
  return out;
}

// ---- services ----

bool RecordingServices::captureScreen(const std::string& pngPath) {
  // Recorded first, so failed attempts are listed too.
  captures.push_back(pngPath);
  if (captureFails) return false;
  // A valid 1x1 grey PNG.
  static constexpr unsigned char png[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
      0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00, 0x00, 0x3A, 0x7E, 0x9B,
      0x55, 0x00, 0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x68, 0x00, 0x00, 0x00,
      0x82, 0x00, 0x81, 0x77, 0xCD, 0x72, 0xB6, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE,
      0x42, 0x60, 0x82};
  std::ofstream out(pngPath, std::ios::binary);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(png), sizeof png);
  return static_cast<bool>(out);
}

// ---- text ----

RectF SimpleTextMeasurer::measure(std::string_view text, float fontSize, float wrapWidth) {
  const float lineHeight = fontSize * 1.2f;
  float widest = 0, line = 0;
  int lines = 1;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      widest = std::max(widest, line);
      line = 0;
      ++lines;
      ++i;
      continue;
    }
    // The first byte of a UTF-8 character gives its length: 0xE5 starts one of 3 bytes, counted as
    // a single wide character.
    const std::size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    const float w = (c < 0x80 ? 0.6f : 1.0f) * fontSize;
    // Requiring line > 0 keeps a character wider than the limit from leaving an empty line before
    // it. With size 10 and wrap 13, two characters reach 12 and a third would reach 18, so it
    // starts a new line.
    if (wrapWidth > 0 && line > 0 && line + w > wrapWidth) {
      widest = std::max(widest, line);
      line = 0;
      ++lines;
    }
    line += w;
    i += len;
  }
  // The last line has no newline or wrap to close it, so it is compared here.
  widest = std::max(widest, line);
  return {0, 0, widest, lines * lineHeight};
}

// ---- backend ----

HeadlessBackend::HeadlessBackend() {
  queued_.reserve(64);
  last_.commands.reserve(4096);
}

HeadlessBackend::~HeadlessBackend() = default;

void HeadlessBackend::PushPointer(InputEvent::Kind kind, float x, float y) {
  InputEvent e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  queued_.push_back(e);
}

void HeadlessBackend::pollEvents(std::vector<InputEvent>& out) {
  // Appends to out and leaves what it already holds.
  for (auto& e : queued_) out.push_back(std::move(e));
  queued_.clear();
}

void HeadlessBackend::present(const DrawList& frame) {
  last_.clearColor = frame.clearColor;
  // A copy, so LastFrame() does not change when the caller reuses its list; assign can reuse the
  // capacity reserved at construction.
  last_.commands.assign(frame.commands.begin(), frame.commands.end());
  ++presents_;
}

double HeadlessBackend::waitNextFrame(int targetFps) {
  lastFps_ = targetFps;
  // Returns at once without sleeping. targetFps is only noted and does not affect the step.
  now_ += frameTime_;
  return frameTime_;
}

}  // namespace orv
