/*
 * Each handler does one small thing when its button is pressed: it starts loading a scene, shows
 * or hides one popup object, opens a web page, or moves text between a widget and the clipboard.
 * The popup handlers are independent: opening one does not close another, so several can be
 * visible together. The withdrawal popup is the only one whose opening also empties its widgets.
 */
#include "Scripts/startup/buttonScript.h"

#include "Scripts/session/WidgetHelpers.h"
#include "Scripts/startup/WebsitePages.h"
#include "platform/services.h"

namespace kestrova {

void buttonScript::register_() { engine().LoadSceneAsync("registerScene"); }
void buttonScript::main() { engine().LoadSceneAsync("mainScene"); }
void buttonScript::ticket() { engine().LoadSceneAsync("ticketScene"); }
void buttonScript::wallet() { engine().LoadSceneAsync("wallletScene"); }
void buttonScript::profile() { engine().LoadSceneAsync("profileScene"); }
void buttonScript::winner() { engine().LoadSceneAsync("winnerScene"); }
void buttonScript::missions() { engine().LoadSceneAsync("missionScene"); }

void buttonScript::winPopupOpen() { SetShown(winPopup, true); }
void buttonScript::closeWinPopup() { SetShown(winPopup, false); }
void buttonScript::joinPopupOpen() { SetShown(joinPopup, true); }
void buttonScript::closejoinPopup() { SetShown(joinPopup, false); }
void buttonScript::depositPopupOpen() { SetShown(depositPopup, true); }
void buttonScript::closeDepositPopup() { SetShown(depositPopup, false); }
// Clears before showing, so entries left from an earlier visit do not appear. Closing clears
// nothing; the old text stays in the hidden fields until the next opening.
void buttonScript::withdrawPopupOpen() {
  ResetWithdrawPopup();
  SetShown(withdrawPopup, true);
}
void buttonScript::closeWithdrawPopup() { SetShown(withdrawPopup, false); }
void buttonScript::msgBoxOpen() { SetShown(msgBox, true); }
void buttonScript::closeMsgBox() { SetShown(msgBox, false); }
void buttonScript::myrefsOpen() { SetShown(myRefs, true); }
void buttonScript::closeMMyrefs() { SetShown(myRefs, false); }
void buttonScript::winnersPopupOpen() { SetShown(winnersPopup, true); }
void buttonScript::closeWinnersPopup() { SetShown(winnersPopup, false); }
void buttonScript::editWalletOpen() { SetShown(editWallet, true); }
void buttonScript::closeEditWallet() { SetShown(editWallet, false); }
void buttonScript::myDrawsOpen() { SetShown(myDraws, true); }
void buttonScript::closeMyDraws() { SetShown(myDraws, false); }
void buttonScript::myHistoryOpen() { SetShown(myHistory, true); }
void buttonScript::closeMyHistory() { SetShown(myHistory, false); }
void buttonScript::settingsOpen() { SetShown(settings, true); }
void buttonScript::closeSettings() { SetShown(settings, false); }

// A widget that is not assigned on this screen is skipped.
void buttonScript::ResetWithdrawPopup() {
  if (amountInput) amountInput->SetText("");
  if (addressInput) addressInput->SetText("");
  if (statusText) statusText->text.clear();
}

void buttonScript::OnReportErrorButtonClicked() { Device().OpenURL(WebsitePage("report-error.html")); }

void buttonScript::OnClaimButtonClicked() { Device().OpenURL(WebsitePage("claim_reward.html")); }

void buttonScript::CopyTextToClipboardWithToast() {
  // An empty label leaves the clipboard as it was.
  if (!lidTxt || lidTxt->text.empty()) return;
  std::string id = lidTxt->text;
  const std::string prefix = "lid: ";
  // The search resumes where the cut was made, so back-to-back prefixes go too: "lid: lid: 42"
  // becomes "42". Each pass shortens the string, so the loop ends.
  for (size_t at = id.find(prefix); at != std::string::npos; at = id.find(prefix, at)) id.erase(at, prefix.size());
  Device().SetClipboard(id);
}

void buttonScript::pasteWalletAddress() {
  if (!walletAddrTxt) return;
  // Cleared first, so an empty clipboard leaves an empty field and not the previous address.
  walletAddrTxt->SetText("");
  std::string clipboard = Device().GetClipboard();
  if (!clipboard.empty()) walletAddrTxt->SetText(clipboard);
}

}  // namespace kestrova
