/*
 * Builds the sign-in flow as full-screen panels stacked on one canvas, with only the e-mail step
 * active at the start. A single loginScript receives the panels, inputs and status lines, and each
 * button just calls one of its methods, so the choice of the next step lies there and not in the
 * layout. Creation order matters: a later panel draws over the earlier ones, and the typing
 * preview comes last so that it lies over every step.
 */
#include "Scripts/startup/ScrollFocusHandler.h"
#include "Scripts/startup/loginScript.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"

namespace kestrova::scenes {

using namespace scenekit;

namespace {

using Content = InputField::ContentType;

// A step of the flow: an opaque full-screen panel that covers the steps beneath it.
GameObject* StepPanel(Engine& e, GameObject* canvas, const std::string& name, const std::string& title,
                      const std::string& prompt, bool active) {
  GameObject* panel = Panel(e, canvas, name, {0, 0, kWidth, kHeight}, palette::kBackground, active);
  Label(e, panel, "Title", title, {30, 150, 480, 60}, 34, palette::kAccent, FontStyle::Bold);
  Label(e, panel, "Prompt", prompt, {40, 220, 460, 90}, 20, palette::kMuted);
  return panel;
}

// Starts empty and is 70 high, so the next line below must start at least 70 further down.
Text* StatusLine(Engine& e, GameObject* parent, const std::string& name, float y) {
  return Label(e, parent, name, "", {40, y, 460, 70}, 20, palette::kDanger);
}

}  // namespace

void BuildLoginScene(Engine& e) {
  GameObject* canvas = Panel(e, nullptr, "Canvas", {0, 0, kWidth, kHeight}, palette::kBackground);
  auto* login = Node(e, canvas, "LoginScript", {})->AddComponent<loginScript>();

  // The e-mail step is the scene's ground; every later step covers it.
  GameObject* emailStep = StepPanel(e, canvas, "EmailStep", "Sign in or sign up",
                                    "Enter your e-mail address. We will sign you in or create your account.", true);
  // The submit button is stored in the input itself, so the handler is bound through the input and
  // the input must be created first.
  login->emailInput = MakeInput(e, emailStep, "EmailInput", "you@example.com", {40, 330, 460, 64}, Content::EmailAddress);
  // Enter in an input presses its step's main button.
  login->emailInput->submitButton = MakeButton(e, emailStep, "LoginButton", "Continue", {120, 420, 300, 64});
  login->emailInput->submitButton->onClick.Bind([login] { login->OnLoginClicked(); });
  login->emailStatusText = StatusLine(e, emailStep, "EmailStatusText", 500);

  GameObject* refCode = StepPanel(e, canvas, "RefCodePanel", "Create your account",
                                  "Have a referral code? Type it or draw one at random. You may also leave it empty.", false);
  login->refCodeInput = MakeInput(e, refCode, "RefCodeInput", "Referral code (optional)", {40, 330, 460, 64});
  // Kept out of submitButton: Enter in the code field goes on with Next and does not draw a random
  // code over what was typed.
  login->randomRefButton = MakeButton(e, refCode, "RandomRefButton", "Random code", {40, 420, 220, 64}, palette::kPanel);
  login->randomRefButton->onClick.Bind([login] { login->GetRandomReferralCode(); });
  login->refCodeInput->submitButton = MakeButton(e, refCode, "NextButton", "Next", {280, 420, 220, 64});
  login->refCodeInput->submitButton->onClick.Bind([login] { login->OnRefCodeNext(); });
  login->refCodeStatusText = StatusLine(e, refCode, "RefCodeStatusText", 500);
  login->refCodePanel = refCode;

  GameObject* passwordEntry = StepPanel(e, canvas, "PasswordEntryPanel", "Welcome back",
                                        "Enter the password you were given when you registered.", false);
  login->passwordInputField = MakeInput(e, passwordEntry, "PasswordInput", "Password", {40, 330, 460, 64}, Content::Password);
  // The same pattern as in the e-mail step: Enter in the password field acts as a press on Sign
  // in.
  login->passwordInputField->submitButton = MakeButton(e, passwordEntry, "SubmitButton", "Sign in", {120, 420, 300, 64});
  login->passwordInputField->submitButton->onClick.Bind([login] { login->OnSubmitPassword(); });
  login->passwordStatusText = StatusLine(e, passwordEntry, "PasswordStatusText", 500);
  // Shown from the start (empty), so a server error written into it is seen too.
  login->errorText = StatusLine(e, passwordEntry, "ErrorText", 570);
  login->passwordEntryPanel = passwordEntry;

  GameObject* issued = StepPanel(e, canvas, "PasswordPanel", "Your password",
                                 "Write it down now: it is shown only this once. You need it to sign in again.", false);
  // Box and text share one rectangle under the same parent; the box is made first so that the
  // password draws over it.
  Panel(e, issued, "PasswordBox", {60, 330, 420, 90}, palette::kPanel);
  login->passwordText = Label(e, issued, "PasswordText", "", {60, 330, 420, 90}, 40, palette::kText, FontStyle::Bold);
  // No pointer to this button is kept, as the script only needs to hear of the click.
  MakeButton(e, issued, "OkButton", "OK, I wrote it down", {100, 460, 340, 64}, palette::kAccent)->onClick.Bind([login] {
    login->OnPasswordOk();
  });
  login->passwordPanel = issued;
  // Starts at y = 540, just below the OK button, which ends at 524, so a message about consent
  // appears while the password is still on screen.
  login->consentStatusText = StatusLine(e, issued, "ConsentStatusText", 540);

  // Has no button, so nothing on this panel leads back into the flow.
  GameObject* banned = StepPanel(e, canvas, "BannedPanel", "Account suspended",
                                 "This account or device has been banned and can no longer use Kestrova.", false);
  login->bannedPanel = banned;

  // The typing preview sits above the keyboard.
  GameObject* enterPanel = Panel(e, canvas, "EnterPanel", {0, 560, kWidth, 90}, palette::kPanel, false);
  Text* enterText = Label(e, enterPanel, "EnterText", "", {20, 10, 500, 70}, 26, palette::kText);
  // Sits on its own node beside the preview panel, because that panel starts hidden. It is set up
  // last, since it needs all three inputs to exist.
  auto* preview = Node(e, canvas, "ScrollFocusHandler", {})->AddComponent<ScrollFocusHandler>();
  preview->inputField = login->emailInput;
  preview->inputFieldPassword = login->passwordInputField;
  preview->inputFieldReferal = login->refCodeInput;
  preview->enterText = enterText;
  preview->enterPanel = enterPanel;
}

}  // namespace kestrova::scenes
