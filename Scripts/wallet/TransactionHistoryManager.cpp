#include "Scripts/wallet/TransactionHistoryManager.h"

#include "Scripts/session/BackendRequests.h"
#include "Scripts/wallet/WalletFormats.h"
#include "platform/log.h"
#include "platform/services.h"

namespace kestrova {
namespace {

void Fill(GameObject* row, const char* child, const std::string& text) {
  if (!row) return;
  GameObject* label = row->FindChild(child);
  if (Text* t = label ? label->GetComponent<Text>() : nullptr) t->text = text;
}

void StyleCaption(const Ref<Text>& caption, Color textColor, FontStyle style, Color background) {
  if (!caption) return;
  caption->color = textColor;
  caption->fontStyle = style;
  if (GameObject* parent = caption->gameObject().parent())
    if (Image* bg = parent->GetComponent<Image>()) bg->color = background;
}

}  // namespace

void TransactionHistoryManager::OnEnable() {
  if (!started_ || !fetching_) return;
  LoadTransactionHistory(Prefs().GetString("lid", ""), Prefs().GetString("email", ""));
}

void TransactionHistoryManager::Start() {
  started_ = true;
  for (const Ref<Text>* t : {&depositEmptyText, &withdrawEmptyText, &ticketEmptyText, &incomeEmptyText})
    sceneEmptyTexts_.push_back(*t ? (*t)->text : std::string());
  ShowPanel(depositPanel, depositButtonText);
  std::string lid = Prefs().GetString("lid", "");
  std::string email = Prefs().GetString("email", "");
  if (lid.empty() || email.empty()) {
    LogWarning("LID veya Email bulunamadı!");
    return;
  }
  LoadTransactionHistory(std::move(lid), std::move(email));
}

void TransactionHistoryManager::OnClickDepositTab() { ShowPanel(depositPanel, depositButtonText); }
void TransactionHistoryManager::OnClickWithdrawTab() { ShowPanel(withdrawPanel, withdrawButtonText); }
void TransactionHistoryManager::OnClickTicketTab() { ShowPanel(ticketPanel, ticketButtonText); }
void TransactionHistoryManager::OnClickIncomeTab() { ShowPanel(incomePanel, incomeButtonText); }

void TransactionHistoryManager::ShowPanel(const Ref<GameObject>& panelToShow, const Ref<Text>& buttonText) {
  for (const Ref<GameObject>* p : {&depositPanel, &withdrawPanel, &ticketPanel, &incomePanel})
    if (*p) (*p)->SetActive(false);
  if (panelToShow) panelToShow->SetActive(true);
  ResetButtonStyle();
  StyleCaption(buttonText, Color::White(), FontStyle::Bold, activeColor);
}

void TransactionHistoryManager::ResetButtonStyle() {
  for (const Ref<Text>* t : {&depositButtonText, &withdrawButtonText, &ticketButtonText, &incomeButtonText})
    StyleCaption(*t, InactiveTextColor(), FontStyle::Normal, inactiveColor);
}

void TransactionHistoryManager::LoadTransactionHistory(std::string lid, std::string email) {
  StartCoroutine(FetchHistoryCoroutine(std::move(lid), std::move(email)));
}

Task TransactionHistoryManager::FetchHistoryCoroutine(std::string lid, std::string email) {
  fetching_ = true;
  Form form;
  form.Add("lid", lid).Add("email", email);
  HttpResponse reply = co_await SendRequest(BackendPostForm(BackendUrl("get_history.php"), form));
  fetching_ = false;
  if (!reply.success) {
    LogInfo("API Hatası: " + reply.error);
    ShowLoadFailed(true);
    co_return;
  }
  ShowReply(reply.body);
}

void TransactionHistoryManager::ShowLoadFailed(bool failed) {
  if (!failed && sceneEmptyTexts_.empty()) return;  // not started: the scene's texts stand
  size_t i = 0;
  for (const Ref<Text>* t : {&depositEmptyText, &withdrawEmptyText, &ticketEmptyText, &incomeEmptyText}) {
    const std::string sceneText = i < sceneEmptyTexts_.size() ? sceneEmptyTexts_[i] : std::string();
    if (*t) (*t)->text = failed ? kErrorText : sceneText;
    ++i;
  }
}

void TransactionHistoryManager::ShowReply(const std::string& body) {
  auto reply = ReadRecord<HistoryResponse>(body);
  if (!reply) {
    LogError("History: the reply is not a JSON object");
    ShowLoadFailed(true);
    return;
  }
  ShowLoadFailed(false);
  ShowDepositHistory(reply->deposit_history);
  ShowWithdrawHistory(reply->withdraw_history);
  ShowTicketHistory(reply->ticket_history);
  ShowIncomeHistory(reply->income_history);
}

GameObject* TransactionHistoryManager::AddRow(const Template& prefab, const Ref<GameObject>& content) {
  if (!prefab || !content) return nullptr;
  return engine().Instantiate(prefab, content.get());
}

void TransactionHistoryManager::ShowDepositHistory(const std::vector<DepositItem>& list) {
  for (size_t i = 0; i < list.size() && i < kMaxRowsPerTab; ++i) {
    GameObject* row = AddRow(depositItemPrefab, depositContent);
    Fill(row, "AmountText", wallet::HistoryMoneyText(list[i].amount));
    Fill(row, "StatusText", list[i].status);
    Fill(row, "DateText", FormatDate(list[i].created_at));
  }
}

void TransactionHistoryManager::ShowWithdrawHistory(const std::vector<WithdrawItem>& list) {
  for (size_t i = 0; i < list.size() && i < kMaxRowsPerTab; ++i) {
    GameObject* row = AddRow(withdrawItemPrefab, withdrawContent);
    Fill(row, "AmountText", wallet::HistoryMoneyText(list[i].amount));
    Fill(row, "WalletText", wallet::MaskWalletAddress(list[i].wallet_address));
    Fill(row, "StatusText", list[i].status);
    Fill(row, "DateText", FormatDate(list[i].created_at));
  }
}

void TransactionHistoryManager::ShowTicketHistory(const std::vector<TicketItem>& list) {
  for (size_t i = 0; i < list.size() && i < kMaxRowsPerTab; ++i) {
    GameObject* row = AddRow(ticketItemPrefab, ticketContent);
    Fill(row, "AmountText", list[i].amount + " Tickets");
    Fill(row, "TypeText", list[i].type);
    Fill(row, "DescText", list[i].description);
    Fill(row, "DateText", FormatDate(list[i].created_at));
  }
}

void TransactionHistoryManager::ShowIncomeHistory(const std::vector<IncomeItem>& list) {
  for (size_t i = 0; i < list.size() && i < kMaxRowsPerTab; ++i) {
    GameObject* row = AddRow(incomeItemPrefab, incomeContent);
    Fill(row, "AmountText", wallet::HistoryMoneyText(list[i].amount));
    Fill(row, "SourceText", list[i].source);
    Fill(row, "DateText", FormatDate(list[i].created_at));
  }
}

std::string TransactionHistoryManager::FormatDate(const std::string& input) {
  return wallet::HistoryDateText(input, DeviceCulture());
}

}  // namespace kestrova
