/*
 * Makes the flappy game's pictures and sounds in code, with no asset files. Paint calls a colour
 * function for each pixel and Render calls a wave function for each sample; the public functions
 * supply those and keep the result in a local static. The work is therefore done on the first
 * call, and later callers share the same object, so editing a returned sprite's pixels changes it
 * for everyone.
 */
#include "scenes/FlappyArt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace kestrova::flappyart {

namespace {

constexpr double kTwoPi = 6.283185307179586;

struct Rgba {
  float r, g, b, a;
};

// Paints a w x h texture pixel by pixel; `paint` gets the pixel centre in 0..1 (y down).
std::shared_ptr<Sprite> Paint(const char* name, int w, int h, const std::function<Rgba(float, float)>& paint) {
  auto tex = std::make_shared<Texture>();
  tex->name = name;
  tex->width = w;
  tex->height = h;
  tex->rgba.resize(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Sampling at pixel centres keeps shapes symmetric: in a 48-pixel row the first x is 0.5/48
      // and the last 47.5/48.
      Rgba c = paint((x + 0.5f) / w, (y + 0.5f) / h);
      uint8_t* p = &tex->rgba[(static_cast<size_t>(y) * w + x) * 4];
      // Clamped before the cast, because a byte would wrap: 1.2 becomes 306, which would be stored
      // as 50.
      p[0] = static_cast<uint8_t>(std::lround(std::clamp(c.r, 0.f, 1.f) * 255));
      p[1] = static_cast<uint8_t>(std::lround(std::clamp(c.g, 0.f, 1.f) * 255));
      p[2] = static_cast<uint8_t>(std::lround(std::clamp(c.b, 0.f, 1.f) * 255));
      p[3] = static_cast<uint8_t>(std::lround(std::clamp(c.a, 0.f, 1.f) * 255));
    }
  auto sprite = std::make_shared<Sprite>();
  sprite->texture = tex;
  sprite->name = name;
  return sprite;
}

Rgba Hex(int rgb, float a = 1) { return {((rgb >> 16) & 255) / 255.f, ((rgb >> 8) & 255) / 255.f, (rgb & 255) / 255.f, a}; }
Rgba Mix(Rgba a, Rgba b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t}; }
const Rgba kClear{0, 0, 0, 0};

// Inside an ellipse centred at (cx, cy) with radii rx, ry, with 1/64 of antialiasing.
float Ellipse(float x, float y, float cx, float cy, float rx, float ry) {
  // d is 0 at the centre and 1 on the edge. Coverage stays full up to 23/24 of the radius, then
  // falls to 0 at the edge; d = 0.98 gives 0.48.
  float d = std::sqrt(((x - cx) / rx) * ((x - cx) / rx) + ((y - cy) / ry) * ((y - cy) / ry));
  return std::clamp((1 - d) * 24, 0.f, 1.f);
}

// Blends with straight alpha, so the colour weight is the upper layer's share of the resulting
// alpha. Half-covering white over kClear gives weight 1 and alpha 0.5: white at half opacity, with
// no dark fringe from the black in kClear. The 1e-6 floor avoids dividing by zero where both are
// transparent.
Rgba Over(Rgba below, Rgba above, float coverage) {
  float a = above.a * coverage;
  Rgba out = Mix(below, above, a / std::max(1e-6f, a + below.a * (1 - a)));
  out.a = a + below.a * (1 - a);
  return out;
}

std::shared_ptr<Sprite> PlayerFrame(int frame) {
  static const char* names[] = {"player_wing_up", "player_wing_mid", "player_wing_down"};
  // y runs down, so frames 0, 1 and 2 put the wing at 0.42, 0.54 and 0.66. Other frame numbers
  // would read past `names`.
  const float wingY = 0.42f + 0.12f * frame;
  return Paint(names[frame], 64, 64, [wingY](float x, float y) {
    Rgba c = kClear;
    c = Over(c, Hex(0xF4B41A), Ellipse(x, y, 0.48f, 0.52f, 0.40f, 0.36f));              // body
    c = Over(c, Hex(0xFFE08A), Ellipse(x, y, 0.44f, 0.64f, 0.24f, 0.16f));              // belly
    c = Over(c, Hex(0xE0861A), Ellipse(x, y, 0.30f, wingY, 0.20f, 0.10f));              // wing
    c = Over(c, Hex(0xFFFFFF), Ellipse(x, y, 0.66f, 0.38f, 0.12f, 0.12f));              // eye
    c = Over(c, Hex(0x1B1B2F), Ellipse(x, y, 0.70f, 0.38f, 0.05f, 0.06f));              // pupil
    c = Over(c, Hex(0xE24A2A), Ellipse(x, y, 0.88f, 0.52f, 0.11f, 0.06f));              // beak
    return c;
  });
}

