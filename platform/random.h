// Uniform random numbers for the game. A source yields values in [0, 1] with both ends possible;
// ranges are mapped from it, so a test can script the exact values drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <random>

namespace kestrova {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // A uniform value in [0, 1], both ends included.
  virtual float Value() = 0;
  // A uniform float in [a, b], both ends included.
  float Range(float a, float b) { return a + (b - a) * Value(); }
};

class SeededRandom final : public RandomSource {
 public:
  explicit SeededRandom(uint64_t seed) : gen_(seed) {}
  float Value() override { return static_cast<float>(static_cast<double>(gen_()) / 4294967295.0); }

 private:
  std::mt19937 gen_;
};

// The game's shared source: seeded unpredictably at first use, unless SeedGameRandom was called.
std::shared_ptr<RandomSource> GameRandom();
// Makes the following runs repeat: the shared source restarts from `seed`.
void SeedGameRandom(uint64_t seed);

}  // namespace kestrova
