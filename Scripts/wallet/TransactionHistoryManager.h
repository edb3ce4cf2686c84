// The four-tab history (deposits, withdrawals, tickets, income), filled once from the server when
// the component starts; each tab is a list of rows made from its row template.
#pragma once

#include <string>
#include <vector>

#include "Scripts/session/ListState.h"
#include "platform/engine.h"
#include "platform/json.h"
#include "platform/ui.h"

namespace kestrova {

class TransactionHistoryManager : public Component {
 public:
  struct DepositItem {
    std::string amount, status, created_at;
    static void ReadFrom(const Json& j, DepositItem& r) {
      ReadField(j, "amount", r.amount);
      ReadField(j, "status", r.status);
      ReadField(j, "created_at", r.created_at);
    }
  };
  struct WithdrawItem {
    std::string amount, wallet_address, status, created_at;
    static void ReadFrom(const Json& j, WithdrawItem& r) {
      ReadField(j, "amount", r.amount);
      ReadField(j, "wallet_address", r.wallet_address);
      ReadField(j, "status", r.status);
      ReadField(j, "created_at", r.created_at);
    }
  };
  struct TicketItem {
    std::string type, amount, description, created_at;
    static void ReadFrom(const Json& j, TicketItem& r) {
      ReadField(j, "type", r.type);
      ReadField(j, "amount", r.amount);
      ReadField(j, "description", r.description);
      ReadField(j, "created_at", r.created_at);
    }
  };
  struct IncomeItem {
    std::string amount, source, created_at;
    static void ReadFrom(const Json& j, IncomeItem& r) {
      ReadField(j, "amount", r.amount);
      ReadField(j, "source", r.source);
      ReadField(j, "created_at", r.created_at);
    }
  };
  struct HistoryResponse {
    std::vector<DepositItem> deposit_history;
    std::vector<WithdrawItem> withdraw_history;
    std::vector<TicketItem> ticket_history;
    std::vector<IncomeItem> income_history;
    static void ReadFrom(const Json& j, HistoryResponse& r) {
      ReadField(j, "deposit_history", r.deposit_history);
      ReadField(j, "withdraw_history", r.withdraw_history);
      ReadField(j, "ticket_history", r.ticket_history);
      ReadField(j, "income_history", r.income_history);
    }
  };

  // More rows than any real history holds are cut here, so that a broken or hostile reply cannot
  // bury the screen.
  static constexpr size_t kMaxRowsPerTab = 500;

  Template depositItemPrefab, withdrawItemPrefab, ticketItemPrefab, incomeItemPrefab;
  Ref<GameObject> depositContent, withdrawContent, ticketContent, incomeContent;
  Ref<GameObject> depositPanel, withdrawPanel, ticketPanel, incomePanel;
  Ref<Button> depositButton, withdrawButton, ticketButton, incomeButton;
  Ref<Text> depositButtonText, withdrawButtonText, ticketButtonText, incomeButtonText;
  // Each tab's line for a list without rows (may be absent): the scene's empty text, or the
  // error text while the history could not be loaded.
  Ref<Text> depositEmptyText, withdrawEmptyText, ticketEmptyText, incomeEmptyText;
  static constexpr const char* kErrorText = kListLoadFailedText;
  Color activeColor{0.9f, 0.9f, 1.f, 1.f};
  Color inactiveColor = Color::White();

  static Color InactiveTextColor() { return Color::Rgb(27, 34, 50); }

  void Start() override;
  // Shown again before the fetch came back (it stops with the hidden object): fetches again.
  void OnEnable() override;

  void OnClickDepositTab();
  void OnClickWithdrawTab();
  void OnClickTicketTab();
  void OnClickIncomeTab();
  void ShowPanel(const Ref<GameObject>& panelToShow, const Ref<Text>& buttonText);
  void ResetButtonStyle();

  void LoadTransactionHistory(std::string lid, std::string email);
  Task FetchHistoryCoroutine(std::string lid, std::string email);

  void ShowDepositHistory(const std::vector<DepositItem>& list);
  void ShowWithdrawHistory(const std::vector<WithdrawItem>& list);
  void ShowTicketHistory(const std::vector<TicketItem>& list);
  void ShowIncomeHistory(const std::vector<IncomeItem>& list);
  // Adds the rows of one reply (used by the request and by tests).
  void ShowReply(const std::string& body);

  static std::string FormatDate(const std::string& input);

 private:
  bool fetching_ = false;
  bool started_ = false;
  // The empty texts as the scene gave them, in tab order.
  std::vector<std::string> sceneEmptyTexts_;
  // Every tab's empty line shows the error text (`failed`) or the scene's text again.
  void ShowLoadFailed(bool failed);
  GameObject* AddRow(const Template& prefab, const Ref<GameObject>& content);
};

}  // namespace kestrova
