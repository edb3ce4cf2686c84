// The stored USDT balance and its "0.00 USDT" text in the device's culture.
#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

namespace kestrova {

class BalanceManager {
 public:
  static float GetBalance();
  static void SetBalance(float newBalance);
  static std::string BalanceText();
  static void UpdateText(const Ref<Text>& textComponent);
  // Skips empty slots.
  static void UpdateTexts(const std::vector<Ref<Text>>& textComponents);
};

}  // namespace kestrova
