#include "Scripts/feedback/SoundClips.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kestrova::SoundClips {

namespace {

constexpr int kRate = 44100;
constexpr double kTwoPi = 6.283185307179586;

// Renders `seconds` of `wave(t)` (values about -1..1) with a short fade at both ends so that
// no clip starts or stops with a pop.
std::shared_ptr<const AudioClip> Render(const char* name, double seconds, const std::function<double(double)>& wave) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  clip->sampleRate = kRate;
  clip->channels = 1;
  const int n = static_cast<int>(seconds * kRate);
  const int fade = std::min(n / 4, kRate / 400);  // 2.5 ms
  clip->samples.resize(n);
  for (int i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / kRate;
    double v = wave(t);
    if (fade > 0 && i < fade) v *= static_cast<double>(i) / fade;
    if (fade > 0 && n - 1 - i < fade) v *= static_cast<double>(n - 1 - i) / fade;
    v = std::clamp(v, -1.0, 1.0);
    clip->samples[i] = static_cast<int16_t>(std::lround(v * 32000));
  }
  return clip;
}

double Bell(double t, double freq, double decay) {
  if (t < 0) return 0;
  double env = std::exp(-t * decay);
  return env * (std::sin(kTwoPi * freq * t) + 0.35 * std::sin(kTwoPi * 2 * freq * t) + 0.1 * std::sin(kTwoPi * 3 * freq * t));
}

}  // namespace

std::shared_ptr<const AudioClip> PopupDefault() {
  static auto clip = Render("popup_default", 0.16, [](double t) {
    // A sweep from 600 to 900 Hz: the phase is the integral of the frequency.
    double phase = kTwoPi * (600 * t + 0.5 * (300 / 0.16) * t * t);
    return 0.5 * std::exp(-t * 14) * std::sin(phase);
  });
  return clip;
}

std::shared_ptr<const AudioClip> PopupInfo() {
  static auto clip = Render("popup_info", 0.12, [](double t) { return 0.45 * std::exp(-t * 30) * std::sin(kTwoPi * 880 * t); });
  return clip;
}

std::shared_ptr<const AudioClip> PopupWarning() {
  static auto clip = Render("popup_warning", 0.34, [](double t) {
    // Two pulses of a square-like 220 Hz tone (odd harmonics).
    double local = t < 0.15 ? t : t - 0.19;
    if (local < 0 || local > 0.15) return 0.0;
    double v = 0;
    for (int k = 1; k <= 9; k += 2) v += std::sin(kTwoPi * 220 * k * local) / k;
    return 0.35 * v * (1 - local / 0.15 * 0.5);
  });
  return clip;
}

std::shared_ptr<const AudioClip> PopupSuccess() {
  static auto clip = Render("popup_success", 0.55, [](double t) {
    // C6, E6, G6 struck 90 ms apart.
    return 0.3 * (Bell(t, 1046.5, 9) + Bell(t - 0.09, 1318.5, 9) + Bell(t - 0.18, 1568.0, 7));
  });
  return clip;
}

std::shared_ptr<const AudioClip> Click() {
  static auto clip = Render("ui_click", 0.03, [](double t) {
    // A damped 2 kHz tick with a little deterministic grit.
    uint32_t x = static_cast<uint32_t>(t * kRate) * 2654435761u;
    double grit = ((x >> 16) & 0xFF) / 127.5 - 1;
    return std::exp(-t * 220) * (0.6 * std::sin(kTwoPi * 2000 * t) + 0.25 * grit);
  });
  return clip;
}

}  // namespace kestrova::SoundClips
