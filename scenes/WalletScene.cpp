#include "Scripts/startup/buttonScript.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"
#include "scenes/StandinScreen.h"

namespace kestrova::scenes {

using namespace scenekit;

void BuildWalletScene(Engine& e) {
  GameObject* canvas = ScreenCanvas(e, "Wallet");
  buttonScript* buttons = AddNavigationBar(e, canvas);

  MakeButton(e, canvas, "DepositButton", "Deposit", {40, 150, 220, 64})->onClick.Bind([buttons] {
    buttons->depositPopupOpen();
  });
  MakeButton(e, canvas, "WithdrawButton", "Withdraw", {280, 150, 220, 64})->onClick.Bind([buttons] {
    buttons->withdrawPopupOpen();
  });
  MakeButton(e, canvas, "EditWalletButton", "Wallet address", {40, 234, 220, 64}, palette::kPanel)->onClick.Bind([buttons] {
    buttons->editWalletOpen();
  });
  MakeButton(e, canvas, "HistoryButton", "History", {280, 234, 220, 64}, palette::kPanel)->onClick.Bind([buttons] {
    buttons->myHistoryOpen();
  });

  buttons->depositPopup = SimplePopup(e, canvas, "DepositPopup", "Deposit", [buttons] { buttons->closeDepositPopup(); });

  GameObject* withdraw = SimplePopup(e, canvas, "WithdrawPopup", "Withdraw", [buttons] { buttons->closeWithdrawPopup(); });
  buttons->amountInput = MakeInput(e, withdraw, "AmountInput", "Amount (USDT)", {30, 110, 440, 60},
                                   InputField::ContentType::DecimalNumber);
  buttons->addressInput = MakeInput(e, withdraw, "AddressInput", "Wallet address", {30, 190, 440, 60});
  buttons->statusText = Label(e, withdraw, "StatusText", "", {30, 270, 440, 60}, 20, palette::kDanger);
  buttons->withdrawPopup = withdraw;

  GameObject* edit = SimplePopup(e, canvas, "EditWalletPopup", "Wallet address", [buttons] { buttons->closeEditWallet(); });
  buttons->walletAddrTxt = MakeInput(e, edit, "WalletAddressInput", "Your wallet address", {30, 110, 440, 60});
  MakeButton(e, edit, "PasteButton", "Paste", {30, 190, 200, 60}, palette::kButton)->onClick.Bind([buttons] {
    buttons->pasteWalletAddress();
  });
  buttons->editWallet = edit;

  buttons->myHistory = SimplePopup(e, canvas, "HistoryPopup", "History", [buttons] { buttons->closeMyHistory(); });
}

}  // namespace kestrova::scenes
