/*
 * Synthesises the game's sounds as 16 kHz mono samples and packs samples into WAV bytes. Effects
 * are lists of Blip events: Render gives each one a fresh Voice, sums them into a float buffer and
 * hands it to ToPcm for limiting. Music instead keeps five voices running across four bars, takes
 * tempo, key and chords from SpecFor, and draws its melody from a generator seeded by the tune
 * number. Both routes rely on Voice::Sample being called once per output sample, since each call
 * advances the oscillator.
 */
#include "tools/assetgen/audio.h"

#include <algorithm>
#include <cmath>

#include "tools/assetgen/pixel_art.h"

namespace orv::assetgen {

namespace {

constexpr float kTau = 6.28318530718f;

enum class Wave { Square, Triangle, Noise, Sine };

// Band-limited step correction so square waves stay clean at a low sample rate.
float PolyBlep(float t, float dt) {
  // Here t is the phase in 0..1 and dt the phase step per sample, so only the samples next to the
  // edge change. At t = 0 the result is -1, which pulls the new level of +1 to 0, and it fades to
  // 0 as t nears dt.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.f;
  }
  if (t > 1.f - dt) {
    t = (t - 1.f) / dt;
    return t * t + t + t + 1.f;
  }
  return 0.f;
}

// Oscillator state that carries over from one Sample call to the next; phase stays in 0..1. The
// lfsr seed must not be zero, because a zero register would shift out zeros for good.
struct Voice {
  Wave wave = Wave::Square;
  float duty = 0.5f;
  float phase = 0;
  uint32_t lfsr = 0x7ffu;
  float noiseHold = 0, noiseAcc = 0;

  float Sample(float freq) {
    const float dt = freq / kSampleRate;
    float v = 0;
    switch (wave) {
      case Wave::Square: {
        v = phase < duty ? 1.f : -1.f;
        v += PolyBlep(phase, dt);
        // The falling edge sits at phase = duty, so the phase is shifted to put that edge at 0 and
        // the correction is subtracted. With duty 0.25, phase 0.1 gives -0.15, which wraps to
        // 0.85.
        float t2 = phase - duty;
        if (t2 < 0) t2 += 1.f;
        v -= PolyBlep(t2, dt);
        break;
      }
      case Wave::Triangle: v = 4.f * std::fabs(phase - 0.5f) - 1.f; break;
      case Wave::Sine: v = std::sin(kTau * phase); break;
      case Wave::Noise:
        // For noise, freq is the rate at which the shift register is clocked, not a pitch. 9000 Hz
        // gives dt = 0.5625, so a new level comes roughly every second sample and is held in
        // between. The loop allows several shifts per sample if dt exceeds 1.
        noiseAcc += dt;
        while (noiseAcc >= 1.f) {
          noiseAcc -= 1.f;
          const uint32_t bit = (lfsr ^ (lfsr >> 1)) & 1u;
          lfsr = (lfsr >> 1) | (bit << 14);
          noiseHold = (lfsr & 1u) ? 1.f : -1.f;
        }
        v = noiseHold;
        break;
    }
    phase += dt;
    if (phase >= 1.f) phase -= std::floor(phase);
    return v;
  }
};

// One synthesised event of an effect: a sweep from f0 to f1 with an attack/decay envelope.
struct Blip {
  // Times are in seconds and f0 and f1 in hertz. Both frequencies must be above zero because
  // Render divides them and raises the ratio to a power. The effect tables fill these fields by
  // position, so their order matters.
  float start, dur, f0, f1, vol;
  Wave wave = Wave::Square;
  float duty = 0.5f;
  float attack = 0.004f;
  bool expDecay = true;
};

// The tanh curve bounds the result to ±30000, so overlapping voices that sum past 1 are squashed
// instead of overflowing int16_t. A mix value of 0.5 at gain 1 becomes about 13863.
std::vector<int16_t> ToPcm(const std::vector<float>& mix, float gain) {
  std::vector<int16_t> out(mix.size());
  for (size_t i = 0; i < mix.size(); ++i) out[i] = int16_t(std::tanh(mix[i] * gain) * 30000.f);
  return out;
}

// The buffer length comes from total alone; a blip that runs past it is cut off there.
std::vector<int16_t> Render(const std::vector<Blip>& blips, float total) {
  std::vector<float> mix(size_t(total * kSampleRate), 0.f);
  for (const Blip& b : blips) {
    Voice v;
    v.wave = b.wave;
    v.duty = b.duty;
    const size_t s0 = size_t(b.start * kSampleRate), n = size_t(b.dur * kSampleRate);
    for (size_t i = 0; i < n && s0 + i < mix.size(); ++i) {
      const float t = float(i) / kSampleRate, x = t / b.dur;
      // The sweep is geometric, so pitch moves by equal intervals in equal times: from Note(60) to
      // Note(84) the halfway point is Note(72).
      const float f = b.f0 * std::pow(b.f1 / b.f0, x);
      float env = t < b.attack ? t / b.attack : (b.expDecay ? std::exp(-4.f * x) : 1.f - x);
      env *= std::min(1.f, (b.dur - t) / 0.01f);  // no click at the end
      mix[s0 + i] += v.Sample(f) * env * b.vol;
    }
  }
  return ToPcm(mix, 1.0f);
}

// Equal temperament: 69 gives 440 Hz, and 12 more doubles it.
float Note(int midi) { return 440.f * std::pow(2.f, (midi - 69) / 12.f); }

// Each note becomes two blips, a square at pitch and a triangle an octave lower at half the
// volume. Onsets are step seconds apart, so a len greater than step makes neighbouring notes
// overlap.
std::vector<Blip> Arpeggio(std::initializer_list<int> notes, float start, float step, float len, float vol, float duty) {
  std::vector<Blip> b;
  int i = 0;
  for (int n : notes) {
    b.push_back({start + i * step, len, Note(n), Note(n), vol, Wave::Square, duty});
    b.push_back({start + i * step, len, Note(n - 12), Note(n - 12), vol * 0.5f, Wave::Triangle});
    ++i;
  }
  return b;
}

void Append(std::vector<Blip>& a, const std::vector<Blip>& b) { a.insert(a.end(), b.begin(), b.end()); }

}  // namespace

