// The run's scorekeeper: points, coins and diamonds (gems), and the score label.
#pragma once

#include <cstdint>

#include "platform/engine.h"
#include "platform/ui.h"

namespace kestrova {

class ScoreManager : public Component {
 public:
  // The scene's scorekeeper: the first live one; a later one in the same scene is ignored.
  static inline Ref<ScoreManager> Instance;

  int32_t score = 0;
  int32_t coins = 0;
  int32_t gems = 0;
  Ref<Text> scoreText;  // may be absent

  void Awake() override;
  void Start() override;

  void AddScore(int32_t amount);
  void AddCoin(int32_t amount);
  void AddGems(int32_t amount);
  void UpdateScoreUI();
};

}  // namespace kestrova
