// The navigation bar and popup buttons of a screen. Each screen that needs them holds its own
// copy with its own references; only the buttons bound in the scene call the handlers.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

namespace kestrova {

class buttonScript : public Component {
 public:
  Ref<GameObject> winPopup;
  Ref<GameObject> joinPopup;
  Ref<GameObject> depositPopup;
  Ref<GameObject> withdrawPopup;
  Ref<GameObject> msgBox;
  Ref<GameObject> winnersPopup;
  Ref<GameObject> editWallet;
  Ref<GameObject> myDraws;
  Ref<GameObject> myHistory;
  Ref<GameObject> myRefs;
  Ref<GameObject> settings;
  Ref<InputField> amountInput;
  Ref<InputField> addressInput;
  Ref<Text> statusText;
  Ref<Text> lidTxt;
  Ref<InputField> walletAddrTxt;

  // Scene handlers: each starts loading its scene in the background.
  void register_();  // bound as `register`, a reserved word in C++
  void main();
  void ticket();
  void wallet();
  void profile();
  void winner();
  void missions();

  // Popup handlers: show or hide their object.
  void winPopupOpen();
  void closeWinPopup();
  void joinPopupOpen();
  void closejoinPopup();
  void depositPopupOpen();
  void closeDepositPopup();
  void withdrawPopupOpen();
  void closeWithdrawPopup();
  void msgBoxOpen();
  void closeMsgBox();
  void myrefsOpen();
  void closeMMyrefs();
  void winnersPopupOpen();
  void closeWinnersPopup();
  void editWalletOpen();
  void closeEditWallet();
  void myDrawsOpen();
  void closeMyDraws();
  void myHistoryOpen();
  void closeMyHistory();
  void settingsOpen();
  void closeSettings();

  // Empties the withdrawal popup's amount, address and status line.
  void ResetWithdrawPopup();
  // Pages of the product web site, in the browser.
  void OnReportErrorButtonClicked();
  void OnClaimButtonClicked();
  // The user id shown in `lidTxt` ("lid: " removed) onto the system clipboard; no toast.
  void CopyTextToClipboardWithToast();
  // `walletAddrTxt` emptied, then filled from the system clipboard when it holds text.
  void pasteWalletAddress();
};

}  // namespace kestrova