// Values are written byte by byte, low byte first, so the result does not depend on the host's
// byte order. The header takes 44 bytes, 36 of them after the RIFF size field: three samples give
// data = 6 and a RIFF size of 42.
std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& s, int rate) {
  std::vector<uint8_t> o;
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) o.push_back(uint8_t(v >> (8 * i))); };
  auto u16 = [&](uint16_t v) { o.push_back(uint8_t(v)), o.push_back(uint8_t(v >> 8)); };
  auto tag = [&](const char* t) { for (int i = 0; i < 4; ++i) o.push_back(uint8_t(t[i])); };
  const uint32_t data = uint32_t(s.size() * 2);
  tag("RIFF"), u32(36 + data), tag("WAVE");
  tag("fmt "), u32(16), u16(1), u16(1), u32(uint32_t(rate)), u32(uint32_t(rate * 2)), u16(2), u16(16);
  tag("data"), u32(data);
  for (int16_t v : s) u16(uint16_t(v));
  return o;
}

// The last argument to Render is the total length, kept at least 20 ms beyond the end of the last
// blip. Case 0 ends its second note at 0.15 s and renders 0.18 s.
std::vector<int16_t> SoundEffect(int n) {
  switch (n) {
    case 0: return Render({{0, 0.06f, Note(76), Note(76), 0.35f, Wave::Square, 0.25f}, {0.05f, 0.1f, Note(83), Note(83), 0.35f, Wave::Square, 0.25f}}, 0.18f);
    case 1: return Render({{0, 0.07f, Note(72), Note(72), 0.3f, Wave::Square, 0.5f}, {0.06f, 0.12f, Note(64), Note(62), 0.3f, Wave::Square, 0.5f}}, 0.2f);
    case 2: return Render({{0, 0.12f, 120, 90, 0.35f, Wave::Square, 0.5f, 0.002f, false}}, 0.14f);
    // A noise burst over a quickly falling triangle makes an impact; the next two cases reuse the
    // recipe with other sweeps.
    case 3: return Render({{0, 0.08f, 3000, 600, 0.45f, Wave::Noise}, {0, 0.07f, 420, 110, 0.4f, Wave::Triangle}}, 0.1f);
    case 4: return Render({{0, 0.07f, 4200, 900, 0.45f, Wave::Noise}, {0, 0.06f, 520, 150, 0.4f, Wave::Triangle}}, 0.09f);
    case 5: return Render({{0, 0.16f, 5000, 500, 0.55f, Wave::Noise}, {0, 0.14f, 600, 80, 0.5f, Wave::Triangle},
                           {0.02f, 0.2f, Note(91), Note(96), 0.18f, Wave::Square, 0.125f}}, 0.24f);
    case 6: return Render(Arpeggio({72, 76, 79, 84}, 0, 0.045f, 0.09f, 0.28f, 0.25f), 0.26f);
    case 7: {
      std::vector<Blip> b = Arpeggio({67, 71, 74, 79, 83, 86}, 0, 0.035f, 0.08f, 0.22f, 0.125f);
      b.push_back({0, 0.3f, Note(60), Note(84), 0.12f, Wave::Triangle});
      return Render(b, 0.34f);
    }
    case 9: return Render({{0, 0.25f, 300, 2400, 0.25f, Wave::Noise, 0.5f, 0.02f}, {0, 0.22f, Note(60), Note(84), 0.2f, Wave::Square, 0.25f, 0.01f}}, 0.28f);
    case 12: return Render({{0, 0.09f, 300, 700, 0.35f, Wave::Triangle, 0.5f, 0.003f}, {0.06f, 0.08f, 700, 500, 0.25f, Wave::Triangle}}, 0.16f);
    // Any number without a case gets 800 zero samples, so the result is never an empty buffer.
    default: return std::vector<int16_t>(size_t(0.05f * kSampleRate), 0);  // 8, 10, 11: not asked for
  }
}

