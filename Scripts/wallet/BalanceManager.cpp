/*
 * Keeps the balance as one float in the preference store and turns it into label text. No copy is
 * held in memory, so each read goes to the store, and labels change only when an update method is
 * called.
 */
#include "Scripts/wallet/BalanceManager.h"

#include <charconv>
#include <string>

#include "platform/culture.h"
#include "platform/services.h"

namespace kestrova {

float BalanceManager::GetBalance() { return Prefs().GetFloat("balance", 0); }

void BalanceManager::SetBalance(float newBalance) {
  Prefs().SetFloat("balance", newBalance);
  Prefs().Save();
}

std::string BalanceManager::BalanceText() {
  // The float's own shortest text, so 2.675f rounds as 2.675 and not as its double neighbour.
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, GetBalance());
  double value = 0;
  std::from_chars(buf, res.ptr, value);
  return FormatFixed(value, 2, DeviceCulture()) + " USDT";
}

void BalanceManager::UpdateText(const Ref<Text>& textComponent) {
  if (textComponent) textComponent->text = BalanceText();
}

void BalanceManager::UpdateTexts(const std::vector<Ref<Text>>& textComponents) {
  // Built once, so the store is read once and all labels agree.
  const std::string text = BalanceText();
  for (const auto& label : textComponents)
    if (label) label->text = text;
}

}  // namespace kestrova
