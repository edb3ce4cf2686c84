// The wallet's pending panel: the user's latest pending deposit and withdrawal, each with its
// status, amount and date. Loads when it starts and whenever the deposit notice or the withdrawal
// request asks it to.
#pragma once

#include <optional>
#include <string>

#include "Scripts/session/ListState.h"
#include "platform/engine.h"
#include "platform/json.h"
#include "platform/ui.h"

namespace kestrova {

class PendingTransactionDisplay : public Component {
 public:
  struct Transaction {
    std::string amount;
    std::string status;
    std::string created_at;
    std::string tx_hash;
    std::string wallet_address;

    static void ReadFrom(const Json& j, Transaction& r) {
      ReadField(j, "amount", r.amount);
      ReadField(j, "status", r.status);
      ReadField(j, "created_at", r.created_at);
      ReadField(j, "tx_hash", r.tx_hash);
      ReadField(j, "wallet_address", r.wallet_address);
    }
  };

  struct PendingResponseWrapper {
    std::optional<Transaction> deposit;   // absent when missing or null
    std::optional<Transaction> withdraw;

    static void ReadFrom(const Json& j, PendingResponseWrapper& r) {
      for (auto [name, slot] : {std::pair{"deposit", &r.deposit}, std::pair{"withdraw", &r.withdraw}}) {
        if (const Json* m = JsonMember(j, name); m && m->is_object()) {
          Transaction t;
          Transaction::ReadFrom(*m, t);
          *slot = t;
        }
      }
    }
  };

  PendingTransactionDisplay();

  Ref<Text> depositStatusText;
  Ref<Text> depositAmountText;
  Ref<Text> depositDateText;
  Ref<GameObject> depositSection;
  Ref<Text> withdrawStatusText;
  Ref<Text> withdrawAmountText;
  Ref<Text> withdrawDateText;
  Ref<GameObject> withdrawSection;
  // The panel's line for no pending transaction (may be absent): the scene's text once the server
  // said so, so that a load still out or failed never reads as "nothing pending".
  Ref<Text> emptyText;
  static constexpr const char* kErrorText = kListLoadFailedText;

 private:
  const std::string apiUrl;

 public:
  void Start() override;
  // Shown again before a load came back (it stopped with the hidden object): loads again.
  void OnEnable() override;

  void LoadPendingTransactions();
  Task GetPendingTransactions(std::string email, std::string lid);
  static std::string FormatDate(const std::string& raw);
  // The amount label's text: two decimals and " USDT"; "- USDT" when the amount is empty or does
  // not read as a number.
  static std::string AmountText(const std::string& amount);

  // Applies one reply to both sections (used by the request and by tests). A transaction shown
  // as pending before that is no longer the pending one has been settled by the server (a deposit
  // credited, a withdrawal paid out or given back): the profile is refreshed so that the balance
  // follows.
  void ShowReply(const std::string& body);

 private:
  // What identifies the pending transaction a section shows; empty when none is shown.
  static std::string Identity(const std::optional<Transaction>& t);

  // The empty line says nothing until the first answer (no answer yet is not "nothing pending"),
  // the error text after a failed load, and the scene's text after an answer.
  enum class EmptyLine { Waiting, Failed, Answered };
  void ShowEmptyLine(EmptyLine line);

  int loadsAwaited_ = 0;
  std::optional<std::string> sceneEmptyText_;
  std::string shownDeposit_;
  std::string shownWithdraw_;
};

}  // namespace kestrova