std::vector<int16_t> LongSoundEffect(int n) {
  std::vector<Blip> b;
  switch (n) {
    case 0:  // reward
      Append(b, Arpeggio({79, 84, 88, 91}, 0, 0.07f, 0.12f, 0.25f, 0.25f));
      // Enters at 0.3 s, just before the last arpeggio note ends at 0.33 s, so the two join
      // without a gap.
      b.push_back({0.3f, 0.5f, Note(96), Note(96), 0.18f, Wave::Square, 0.125f});
      return Render(b, 0.85f);
    case 1:  // boss defeated fanfare
      // Notes of 0.09 s at 0.1 s spacing leave short gaps, so the repeated pitch is heard as three
      // strikes. The next two calls start together at 0.3 s to form a chord.
      Append(b, Arpeggio({67, 67, 67}, 0, 0.1f, 0.09f, 0.28f, 0.5f));
      Append(b, Arpeggio({72}, 0.3f, 0, 0.55f, 0.3f, 0.5f));
      Append(b, Arpeggio({76}, 0.3f, 0, 0.55f, 0.18f, 0.25f));
      Append(b, Arpeggio({79, 84}, 0.8f, 0.15f, 0.6f, 0.26f, 0.25f));
      b.push_back({0, 0.12f, 2000, 400, 0.25f, Wave::Noise});
      b.push_back({0.3f, 0.3f, 3000, 300, 0.2f, Wave::Noise});
      return Render(b, 1.6f);
    case 2:  // boosted strike
      b = {{0, 0.35f, 6000, 200, 0.6f, Wave::Noise}, {0, 0.35f, 900, 40, 0.6f, Wave::Triangle},
           {0.03f, 0.3f, Note(84), Note(60), 0.18f, Wave::Square, 0.25f}};
      return Render(b, 0.45f);
    case 3:  // area boss warning siren
      // Four rounds of two 0.15 s tones fill 1.2 s, the length of the low triangle added below
      // them.
      for (int i = 0; i < 4; ++i) {
        b.push_back({i * 0.3f, 0.15f, Note(76), Note(76), 0.28f, Wave::Square, 0.5f, 0.004f, false});
        b.push_back({i * 0.3f + 0.15f, 0.15f, Note(70), Note(70), 0.28f, Wave::Square, 0.5f, 0.004f, false});
      }
      b.push_back({0, 1.2f, 60, 50, 0.3f, Wave::Triangle, 0.5f, 0.01f, false});
      return Render(b, 1.3f);
    case 4:  // floor warp
      b = {{0, 0.5f, 200, 1600, 0.25f, Wave::Square, 0.125f, 0.01f},
           {0.05f, 0.5f, 250, 2000, 0.15f, Wave::Square, 0.25f, 0.01f},
           {0, 0.5f, 1000, 6000, 0.08f, Wave::Noise, 0.5f, 0.1f}};
      return Render(b, 0.6f);
    case 5:  // reincarnation
      // The odd steps add 3 semitones, so the line climbs in a zigzag: 60, 65, 64, 69 and so on.
      // Each note lasts 0.5 s but the next starts after 0.12 s, so several ring at once.
      for (int i = 0; i < 12; ++i) b.push_back({i * 0.12f, 0.5f, Note(60 + i * 2 + (i % 2) * 3), Note(60 + i * 2 + (i % 2) * 3), 0.16f, Wave::Square, 0.125f});
      b.push_back({0, 1.8f, Note(48), Note(60), 0.25f, Wave::Triangle, 0.5f, 0.3f});
      b.push_back({1.4f, 0.8f, Note(84), Note(84), 0.2f, Wave::Square, 0.25f});
      return Render(b, 2.3f);
    default:  // video offer chime
      Append(b, Arpeggio({84, 79}, 0, 0.14f, 0.3f, 0.22f, 0.25f));
      return Render(b, 0.6f);
  }
}