std::shared_ptr<Sprite> Pipe(bool capAtTop) {
  return Paint(capAtTop ? "pipe_cap_top" : "pipe_cap_bottom", 48, 480, [capAtTop](float x, float y) {
    // Measuring from the capped end lets one painter draw both pipes, each a vertical mirror of
    // the other.
    float fromCap = capAtTop ? y : 1 - y;
    bool cap = fromCap < 0.045f;
    float inset = cap ? 0.0f : 0.08f;
    if (x < inset || x > 1 - inset) return kClear;
    // u runs from 0 to 1 across the visible column, whether cap or narrower body. The shade peaks
    // at 1.10 where u is 0.4 and stays at 0.75 from u = 0.8 on.
    float u = (x - inset) / (1 - 2 * inset);
    // A rounded column: lighter at the left third, darker at the right edge.
    float shade = 0.75f + 0.35f * std::sin(static_cast<float>(kTwoPi) * 0.5f * std::clamp(u * 1.25f, 0.f, 1.f));
    Rgba base = cap ? Hex(0x3FA34D) : Hex(0x2E8B3E);
    Rgba c{base.r * shade, base.g * shade, base.b * shade, 1};
    // Drawn last so the outline replaces the shading; on the cap it is two pixels thick on all
    // sides.
    if (u < 0.04f || u > 0.96f || (cap && (fromCap < 0.004f || fromCap > 0.041f))) c = Hex(0x12361A);
    return c;
  });
}

}  // namespace

const std::vector<std::shared_ptr<Sprite>>& PlayerFrames() {
  // The middle pose appears twice so that a looping animation swings up, mid, down, mid without
  // jumping.
  static const std::vector<std::shared_ptr<Sprite>> frames = {PlayerFrame(0), PlayerFrame(1), PlayerFrame(2),
                                                              PlayerFrame(1)};
  return frames;
}

std::shared_ptr<Sprite> PipeBody() {
  static auto s = Pipe(true);
  return s;
}

std::shared_ptr<Sprite> PipeBodyFlipped() {
  static auto s = Pipe(false);
  return s;
}

std::shared_ptr<Sprite> Coin() {
  static auto s = Paint("coin", 48, 48, [](float x, float y) {
    Rgba c = kClear;
    c = Over(c, Hex(0xB8860B), Ellipse(x, y, 0.5f, 0.5f, 0.46f, 0.46f));
    c = Over(c, Hex(0xFFD43B), Ellipse(x, y, 0.5f, 0.5f, 0.38f, 0.38f));
    c = Over(c, Hex(0xFFF3B0), Ellipse(x, y, 0.40f, 0.38f, 0.10f, 0.16f));
    return c;
  });
  return s;
}

std::shared_ptr<Sprite> Diamond() {
  static auto s = Paint("diamond", 48, 48, [](float x, float y) {
    // Adding the two distances gives a rhombus: d is 1 on its edge, with the tips at y 0.06 and
    // 0.98. The rim test comes last so it covers the facets.
    float d = std::abs(x - 0.5f) / 0.46f + std::abs(y - 0.52f) / 0.46f;
    if (d > 1) return kClear;
    Rgba c = x < 0.5f ? Hex(0x7FE7FF) : Hex(0x2FB8E8);
    if (y < 0.4f) c = Mix(c, Hex(0xE8FBFF), 0.5f);
    if (d > 0.9f) c = Hex(0x1C6E9E);
    return c;
  });
  return s;
}

std::shared_ptr<Sprite> Sky() {
  static auto s = Paint("sky", 512, 288, [](float x, float y) {
    Rgba c = Mix(Hex(0x6EC6F0), Hex(0xD7F1FB), y);
    // Soft hills that meet themselves at the left and right edges, so the picture repeats.
    float hill = 0.72f - 0.08f * std::sin(static_cast<float>(kTwoPi) * x * 2) - 0.05f * std::sin(static_cast<float>(kTwoPi) * x * 5);
    if (y > hill) c = Mix(Hex(0x8FD18A), Hex(0x5FAE62), std::clamp((y - hill) * 4, 0.f, 1.f));
    // Two clouds, each drawn twice across the seam.
    for (float off : {0.f, 1.f, -1.f}) {
      c = Over(c, Hex(0xFFFFFF, 0.9f), Ellipse(x + off, y, 0.25f, 0.22f, 0.09f, 0.05f));
      c = Over(c, Hex(0xFFFFFF, 0.9f), Ellipse(x + off, y, 0.31f, 0.20f, 0.07f, 0.06f));
      c = Over(c, Hex(0xFFFFFF, 0.85f), Ellipse(x + off, y, 0.74f, 0.32f, 0.10f, 0.05f));
    }
    c.a = 1;
    return c;
  });
  return s;
}

