#include "Scripts/wallet/PendingTransactionDisplay.h"

#include "Scripts/session/BackendRequests.h"
#include "Scripts/session/WidgetHelpers.h"
#include "Scripts/session/userDataScript.h"
#include "Scripts/wallet/WalletFormats.h"
#include "platform/log.h"
#include "platform/services.h"

namespace kestrova {

PendingTransactionDisplay::PendingTransactionDisplay()
    : apiUrl(BackendUrl("get_latest_pending_transactions.php")) {}

void PendingTransactionDisplay::Start() {
  ShowEmptyLine(EmptyLine::Waiting);
  LoadPendingTransactions();
}

void PendingTransactionDisplay::OnEnable() {
  if (loadsAwaited_ == 0) return;
  loadsAwaited_ = 0;
  LoadPendingTransactions();
}

void PendingTransactionDisplay::LoadPendingTransactions() {
  StartCoroutine(GetPendingTransactions(Prefs().GetString("email", ""), Prefs().GetString("lid", "")));
}

Task PendingTransactionDisplay::GetPendingTransactions(std::string email, std::string lid) {
  Form form;
  form.Add("email", email).Add("lid", lid);
  ++loadsAwaited_;
  HttpResponse reply = co_await SendRequest(BackendPostForm(apiUrl, form));
  if (loadsAwaited_ > 0) --loadsAwaited_;
  if (!reply.success) {
    LogError("Error: " + reply.error);
    ShowEmptyLine(EmptyLine::Failed);
    co_return;
  }
  ShowReply(reply.body);
}

std::string PendingTransactionDisplay::FormatDate(const std::string& raw) {
  return wallet::PendingDateText(raw, DeviceCulture());
}

std::string PendingTransactionDisplay::AmountText(const std::string& amount) {
  if (amount.empty()) return "- USDT";
  auto text = wallet::PendingAmountText(amount);
  if (!text) {
    LogError("Pending amount is not a number: " + amount);
    return "- USDT";
  }
  return *text + " USDT";
}

void PendingTransactionDisplay::ShowReply(const std::string& body) {
  auto reply = ReadRecord<PendingResponseWrapper>(body);
  if (!reply) {
    LogError("Pending transactions: the reply is not a JSON object");
    ShowEmptyLine(EmptyLine::Failed);
    return;
  }
  ShowEmptyLine(EmptyLine::Answered);
  // Every text is made before any is shown, and an unreadable amount shows "- USDT": the panel
  // never mixes the new reply with the old one.
  const bool depositShown = reply->deposit && !reply->deposit->created_at.empty();
  const bool withdrawShown = reply->withdraw && !reply->withdraw->amount.empty();
  const std::string deposit = depositShown ? Identity(reply->deposit) : std::string();
  const std::string withdraw = withdrawShown ? Identity(reply->withdraw) : std::string();
  const bool settled = (!shownDeposit_.empty() && deposit != shownDeposit_) ||
                       (!shownWithdraw_.empty() && withdraw != shownWithdraw_);
  shownDeposit_ = deposit;
  shownWithdraw_ = withdraw;
  SetShown(depositSection, depositShown);
  if (depositShown) {
    const Transaction& d = *reply->deposit;
    SetText(depositStatusText, d.status);
    SetText(depositAmountText, AmountText(d.amount));
    SetText(depositDateText, FormatDate(d.created_at));
  }
  SetShown(withdrawSection, withdrawShown);
  if (withdrawShown) {
    const Transaction& w = *reply->withdraw;
    SetText(withdrawStatusText, w.status);
    SetText(withdrawAmountText, AmountText(w.amount));
    SetText(withdrawDateText, FormatDate(w.created_at));
  }
  if (settled)
    if (auto* profile = engine().FindObjectOfType<userDataScript>()) profile->RefreshUserData();
}

void PendingTransactionDisplay::ShowEmptyLine(EmptyLine line) {
  if (!emptyText) return;
  if (!sceneEmptyText_) sceneEmptyText_ = emptyText->text;
  switch (line) {
    case EmptyLine::Waiting: emptyText->text = ""; break;
    case EmptyLine::Failed: emptyText->text = kErrorText; break;
    case EmptyLine::Answered: emptyText->text = *sceneEmptyText_; break;
  }
}

std::string PendingTransactionDisplay::Identity(const std::optional<Transaction>& t) {
  if (!t) return "";
  // Length-prefixed, so that no two different transactions read alike.
  std::string id;
  for (const std::string* part : {&t->created_at, &t->amount, &t->tx_hash, &t->wallet_address})
    id += std::to_string(part->size()) + ":" + *part;
  return id;
}

}  // namespace kestrova