std::vector<int16_t> AllyHitSound() {
  return Render({{0, 0.06f, 1500, 300, 0.3f, Wave::Noise}, {0, 0.05f, 300, 120, 0.3f, Wave::Triangle}}, 0.07f);
}

namespace {

// root is a MIDI note number, and swingProg picks a row of the chord tables in Music.
struct TuneSpec {
  int bpm, root;
  bool minor;
  int swingProg;  // which progression
  int leadDuty;   // 0: 50 %, 1: 25 %, 2: 12.5 %
  int drums;      // 0 calm, 1 march, 2 driving
};

TuneSpec SpecFor(int n) {
  switch (n) {
    case 0: return {150, 62, false, 2, 1, 2};   // field battle
    case 1: return {168, 57, true, 0, 0, 2};    // boss fight
    case 2: return {112, 60, false, 1, 1, 1};   // versus end
    case 3: return {108, 65, false, 0, 2, 0};   // title
    case 19: return {126, 59, true, 2, 1, 1};   // versus base
    default: {
      // Field maps follow their themes' moods by map number.
      const int m = n - 4;
      // Indexed by m % 8, so n must be at least 4 here to keep the index from going negative.
      static const bool kMinor[] = {false, false, false, false, true, true, true, false};
      // Small multipliers spread the settings over neighbouring maps. For n = 9, m is 5: tempo
      // 105, root 62, minor, progression 2, lead duty 2, drums 1.
      return {100 + (m * 7) % 30, 57 + (m * 5) % 10, kMinor[m % 8], m % 3, m % 3, m % 2};
    }
  }
}

}  // namespace

