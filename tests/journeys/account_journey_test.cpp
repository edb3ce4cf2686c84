// Journeys through onboarding, registration and sign-in against the stand-in backend.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/standins/android_bridge.h"
#include "tests/journeys/backend_journey.h"
#include "tests/support/fake_device.h"

namespace kestrova::testing {
namespace {

class AccountJourney : public BackendJourney {
 protected:
  AccountJourney() {
    StartBackend();
    android.SetSecureSetting("android_id", "9774d56d682e549c");
    Platform().android = &android;
    device->SetDeviceUniqueIdentifier("first-device-0001");
    engine->sceneLoaded().AddListener([this](const std::string& name, int) { visited.push_back(name); });
  }

  // Frames of game time, with the network pumped between them, until `name` is the active scene.
  bool WaitForScene(const std::string& name, double maxRealSeconds = 10) {
    return RunUntil([&] { return Scene() == name; }, maxRealSeconds);
  }
  std::string Scene() const { return engine->activeSceneName(); }

  // From a cold start to the sign-in scene: boot, then every onboarding slide and the consent.
  void BootThroughOnboarding() {
    LoadScene("BootScene");
    ASSERT_TRUE(WaitForScene("infoScene"));
    Step();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Press("Canvas/NextButton"));
    ASSERT_TRUE(Press("Canvas/WalletSlide/AgreePrivacyToggle"));
    ASSERT_TRUE(Press("Canvas/WalletSlide/AgreeTermsToggle"));
    ASSERT_TRUE(Press("Canvas/StartButton"));
    ASSERT_TRUE(WaitForScene("loginScene"));
    Step();
  }
  void SubmitEmail(const std::string& email) {
    Get<InputField>("Canvas/EmailStep/EmailInput")->SetText(email);
    ASSERT_TRUE(Press("Canvas/EmailStep/LoginButton"));
    ASSERT_TRUE(Settle());
  }
  // Makes this phone a different, freshly installed one.
  void NewDevice(const std::string& deviceId, const std::string& androidId) {
    prefs().DeleteAll();
    device->SetDeviceUniqueIdentifier(deviceId);
    android.SetSecureSetting("android_id", androidId);
    visited.clear();
  }

  StandinAndroidBridge android;
  std::vector<std::string> visited;
};

TEST_F(AccountJourney, RegisterWithARandomCodeThenStartAgainThenSignInOnASecondDevice) {
  backend::NewUser referrerUser;
  referrerUser.email = "referrer@example.com";
  auto referrer = backend->AddUser(referrerUser, "unused-password");
  ASSERT_TRUE(referrer);
  const std::string email = "new.user+raffle@example.com";

  // A new device boots, pages through onboarding and asks to sign in with a new e-mail.
  BootThroughOnboarding();
  EXPECT_EQ(visited, (std::vector<std::string>{"BootScene", "infoScene", "loginScene"}));
  SubmitEmail(email);
  ASSERT_TRUE(Shown("Canvas/RefCodePanel"));

  // It draws a random referral code (the only user's) and registers with it.
  ASSERT_TRUE(Press("Canvas/RefCodePanel/RandomRefButton"));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TextOf("Canvas/RefCodePanel/RefCodeInput"), referrer->ref_code);
  EXPECT_FALSE(Get<Button>("Canvas/RefCodePanel/RandomRefButton")->interactable);
  ASSERT_TRUE(Press("Canvas/RefCodePanel/NextButton"));
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(Shown("Canvas/PasswordPanel"));
  const std::string password = TextOf("Canvas/PasswordPanel/PasswordText");
  ASSERT_FALSE(password.empty());
  const std::string lid = prefs().GetString("lid");
  ASSERT_FALSE(lid.empty());
  EXPECT_EQ(prefs().GetString("email"), email);

  // Confirming the password uploads the consent and opens the home scene with the profile.
  ASSERT_TRUE(Press("Canvas/PasswordPanel/OkButton"));
  ASSERT_TRUE(WaitForScene("MainScene"));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TextOf("Canvas/Header/EmailText"), email);
  EXPECT_EQ(TextOf("Canvas/ProfileCard/LidText"), "lid: " + lid);
  auto account = backend->store().FindUserByEmail(email);
  ASSERT_TRUE(account);
  EXPECT_EQ(account->lid, lid);
  EXPECT_EQ(TextOf("Canvas/ProfileCard/RefCodeText"), account->ref_code);
  EXPECT_EQ(account->privacy_agreed, 1);
  EXPECT_EQ(account->terms_agreed, 1);
  EXPECT_EQ(account->referred_by, referrer->id);
  EXPECT_FALSE(prefs().HasKey("AgreedPrivacyPolicy"));
  EXPECT_FALSE(prefs().HasKey("AgreedTerms"));
  EXPECT_FALSE(LoggedContaining(password));

  // The next start goes straight to the home scene.
  visited.clear();
  LoadScene("BootScene");
  ASSERT_TRUE(WaitForScene("MainScene"));
  EXPECT_EQ(visited, (std::vector<std::string>{"BootScene", "MainScene"}));

  // A second, fresh device signs in to that account with the issued password.
  NewDevice("second-device-0002", "1f2e3d4c5b6a7988");
  BootThroughOnboarding();
  SubmitEmail(email);
  ASSERT_TRUE(Shown("Canvas/PasswordEntryPanel"));
  Get<InputField>("Canvas/PasswordEntryPanel/PasswordInput")->SetText("not-" + password);
  ASSERT_TRUE(Press("Canvas/PasswordEntryPanel/SubmitButton"));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TextOf("Canvas/PasswordEntryPanel/ErrorText"), "Wrong password. Please try again.");
  Get<InputField>("Canvas/PasswordEntryPanel/PasswordInput")->SetText(password);
  ASSERT_TRUE(Press("Canvas/PasswordEntryPanel/SubmitButton"));
  ASSERT_TRUE(WaitForScene("MainScene"));
  EXPECT_EQ(prefs().GetString("email"), email);
  EXPECT_EQ(prefs().GetString("lid"), lid);
  // Sign-in uploads no consent: this device's answers stay in the store.
  EXPECT_EQ(prefs().GetInt("AgreedTerms", -1), 1);
  EXPECT_EQ(backend->store().UserCount(), 2);
  EXPECT_FALSE(LoggedContaining(password));
}

TEST_F(AccountJourney, ABannedEmailEndsOnTheBannedPanelWithAnEmptyStore) {
  backend::NewUser bannedUser;
  bannedUser.email = "banned@example.com";
  auto banned = backend->AddUser(bannedUser, "unused-password");
  ASSERT_TRUE(banned);
  ASSERT_TRUE(backend->BanUser(banned->lid).ok);

  BootThroughOnboarding();
  ASSERT_TRUE(prefs().HasKey("AgreedTerms"));
  SubmitEmail("banned@example.com");
  EXPECT_TRUE(Shown("Canvas/BannedPanel"));
  EXPECT_TRUE(Logged(LogLevel::Warning, "User is banned. Flow stopped."));
  for (const char* key : {"AgreedPrivacyPolicy", "AgreedTerms", "email", "lid"}) EXPECT_FALSE(prefs().HasKey(key)) << key;
  EXPECT_EQ(Scene(), "loginScene");
}

}  // namespace
}  // namespace kestrova::testing
