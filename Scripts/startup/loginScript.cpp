#include "Scripts/startup/loginScript.h"

#include "Scripts/session/BackendRequests.h"
#include "Scripts/session/InternetChecker.h"
#include "Scripts/session/WidgetHelpers.h"
#include "platform/culture.h"
#include "platform/email.h"
#include "platform/log.h"
#include "platform/services.h"

namespace kestrova {

namespace {

constexpr const char* kNoInternet = "No internet connection. Please check your network.";
// The referral and registration steps have always shown this one with two spaces.
constexpr const char* kNoInternetTwoSpaces = "No internet connection.  Please check your network.";

// The reply of login.php or register_user.php as a tree. An empty body is "no tree" (the caller's
// refusal); a body that does not parse is nullopt with `rejected` set, and the caller stops quietly.
std::optional<Json> ReplyTree(const std::string& body, bool& rejected) {
  rejected = false;
  std::string text = Trim(body);
  if (text.empty()) return std::nullopt;
  auto tree = ParseJson(text);
  if (!tree) rejected = true;
  return tree;
}

// A member that is a non-empty JSON string; anything else is not usable as a session id.
const Json* NonEmptyString(const Json& tree, std::string_view name) {
  const Json* m = JsonMember(tree, name);
  return m && m->is_string() && !m->get_ref<const std::string&>().empty() ? m : nullptr;
}

// The issued password as the user must type it: a non-empty string, or the digits of a number.
// Anything else (missing, null, empty, an object) leaves nothing to show.
std::string IssuedPassword(const Json& tree) {
  const Json* m = JsonMember(tree, "password");
  if (!m || !(m->is_string() || m->is_number())) return {};
  return JsonNodeText(*m);
}

}  // namespace

loginScript::loginScript() : apiUrl(BackendUrl("")) {}

void loginScript::Start() {
  deviceId = Device().DeviceUniqueIdentifier();
  std::optional<std::string> id;
  if (AndroidBridge* android = Android()) id = android->GetSecureSetting("android_id");
  if (!id) LogWarning("android_id could not be read; an empty android_id is sent.");
  androidId = id.value_or("");
}

bool loginScript::IsValidEmail(const std::string& text) const {
  auto address = ParseEmailAddress(text);
  return address && *address == text;
}

void loginScript::OnLoginClicked() {
  email = Trim(emailInput ? emailInput->text() : std::string());
  if (email.empty()) {
    SetText(emailStatusText, "Email cannot be empty.");
    return;
  }
  if (!IsValidEmail(email)) {
    SetText(emailStatusText, "Please enter a valid email address.");
    return;
  }
  if (!InternetChecker::HasInternet()) {
    SetText(emailStatusText, kNoInternet);
    return;
  }
  SetText(emailStatusText, "");
  StartCoroutine(CheckIfEmailExists(email));
}

Task loginScript::CheckIfEmailExists(std::string checked) {
  Form form;
  form.Add("email", checked).Add("device_id", deviceId).Add("android_id", androidId);
  HttpResponse reply = co_await SendRequest(BackendPostForm(apiUrl + "check_email.php", form));
  if (!reply.success) {
    LogError("API error: " + reply.error);
    SetText(emailStatusText, "API error: " + reply.error);
    co_return;
  }
  const std::string answer = Trim(reply.body);
  if (answer == "banned") {
    SetShown(bannedPanel, true);
    Prefs().DeleteAll();
    Prefs().Save();
    LogWarning("User is banned. Flow stopped.");
  } else if (answer == "email exists") {
    SetShown(passwordEntryPanel, true);
  } else if (answer == "device exists") {
    SetText(emailStatusText, "This device is already linked to an account. Please enter the correct email to proceed.");
  } else {
    Prefs().SetString("email", checked);
    Prefs().Save();
    SetShown(refCodePanel, true);
  }
}

void loginScript::OnSubmitPassword() {
  std::string password = passwordInputField ? passwordInputField->text() : std::string();
  if (!NetworkReachable()) {
    SetText(passwordStatusText, kNoInternet);
    return;
  }
  SetText(passwordStatusText, "");
  StartCoroutine(CheckPassword(email, std::move(password)));
}

Task loginScript::CheckPassword(std::string signInEmail, std::string password) {
  // The password goes into the form and nowhere else: no log line carries it.
  Form form;
  form.Add("email", signInEmail).Add("password", std::move(password));
  HttpResponse reply = co_await SendRequest(BackendPostForm(apiUrl + "login.php", form));
  if (!reply.success) {
    SetText(errorText, "Server error.");
    co_return;
  }
  bool rejected = false;
  auto tree = ReplyTree(reply.body, rejected);
  if (rejected) co_return;
  const Json* status = tree ? JsonMember(*tree, "status") : nullptr;
  // An empty or non-string lid would become a session no server call accepts.
  const Json* lid = tree ? NonEmptyString(*tree, "lid") : nullptr;
  if (status && status->is_string() && status->get_ref<const std::string&>() == "success" && lid) {
    Prefs().SetString("email", signInEmail);
    Prefs().SetString("lid", lid->get<std::string>());
    engine().LoadScene("MainScene");
    co_return;
  }
  SetText(errorText, "Wrong password. Please try again.");
  if (errorText) errorText->gameObject().SetActive(true);
}

void loginScript::OnRefCodeNext() {
  std::string refCode = Trim(refCodeInput ? refCodeInput->text() : std::string());
  if (!InternetChecker::HasInternet()) {
    SetText(refCodeStatusText, kNoInternetTwoSpaces);
    return;
  }
  StartCoroutine(CheckRefCodeAndRegister(std::move(refCode)));
}

Task loginScript::CheckRefCodeAndRegister(std::string refCode) {
  if (!InternetChecker::HasInternet()) {
    SetText(refCodeStatusText, kNoInternetTwoSpaces);
    co_return;
  }
  if (refCode.empty()) {
    StartCoroutine(RegisterNewUser(email, refCode));
    co_return;
  }
  Form form;
  form.Add("code", refCode);
  HttpResponse reply = co_await SendRequest(BackendPostForm(apiUrl + "check_ref_code.php", form));
  if (!reply.success) {
    SetText(refCodeStatusText, "Network error. Please try again.");
    co_return;
  }
  auto result = ReadRecord<RefCodeResponse>(reply.body);
  if (!result) co_return;
  if (result->valid) {
    SetText(refCodeStatusText, "");
    StartCoroutine(RegisterNewUser(email, refCode));
  } else {
    SetText(refCodeStatusText, "Invalid referral code.");
  }
}

void loginScript::GetRandomReferralCode() {
  if (!NetworkReachable()) {
    SetText(refCodeStatusText, kNoInternet);
    return;
  }
  SetText(refCodeStatusText, "");
  StartCoroutine(GetRandomReferralCodeFromServer());
}

Task loginScript::GetRandomReferralCodeFromServer() {
  HttpResponse reply = co_await SendRequest(BackendGet(apiUrl + "get_random_refcode.php"));
  if (!reply.success) {
    LogError("Random ref code error: " + reply.error);
    SetText(refCodeStatusText, "Random ref code error: " + reply.error);
    co_return;
  }
  if (refCodeInput) refCodeInput->SetText(Trim(reply.body));
  // One draw per visit: the button stays off even if the drawn code is refused later.
  if (randomRefButton) randomRefButton->interactable = false;
}

Task loginScript::RegisterNewUser(std::string newEmail, std::string refCode) {
  if (!NetworkReachable()) {
    SetText(refCodeStatusText, kNoInternetTwoSpaces);
    co_return;
  }
  Form form;
  form.Add("email", newEmail).Add("referral_code", refCode).Add("device_id", deviceId).Add("android_id", androidId);
  HttpResponse reply = co_await SendRequest(BackendPostForm(apiUrl + "register_user.php", form));
  if (!reply.success) {
    LogError("Registration error: " + reply.error);
    SetText(refCodeStatusText, "Server error. Please try again.");
    co_return;
  }
  bool rejected = false;
  auto tree = ReplyTree(reply.body, rejected);
  if (rejected) co_return;
  const std::string password = tree ? IssuedPassword(*tree) : std::string();
  const Json* lid = tree ? NonEmptyString(*tree, "lid") : nullptr;
  if (password.empty() || !lid) {
    // The body holds the issued password when there is one: it is not logged.
    LogError("Unexpected response: ");
    SetText(refCodeStatusText, "Registration failed. Try again.");
    co_return;
  }
  // Shown once and kept nowhere else: not stored, not logged, never sent again.
  SetText(passwordText, password);
  SetText(refCodeStatusText, "");
  SetShown(refCodePanel, false);
  SetShown(passwordPanel, true);
  Prefs().SetString("email", newEmail);
  Prefs().SetString("lid", lid->get<std::string>());
}

void loginScript::OnPasswordOk() {
  StartCoroutine(UpdatePrivacyTermsToServer(Prefs().GetString("email"), Prefs().GetString("lid")));
}

Task loginScript::UpdatePrivacyTermsToServer(std::string sessionEmail, std::string lid) {
  if (!NetworkReachable()) {
    LogError("No internet connection. Cannot update Privacy/Terms.  Please check your network.");
    SetText(consentStatusText, "No internet connection. Cannot update Privacy/Terms.  Please check your network.");
    co_return;
  }
  SetText(consentStatusText, "");
  if (!Prefs().HasKey("AgreedPrivacyPolicy") || !Prefs().HasKey("AgreedTerms")) {
    // Nothing to upload; the session is stored, so the user goes on rather than waiting here.
    LogInfo("Privacy/Terms agreement not found in the preference store. Skipping the update.");
    engine().LoadScene("MainScene");
    co_return;
  }
  Form form;
  form.Add("email", sessionEmail)
      .Add("lid", lid)
      .Add("privacy_agreed", Prefs().GetInt("AgreedPrivacyPolicy") == 1 ? 1 : 0)
      .Add("terms_agreed", Prefs().GetInt("AgreedTerms") == 1 ? 1 : 0);
  HttpResponse reply = co_await SendRequest(BackendPostForm(apiUrl + "update_privacy_terms.php", form));
  if (reply.success)
    LogInfo("Privacy/Terms update response: " + reply.body);
  else
    LogError("Privacy/Terms update failed: " + reply.error);
  Prefs().DeleteKey("AgreedPrivacyPolicy");
  Prefs().DeleteKey("AgreedTerms");
  engine().LoadScene("MainScene");
}

}  // namespace kestrova