std::shared_ptr<Sprite> Ground() {
  static auto s = Paint("ground", 512, 32, [](float x, float y) {
    if (y < 0.22f) return Mix(Hex(0x6CC24A), Hex(0x4E9A34), y / 0.22f);
    // Diagonal stripes, a whole number of them across the width so that the strip repeats.
    float stripe = std::fmod(x * 24 + y * 0.6f, 1.f);
    return stripe < 0.5f ? Hex(0xD9B26A) : Hex(0xC79A52);
  });
  return s;
}

std::shared_ptr<Sprite> GroundShade() {
  static auto s = Paint("ground_shade", 64, 8, [](float, float) { return Hex(0x8A6A36); });
  return s;
}

// ---------------------------------------------------------------------------------------------
// Sounds

namespace {

constexpr int kRate = 44100;

std::shared_ptr<const AudioClip> Render(const char* name, double seconds, const std::function<double(double)>& wave) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  clip->sampleRate = kRate;
  clip->channels = 1;
  const int n = static_cast<int>(seconds * kRate);
  // Linear fades bring both ends to zero, which avoids clicks. They last 110 samples (about 2.5
  // ms), or a quarter of a very short clip so that they never overlap.
  const int fade = std::min(n / 4, kRate / 400);
  clip->samples.resize(n);
  for (int i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / kRate;
    double v = wave(t);
    if (fade > 0 && i < fade) v *= static_cast<double>(i) / fade;
    if (fade > 0 && n - 1 - i < fade) v *= static_cast<double>(n - 1 - i) / fade;
    // Full scale is 30000, within the int16 limit of 32767.
    clip->samples[i] = static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 30000));
  }
  return clip;
}

// Deterministic white noise in -1..1 from the sample time.
double Noise(double t) {
  // Hashes the sample index, relying on unsigned wraparound, so the clip is identical on every
  // run.
  uint32_t x = static_cast<uint32_t>(t * kRate) * 2654435761u;
  x ^= x >> 13;
  x *= 0x5bd1e995u;
  x ^= x >> 15;
  return (x & 0xFFFF) / 32767.5 - 1;
}

double Tone(double t, double freq) { return std::sin(kTwoPi * freq * t); }

}  // namespace

std::shared_ptr<const AudioClip> FlapSound() {
  static auto c = Render("flap", 0.12, [](double t) {
    // A short whoosh: noise under a rising then falling envelope, with a low thump.
    double env = std::sin(3.14159 * std::min(1.0, t / 0.12));
    return 0.35 * env * Noise(t) * (0.5 + 0.5 * Tone(t, 90)) + 0.25 * std::exp(-t * 40) * Tone(t, 160);
  });
  return c;
}

std::shared_ptr<const AudioClip> HitSound() {
  static auto c = Render("hit", 0.18, [](double t) {
    // The pitch falls twice as fast as the formula suggests, because the changing frequency is
    // multiplied by t: it is really 110 - 400t, ending near 38 Hz.
    return 0.7 * std::exp(-t * 28) * (Tone(t, 110 - 200 * t) + 0.4 * Noise(t));
  });
  return c;
}

std::shared_ptr<const AudioClip> DieSound() {
  static auto c = Render("die", 0.6, [](double t) {
    // A falling slide from 620 Hz to 140 Hz.
    double f0 = 620, f1 = 140, len = 0.6;
    // The phase is the integral of the frequency. Multiplying the momentary frequency by t instead
    // would overshoot 140 Hz, pass through zero and end at 340 Hz.
    double phase = kTwoPi * (f0 * t + 0.5 * (f1 - f0) / len * t * t);
    return 0.4 * (1 - t / len) * std::sin(phase);
  });
  return c;
}

std::shared_ptr<const AudioClip> CoinSound() {
  static auto c = Render("coin", 0.25, [](double t) {
    double f = t < 0.07 ? 988 : 1319;  // B5 then E6
    // Taking only the sign of the sine makes a square wave, which sounds like an old game console.
    return 0.35 * std::exp(-t * 9) * (Tone(t, f) > 0 ? 1 : -1) * 0.6;
  });
  return c;
}

std::shared_ptr<const AudioClip> DiamondSound() {
  static auto c = Render("diamond", 0.45, [](double t) {
    double v = 0;
    const double notes[] = {1568, 2093, 2637};
    for (int k = 0; k < 3; ++k) {
      // Notes start 0.06 s apart and ring over each other. Skipping negative times keeps the
      // exponential from growing before a note begins; three full notes sum to at most 0.9 after
      // scaling, so nothing clips.
      double local = t - k * 0.06;
      if (local >= 0) v += std::exp(-local * 10) * Tone(local, notes[k]);
    }
    return 0.3 * v;
  });
  return c;
}

std::shared_ptr<const AudioClip> PipeSound() {
  static auto c = Render("pipe", 0.08, [](double t) { return 0.3 * std::exp(-t * 35) * Tone(t, 660); });
  return c;
}

}  // namespace kestrova::flappyart
