// The stored balance and its "0.00 USDT" text in the device's culture.
#include "Scripts/wallet/BalanceManager.h"
#include "tests/support/app_fixture.h"

namespace kestrova::testing {
namespace {

class BalanceManagerTest : public AppFixture {};

TEST_F(BalanceManagerTest, WritesTheStoredBalanceWithTwoDecimalsInTheDeviceCulture) {
  // 2.675f is stored slightly below 2.675, yet "2.68" is expected, so rounding must work on the
  // short decimal value. 0.125 must round its half away from zero, to 0,13. The large amount shows
  // that thousands are not grouped.
  struct Case {
    const char* culture;
    float balance;
    const char* text;
  } cases[] = {
      {"invariant", 3, "3.00 USDT"}, {"de-DE", 3, "3,00 USDT"}, {"en-US", 2.675f, "2.68 USDT"},
      {"tr-TR", 0.125f, "0,13 USDT"}, {"en-US", 1234567.f, "1234567.00 USDT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // No reset is needed afterwards, since the next fixture's constructor selects the invariant
    // culture again.
    Platform().culture = Culture::Find(c.culture);
    BalanceManager::SetBalance(c.balance);
    EXPECT_EQ(BalanceManager::GetBalance(), c.balance);
    EXPECT_EQ(BalanceManager::BalanceText(), c.text);
  }
  // A missing key must read as a zero balance.
  prefs().DeleteKey("balance");
  EXPECT_EQ(BalanceManager::GetBalance(), 0.f);
}

TEST_F(BalanceManagerTest, UpdateTextsSkipsEmptySlots) {
  BalanceManager::SetBalance(3);
  std::vector<Ref<Text>> labels;
  engine->Build([&] {
    labels.push_back(engine->CreateObject("A")->AddComponent<Text>());
    labels.push_back(nullptr);
    labels.push_back(engine->CreateObject("B")->AddComponent<Text>());
  });
  BalanceManager::UpdateTexts(labels);
  EXPECT_EQ(labels[0]->text, "3.00 USDT");
  EXPECT_EQ(labels[2]->text, "3.00 USDT");
  BalanceManager::SetBalance(4.5f);
  BalanceManager::UpdateText(labels[0]);
  // There is nothing to compare for a null label; the call just has to return.
  BalanceManager::UpdateText(nullptr);
  EXPECT_EQ(labels[0]->text, "4.50 USDT");
}

}  // namespace
}  // namespace kestrova::testing
