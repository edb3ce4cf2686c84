/*
 * Keeps the run's counters and redraws the label when the score changes; coins and gems are only
 * stored, and flappyMovement reads them at the end.
 */
#include "Scripts/miniGame1/ScoreManager.h"

#include <algorithm>
#include <limits>
#include <string>

namespace kestrova {

namespace {
// Counts stop at the int32 limits instead of wrapping.
int32_t Add(int32_t a, int32_t b) {
  // Summed in 64 bits because 2147483647 + 1 overflows int32; the clamp then gives 2147483647.
  int64_t sum = static_cast<int64_t>(a) + b;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
}  // namespace

void ScoreManager::Awake() {
  if (!Instance) Instance = this;
}

void ScoreManager::Start() { UpdateScoreUI(); }

void ScoreManager::AddScore(int32_t amount) {
  score = Add(score, amount);
  UpdateScoreUI();
}

void ScoreManager::AddCoin(int32_t amount) { coins = Add(coins, amount); }

void ScoreManager::AddGems(int32_t amount) { gems = Add(gems, amount); }

void ScoreManager::UpdateScoreUI() {
  if (scoreText) scoreText->text = std::to_string(score);
}

}  // namespace kestrova
