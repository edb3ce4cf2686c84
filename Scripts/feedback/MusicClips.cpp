#include "Scripts/feedback/MusicClips.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kestrova::MusicClips {

namespace {

constexpr int kRate = 22050;
constexpr double kTwoPi = 6.283185307179586;

double Midi(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

enum class Voice { Pluck, Pad, Square, Bass };

constexpr int kTable = 2048;

// One cycle of each voice's waveform, so a sample costs a table read instead of a few sines.
const std::vector<float>& Wave(Voice voice) {
  static const auto tables = [] {
    std::vector<std::vector<float>> t(4, std::vector<float>(kTable));
    for (int i = 0; i < kTable; ++i) {
      double x = kTwoPi * i / kTable;
      t[0][i] = static_cast<float>(std::sin(x) + 0.3 * std::sin(2 * x));
      t[1][i] = static_cast<float>(0.75 * std::sin(x) + 0.15 * std::sin(2 * x) + 0.1 * std::sin(3 * x));
      double sq = 0;
      for (int k = 1; k <= 7; k += 2) sq += std::sin(k * x) / k;
      t[2][i] = static_cast<float>(0.7 * sq);
      t[3][i] = static_cast<float>(std::sin(x) + 0.2 * std::sin(2 * x));
    }
    return t;
  }();
  return tables[static_cast<int>(voice)];
}

// Adds one note to `buf`. Every envelope reaches silence inside the note's own span, and notes
// past the end wrap to the start, so the loop has no seam.
void AddNote(std::vector<float>& buf, double start, double length, int midi, double amp, Voice voice) {
  const std::vector<float>& wave = Wave(voice);
  const double step = Midi(midi) * kTable / kRate;
  const int n = static_cast<int>(length * kRate);
  const int first = static_cast<int>(start * kRate);
  const size_t size = buf.size();
  const double decayPerSecond = voice == Voice::Pluck ? 5 : voice == Voice::Square ? 3 : voice == Voice::Bass ? 2 : 0;
  const double decay = std::exp(-decayPerSecond / kRate);
  const double attackSamples = (voice == Voice::Pad ? 0.25 : 0.01) * kRate;
  const double tailSamples = 0.15 * n;  // the last 15 % fades to zero
  double env = amp;
  double phase = 0;
  for (int i = 0; i < n; ++i) {
    double shape = std::min(1.0, i / attackSamples) * std::min(1.0, (n - i) / tailSamples);
    buf[(first + static_cast<size_t>(i)) % size] += static_cast<float>(env * shape * wave[static_cast<int>(phase)]);
    env *= decay;
    phase += step;
    if (phase >= kTable) phase -= kTable;
  }
}

std::shared_ptr<const AudioClip> Finish(const char* name, const std::vector<float>& buf) {
  float peak = 0;
  for (float s : buf) peak = std::max(peak, std::abs(s));
  const float gain = peak > 0 ? 0.85f / peak : 0;
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  clip->sampleRate = kRate;
  clip->channels = 1;
  clip->samples.resize(buf.size());
  for (size_t i = 0; i < buf.size(); ++i)
    clip->samples[i] = static_cast<int16_t>(std::lround(std::clamp(buf[i] * gain, -1.f, 1.f) * 32000));
  return clip;
}

}  // namespace

std::shared_ptr<const AudioClip> MainMenu() {
  static auto clip = [] {
    // 100 beats a minute, eight bars of C, A minor, F and G, twice, with a slow pad underneath.
    const double beat = 0.6;
    const int bars = 8;
    std::vector<float> buf(static_cast<size_t>(bars * 4 * beat * kRate), 0.f);
    const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    for (int bar = 0; bar < bars; ++bar) {
      const int* c = chords[bar % 4];
      double t0 = bar * 4 * beat;
      for (int k = 0; k < 3; ++k) AddNote(buf, t0, 4 * beat, c[k] - 12, 0.18, Voice::Pad);
      // An eighth-note arpeggio: root, third, fifth, octave and back.
      const int pattern[8] = {c[0], c[1], c[2], c[0] + 12, c[2], c[1], c[2], c[1]};
      for (int s = 0; s < 8; ++s) AddNote(buf, t0 + s * beat / 2, beat * 1.5, pattern[s] + 12, 0.22, Voice::Pluck);
      AddNote(buf, t0, 2 * beat, c[0] - 24, 0.3, Voice::Bass);
      AddNote(buf, t0 + 2 * beat, 2 * beat, c[0] - 24, 0.25, Voice::Bass);
    }
    return Finish("music_main", buf);
  }();
  return clip;
}

std::shared_ptr<const AudioClip> FlappyGame() {
  static auto clip = [] {
    // 140 beats a minute, eight bars: a hopping bass and a square-wave tune in G major.
    const double beat = 60.0 / 140;
    const int bars = 8;
    std::vector<float> buf(static_cast<size_t>(bars * 4 * beat * kRate), 0.f);
    const int roots[8] = {43, 43, 40, 40, 36, 36, 38, 38};
    const int tune[32] = {67, 71, 74, 71, 72, 71, 69, 67, 64, 67, 71, 67, 69, 67, 66, 64,
                          60, 64, 67, 72, 71, 69, 67, 64, 62, 66, 69, 72, 71, 69, 66, 62};
    for (int bar = 0; bar < bars; ++bar) {
      double t0 = bar * 4 * beat;
      for (int b = 0; b < 4; ++b) {
        AddNote(buf, t0 + b * beat, beat * 0.9, roots[bar] + (b % 2 ? 12 : 0), 0.35, Voice::Bass);
        AddNote(buf, t0 + b * beat, beat * 0.95, tune[(bar * 4 + b) % 32] + 12, 0.16, Voice::Square);
      }
      // A little off-beat sparkle.
      AddNote(buf, t0 + 3.5 * beat, beat * 0.5, tune[(bar * 4 + 3) % 32] + 24, 0.08, Voice::Pluck);
    }
    return Finish("music_flappy", buf);
  }();
  return clip;
}

}  // namespace kestrova::MusicClips