// The melody depends on the order of the random draws, so adding, removing or moving one changes
// the tunes that follow from it.
std::vector<int16_t> Music(int number) {
  const TuneSpec sp = SpecFor(number);
  Rng rng(SeedOf("bgm", number));
  static const int kMajor[] = {0, 2, 4, 5, 7, 9, 11}, kMinorScale[] = {0, 2, 3, 5, 7, 8, 10};
  const int* scale = sp.minor ? kMinorScale : kMajor;
  auto degree = [&](int d) {  // scale degree to semitones, any octave
    // Octaves round down for negative degrees, where plain division would round towards zero. In
    // major, d = -1 gives octave -1 and index 6, so 11 - 12 = -1 semitone.
    const int o = (d >= 0) ? d / 7 : -((-d + 6) / 7);
    return scale[((d % 7) + 7) % 7] + 12 * o;
  };
  // Each row holds one chord root per bar, as zero-based scale degrees.
  static const int kProgMajor[3][4] = {{0, 5, 3, 4}, {0, 3, 4, 0}, {0, 4, 5, 3}};
  static const int kProgMinor[3][4] = {{0, 5, 6, 4}, {0, 3, 6, 4}, {0, 6, 5, 4}};
  const int(*prog)[4] = sp.minor ? kProgMinor : kProgMajor;
  const int* chords = prog[sp.swingProg % 3];

  constexpr int kSteps = 16, kBars = 4;
  // A step is a sixteenth note: at 150 bpm it lasts 0.1 s, and the 64 steps make 6.4 s.
  const float stepLen = 60.f / sp.bpm / 4.f;
  const size_t total = size_t(stepLen * kSteps * kBars * kSampleRate);
  std::vector<float> mix(total, 0.f);

  // In the patterns, midi holds a scale degree relative to the bar's chord; it becomes a real note
  // number only when the lead is played.
  struct Ev { int step, len, midi; };
  // Two melody patterns: A on bars 0, 1, 3 and B on bar 2; a contour of chord-relative degrees.
  auto makePattern = [&](bool busy) {
    std::vector<std::pair<int, int>> rhythm;  // step, length
    static const int kRhythms[4][8] = {{0, 2, 4, 6, 8, 10, 12, 14}, {0, 3, 6, 8, 10, 12, -1, -1},
                                       {0, 4, 6, 8, 12, 14, -1, -1}, {0, 2, 3, 4, 8, 11, 12, -1}};
    // The busy formula turns draws 0, 1 and 2 into rows 0, 3 and 2, leaving out the sparse row 1.
    // The other branch leaves out row 0, the steady run of eighths.
    const int* r = kRhythms[busy ? rng.Int(0, 2) * 3 % 4 : rng.Int(1, 3)];
    std::vector<int> onsets;
    // Shorter rhythms are padded with -1, which is dropped here.
    for (int i = 0; i < 8; ++i)
      if (r[i] >= 0) onsets.push_back(r[i]);
    std::vector<std::pair<int, int>> out;
    int d = rng.Int(0, 3) * 2;  // start on a chord tone
    for (size_t i = 0; i < onsets.size(); ++i) {
      // A note lasts until the next onset, or until the end of the bar for the last one.
      const int next = i + 1 < onsets.size() ? onsets[i + 1] : kSteps;
      if (onsets[i] % 4 == 0) d = (d / 2) * 2;  // strong beats land on chord tones
      out.push_back({onsets[i], d});
      d += rng.Int(-2, 3);
      // Keeps the random walk from drifting out of the melody's range.
      d = std::clamp(d, -2, 7);
      rhythm.push_back({onsets[i], next - onsets[i]});
    }
    std::vector<Ev> ev;
    for (size_t i = 0; i < out.size(); ++i) ev.push_back({out[i].first, rhythm[i].second, out[i].second});
    return ev;
  };
  const std::vector<Ev> patA = makePattern(sp.drums == 2), patB = makePattern(true);

  // The voice is passed by reference, so its phase runs on from note to note. Level rises to 1
  // over the attack, sinks to about 0.65 by dur, then falls to 0 over the release.
  auto addNote = [&](Voice& v, size_t start, float dur, float freq, float vol, float attack, float release) {
    const size_t n = size_t((dur + release) * kSampleRate);
    for (size_t i = 0; i < n; ++i) {
      const float t = float(i) / kSampleRate;
      float env = t < attack ? t / attack : (t < dur ? 1.f - 0.35f * (t - attack) / std::max(dur, 1e-3f) : 0.65f * (1.f - (t - dur) / release));
      env = std::max(env, 0.f);
      // The modulo carries tails that pass the end back to the first samples, which makes the loop
      // seamless.
      mix[(start + i) % total] += v.Sample(freq) * env * vol;
    }
  };
  // Positions are computed from the start of the tune, so rounding to whole samples does not add
  // up over the bars.
  auto at = [&](int bar, int step) { return size_t((bar * kSteps + step) * stepLen * kSampleRate); };

  Voice lead, harm, bass, noise, kick;
  lead.duty = sp.leadDuty == 0 ? 0.5f : sp.leadDuty == 1 ? 0.25f : 0.125f;
  harm.duty = 0.125f;
  bass.wave = Wave::Triangle;
  kick.wave = Wave::Triangle;
  noise.wave = Wave::Noise;
  const int root = sp.root;
  for (int bar = 0; bar < kBars; ++bar) {
    const int c = chords[bar];
    const std::vector<Ev>& pat = bar == 2 ? patB : patA;
    for (size_t i = 0; i < pat.size(); ++i) {
      int d = c + pat[i].midi;
      if (bar == kBars - 1 && i + 1 == pat.size()) d = 7;  // resolve home before the loop
      const int midi = root + 12 + degree(d);
      addNote(lead, at(bar, pat[i].step), pat[i].len * stepLen * 0.85f, Note(midi), 0.16f, 0.005f, 0.04f);
    }
    // Arpeggiated chord on a thin square, every other step.
    for (int s = 0; s < kSteps; s += 2) {
      // Cycles through 0, 2 and 4, the root, third and fifth of the chord.
      const int tone = (s / 2) % 3 * 2;
      addNote(harm, at(bar, s), stepLen * 0.8f, Note(root + degree(c + tone)), 0.05f, 0.003f, 0.02f);
    }
    // Bass: root on the beat, fifth or octave on the off-beats.
    for (int s = 0; s < kSteps; s += 4) {
      addNote(bass, at(bar, s), stepLen * 1.6f, Note(root - 12 + degree(c)), 0.34f, 0.004f, 0.03f);
      // Beats at steps 0 and 8 are followed by the fifth, those at 4 and 12 by the octave.
      const int up = (s / 4) % 2 ? 12 : degree(c + 4) - degree(c);
      addNote(bass, at(bar, s + 2), stepLen * 1.2f, Note(root - 12 + degree(c) + up), 0.26f, 0.004f, 0.03f);
    }
    // Drums.
    for (int s = 0; s < kSteps; ++s) {
      // Kicks fall on steps 0 and 8 when calm, with 10 added for march and 4, 10 and 12 for
      // driving.
      const bool kickHit = s % 8 == 0 || (sp.drums == 2 && s % 4 == 0) || (sp.drums >= 1 && s == 10);
      const bool snare = s % 8 == 4;
      const bool hat = sp.drums == 0 ? s % 4 == 2 : s % 2 == 0;
      if (kickHit) {
        const size_t st = at(bar, s), n = size_t(0.09f * kSampleRate);
        kick.phase = 0.25f;  // triangle starts at its zero crossing: no click
        for (size_t i = 0; i < n; ++i) {
          const float t = float(i) / kSampleRate;
          // Written out instead of using addNote because the pitch moves on each sample, dropping
          // from 195 Hz towards 45 Hz. The 2 ms ramp softens the onset.
          mix[(st + i) % total] += kick.Sample(150.f * std::exp(-t * 30.f) + 45.f) * std::exp(-t * 25.f) * std::min(1.f, t / 0.002f) * 0.5f;
        }
      }
      if (snare) addNote(noise, at(bar, s), 0.06f, 1800.f, sp.drums == 0 ? 0.05f : 0.12f, 0.001f, 0.06f);
      if (hat) addNote(noise, at(bar, s), 0.015f, 9000.f, 0.04f, 0.001f, 0.02f);
    }
  }
  return ToPcm(mix, 1.1f);
}

}  // namespace orv::assetgen
