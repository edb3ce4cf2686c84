/*
 * Builds the profile screen around two components: the one returned by the navigation bar, which
 * handles the clicks and owns the popup references, and a user data component, which is given the
 * labels of the card. The buttons call into the first, which finds its popups in fields filled
 * further down. That works because the fields are needed at the click, not when the button is
 * made.
 */
#include "Scripts/session/userDataScript.h"
#include "Scripts/startup/buttonScript.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"
#include "scenes/StandinScreen.h"

namespace kestrova::scenes {

using namespace scenekit;

void BuildProfileScene(Engine& e) {
  GameObject* canvas = ScreenCanvas(e, "Profile");
  buttonScript* buttons = AddNavigationBar(e, canvas);

  GameObject* card = Panel(e, canvas, "ProfileCard", {20, 130, 500, 290}, palette::kPanel);
  Text* email = Label(e, card, "EmailText", "", {16, 12, 468, 30}, 20, palette::kText, FontStyle::Bold, TextAlign::Left);
  Label(e, card, "TicketCaption", "Tickets", {16, 52, 200, 26}, 18, palette::kMuted, FontStyle::Normal, TextAlign::Left);
  Text* tickets = Label(e, card, "TicketText", "0", {16, 78, 200, 40}, 30, palette::kText, FontStyle::Bold, TextAlign::Left);
  Label(e, card, "BalanceCaption", "USDT", {260, 52, 224, 26}, 18, palette::kMuted, FontStyle::Normal, TextAlign::Right);
  Text* balance = Label(e, card, "BalanceText", "0", {260, 78, 224, 40}, 30, palette::kAccent, FontStyle::Bold, TextAlign::Right);
  Label(e, card, "RefCaption", "Your referral code", {16, 130, 300, 26}, 18, palette::kMuted, FontStyle::Normal, TextAlign::Left);
  Text* refCode = Label(e, card, "RefCodeText", "", {16, 156, 468, 34}, 26, palette::kText, FontStyle::Bold, TextAlign::Left);
  Text* refLink = Label(e, card, "RefCodeLinkText", "", {16, 196, 468, 28}, 18, palette::kMuted, FontStyle::Normal, TextAlign::Left);
  Text* lid = Label(e, card, "LidText", "", {16, 240, 330, 34}, 16, palette::kMuted, FontStyle::Normal, TextAlign::Left);
  MakeButton(e, card, "CopyLidButton", "Copy id", {356, 236, 128, 42}, palette::kButton)->onClick.Bind([buttons] {
    buttons->CopyTextToClipboardWithToast();
  });
  // The same label goes to both components: here for the copy button's handler, and below as
  // lidText of the user data. Leaving out either one breaks the link between the shown id and the
  // copy action.
  buttons->lidTxt = lid;

  auto* data = Node(e, canvas, "UserData", {})->AddComponent<userDataScript>();
  data->balanceTexts = {balance};
  data->ticketText = tickets;
  data->refCodeText = refCode;
  data->refCodeLinkText = refLink;
  data->lidText = lid;
  data->emailText = email;

  MakeButton(e, canvas, "MyRefsButton", "My referrals", {20, 440, 240, 60})->onClick.Bind([buttons] {
    buttons->myrefsOpen();
  });
  MakeButton(e, canvas, "MyDrawsButton", "My draws", {280, 440, 240, 60})->onClick.Bind([buttons] {
    buttons->myDrawsOpen();
  });
  MakeButton(e, canvas, "SettingsButton", "Settings", {20, 520, 240, 60}, palette::kPanel)->onClick.Bind([buttons] {
    buttons->settingsOpen();
  });
  MakeButton(e, canvas, "ReportErrorButton", "Report an error", {280, 520, 240, 60}, palette::kPanel)->onClick.Bind([buttons] {
    buttons->OnReportErrorButtonClicked();
  });
  MakeButton(e, canvas, "ClaimButton", "Claim a reward", {20, 600, 500, 60}, palette::kAccent)->onClick.Bind([buttons] {
    buttons->OnClaimButtonClicked();
  });

  // Takes the user data component, so it has to come after that component is made.
  AddRewardedAd(e, canvas, data);
  buttons->myRefs = SimplePopup(e, canvas, "MyRefsPopup", "My referrals", [buttons] { buttons->closeMMyrefs(); });
  buttons->myDraws = SimplePopup(e, canvas, "MyDrawsPopup", "My draws", [buttons] { buttons->closeMyDraws(); });
  buttons->settings = AddSettingsPopup(e, canvas, [buttons] { buttons->closeSettings(); });
  MakeCopyable(refCode);
  MakeCopyable(refLink);
  // Must follow both the assignment of myRefs and the creation of MyRefsButton: it returns at once
  // without the popup, and it looks the button up by name on the canvas.
  AddProfileReferrals(e, canvas, buttons);
  AddToastPanel(e, canvas);
}

}  // namespace kestrova::scenes
