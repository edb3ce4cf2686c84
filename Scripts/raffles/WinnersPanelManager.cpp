#include "Scripts/raffles/WinnersPanelManager.h"

#include "Scripts/session/ListState.h"
#include "Scripts/session/BackendRequests.h"
#include "platform/datetime.h"
#include "platform/json.h"
#include "platform/log.h"

namespace kestrova {

void WinnerItem::Setup(const std::string& email, const std::string& prize, const std::string& date) {
  if (maskedEmailText) maskedEmailText->text = email;
  if (prizeText) prizeText->text = prize + " USDT";
  if (dateText) dateText->text = FormatDate(date);
}

std::string WinnerItem::FormatDate(const std::string& rawDate) {
  auto at = ReadServerDateTime(rawDate);
  return at ? FormatUtc(*at, "MM-dd-yy") : rawDate;
}

WinnersPanelManager::WinnersPanelManager() : apiUrl(BackendUrl("get_raffle_winners.php")) {}

void WinnersPanelManager::OnEnable() {
  // An opening cut short by closing the panel left its state line: blank while this one loads.
  if (!HasRows()) ShowListState(listStateText, "");
  StartCoroutine(FetchWinners());
}

bool WinnersPanelManager::HasRows() const {
  if (!contentParent) return false;
  for (GameObject* row : contentParent->children())
    if (row->alive()) return true;
  return false;
}

Task WinnersPanelManager::FetchWinners() {
  HttpResponse reply = co_await SendRequest(BackendGet(apiUrl, false));
  if (!reply.success) {
    LogError("API Error: " + reply.error);
    // The rows already shown stay; only a panel without any says that the list failed.
    if (!HasRows()) ShowListState(listStateText, kListLoadFailedText);
    co_return;
  }
  auto tree = ParseJson(reply.body);
  const Json* winners = tree ? JsonMember(*tree, "winners") : nullptr;
  const bool listed = winners && winners->is_array() && !winners->empty();
  // A body that is no JSON at all (an error page) is a list that could not be loaded.
  ShowListState(listStateText, listed ? "" : tree ? kNoWinnersText : kListLoadFailedText);
  if (!contentParent) co_return;
  // Rows of an earlier enabling (or an earlier reply) go; a reply without winners leaves none.
  for (GameObject* row : contentParent->children()) engine().Destroy(row);
  if (!listed || !winnerItemPrefab) co_return;
  size_t n = 0;
  for (const Json& w : *winners) {
    if (++n > kMaxRows) break;
    auto text = [&](const char* name) {
      const Json* m = JsonMember(w, name);
      return m ? JsonNodeText(*m) : std::string();
    };
    GameObject* row = engine().Instantiate(winnerItemPrefab, contentParent.get());
    WinnerItem* item = row ? row->GetComponentInChildren<WinnerItem>(true) : nullptr;
    if (item) item->Setup(text("masked_email"), text("prize"), text("won_at"));
  }
}

}  // namespace kestrova
