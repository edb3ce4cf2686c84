// Sign-in and registration. One e-mail step leads either to a password sign-in (an e-mail with an
// account) or to registration with an optional referral code, after which the server issues a
// password that is shown once. Both end with the session pair `email` and `lid` stored; the
// confirmation of the issued password uploads the onboarding consent and opens the home scene.
#pragma once

#include <string>

#include "platform/engine.h"
#include "platform/json.h"
#include "platform/ui.h"

namespace kestrova {

class loginScript : public Component {
 public:
  // The reply of check_ref_code.php.
  struct RefCodeResponse {
    bool valid = false;
    static void ReadFrom(const Json& j, RefCodeResponse& r) { ReadField(j, "valid", r.valid); }
  };

  loginScript();

  Ref<InputField> emailInput;
  Ref<GameObject> bannedPanel;
  Ref<InputField> passwordInputField;
  Ref<Text> passwordText;
  Ref<Text> errorText;
  Ref<InputField> refCodeInput;
  Ref<GameObject> passwordPanel;
  Ref<GameObject> passwordEntryPanel;
  Ref<GameObject> refCodePanel;
  Ref<Button> randomRefButton;
  Ref<Text> emailStatusText;
  Ref<Text> refCodeStatusText;
  Ref<Text> passwordStatusText;
  // The issued-password panel's status line: why the confirmation did not go on.
  Ref<Text> consentStatusText;

  void Start() override;

  // Click handlers bound in the scene.
  void OnLoginClicked();
  void OnSubmitPassword();
  void OnRefCodeNext();
  void GetRandomReferralCode();
  void OnPasswordOk();

 private:
  bool IsValidEmail(const std::string& email) const;
  Task CheckIfEmailExists(std::string email);
  Task CheckPassword(std::string email, std::string password);
  Task CheckRefCodeAndRegister(std::string refCode);
  Task RegisterNewUser(std::string email, std::string refCode);
  Task GetRandomReferralCodeFromServer();
  Task UpdatePrivacyTermsToServer(std::string email, std::string lid);

  const std::string apiUrl;
  std::string email;
  std::string deviceId;
  std::string androidId;
};

}  // namespace kestrova
