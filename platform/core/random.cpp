/*
 * Keeps one shared random source, seeded from std::random_device on first use unless
 * SeedGameRandom came first; reseeding replaces the object, so earlier holders keep theirs.
 */
#include "platform/random.h"

namespace kestrova {

namespace {
std::shared_ptr<RandomSource>& Shared() {
  static std::shared_ptr<RandomSource> source;
  return source;
}
}  // namespace

std::shared_ptr<RandomSource> GameRandom() {
  auto& s = Shared();
  if (!s) s = std::make_shared<SeededRandom>((static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}());
  return s;
}

void SeedGameRandom(uint64_t seed) { Shared() = std::make_shared<SeededRandom>(seed); }

}  // namespace kestrova
