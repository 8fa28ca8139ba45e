// Sound: a tiny synthesiser for effects and a four-voice sequencer for the looping tunes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv::assetgen {

inline constexpr int kSampleRate = 16000;

std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& samples, int rate = kSampleRate);

std::vector<int16_t> SoundEffect(int number);      // "Sound/SE/<n>", 0..12
std::vector<int16_t> LongSoundEffect(int number);  // "Sound/LongSE/<n>", 0..6
std::vector<int16_t> AllyHitSound();               // "Sound/OtherSE/0"

// "Sound/BGM/<n>", 0..19. Whole bars with the release tails folded back onto the start,
// so the file loops without a seam.
std::vector<int16_t> Music(int number);

}  // namespace orv::assetgen
