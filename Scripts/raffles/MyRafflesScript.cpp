/*
 * Loads the user's raffles and builds a row for each. Start runs GetRaffles, which posts the
 * stored email and lid, caps and sorts the entries, reports an empty or failed list through the
 * state text and fills the rows. loading_ is set just around the request, so OnEnable fetches
 * again when hiding cut it off.
 */
#include "Scripts/raffles/MyRafflesScript.h"

#include <algorithm>

#include "Scripts/session/BackendRequests.h"
#include "platform/culture.h"
#include "platform/log.h"
#include "platform/services.h"

namespace kestrova {

namespace {

void SetChildText(GameObject* row, const char* name, const std::string& text) {
  GameObject* child = row ? row->FindChild(name) : nullptr;
  if (Text* t = child ? child->GetComponent<Text>() : nullptr) t->text = text;
}

}  // namespace

MyRafflesScript::MyRafflesScript() : apiUrl(BackendUrl("get_user_raffles.php")) {}

void MyRafflesScript::Start() {
  ShowListState(listStateText, "");
  StartCoroutine(GetRaffles());
}

void MyRafflesScript::OnEnable() {
  // Its reply went with the stopped task and no row came of it: fetch again.
  if (loading_) StartCoroutine(GetRaffles());
}

// Processing entries come first, then later dates. Dates are compared as text, which matches time
// order only when they have a fixed width and start with the year. Ties keep the server's order.
void MyRafflesScript::SortRaffles(std::vector<MyRaffleEntry>& raffles) {
  std::stable_sort(raffles.begin(), raffles.end(), [](const MyRaffleEntry& a, const MyRaffleEntry& b) {
    const bool pa = a.result == "processing", pb = b.result == "processing";
    if (pa != pb) return pa;
    return a.raffle_date > b.raffle_date;
  });
}

std::string MyRafflesScript::GetResultText(const std::string& result) {
  const std::string lower = ToLowerInvariant(result);
  if (lower == "won") return "You Win!";
  if (lower == "lose") return "You Lose";
  if (lower == "processing") return "Processing...";
  // An unknown result is shown in its original case, not as the lowered copy.
  return result;
}

Task MyRafflesScript::GetRaffles() {
  const std::string email = Prefs().GetString("email", "");
  const std::string lid = Prefs().GetString("lid", "");
  if (email.empty() || lid.empty()) {
    LogWarning("Email veya LID eksik.");
    ShowListState(listStateText, kErrorText);
    co_return;
  }
  Form form;
  form.Add("email", email).Add("lid", lid);
  loading_ = true;
  HttpResponse reply = co_await SendRequest(BackendPostForm(apiUrl, form));
  loading_ = false;
  if (!reply.success) {
    LogError("API error: " + reply.error);
    ShowListState(listStateText, kErrorText);
    co_return;
  }
  auto response = ReadRecord<MyRafflesResponse>(reply.body);
  const std::string status = response ? response->status : std::string();
  // An unreadable body gives an empty status and stops here, so response holds a value past this
  // check.
  if (status != "success") {
    LogError("Server error: " + status);
    ShowListState(listStateText, kErrorText);
    co_return;
  }
  // Cut before sorting, so the rows kept are the first kMaxRows the server listed.
  if (response->raffles.size() > kMaxRows) response->raffles.resize(kMaxRows);
  SortRaffles(response->raffles);
  ShowListState(listStateText, response->raffles.empty() ? kEmptyText : "");
  if (!raffleItemPrefab || !contentParent) co_return;
  // Rows are appended without clearing earlier ones; OnEnable does not repeat a completed load,
  // because loading_ is false by then.
  for (const MyRaffleEntry& r : response->raffles) {
    GameObject* row = engine().Instantiate(raffleItemPrefab, contentParent.get());
    SetChildText(row, "RaffleTxt", r.raffle_title);
    SetChildText(row, "TimeTxt", r.raffle_date);
    SetChildText(row, "EntriesTxt", std::to_string(r.entry_count));
    SetChildText(row, "ResultTxt", GetResultText(r.result));
  }
}

}  // namespace kestrova
