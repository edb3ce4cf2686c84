#include "Scripts/raffles/WinnerListManager.h"

#include "Scripts/session/BackendRequests.h"
#include "platform/culture.h"
#include "platform/datetime.h"
#include "platform/log.h"
#include "platform/services.h"

namespace kestrova {

namespace {

void SetChildText(GameObject* card, const char* name, const std::string& text) {
  GameObject* child = card ? card->FindChild(name) : nullptr;
  if (Text* t = child ? child->GetComponent<Text>() : nullptr) t->text = text;
}

}  // namespace

WinnerListManager::WinnerListManager() : apiUrl(BackendUrl("get_latest_winners.php")) {}

void WinnerListManager::Start() {
  ShowListState(listStateText, "");
  StartCoroutine(FetchWinners());
}

void WinnerListManager::OnEnable() {
  // Its reply went with the stopped task and no card came of it: fetch again.
  if (loading_) StartCoroutine(FetchWinners());
}

std::string WinnerListManager::PrizeText(const WinnerData& w) {
  return FormatGeneral(w.prize_amount, 7, DeviceCulture()) + " " + ToUpperInvariant(w.prize_type);
}

std::string WinnerListManager::FormatDateTime(const std::string& input) {
  auto at = ReadServerDateTime(input);
  return at ? FormatUtc(*at, "yyyy-MM-dd") : input;
}

Task WinnerListManager::FetchWinners() {
  loading_ = true;
  HttpResponse reply = co_await SendRequest(BackendGet(apiUrl));
  loading_ = false;
  if (!reply.success) {
    LogError("Winners API error: " + reply.error);
    ShowListState(listStateText, kListLoadFailedText);
    co_return;
  }
  auto response = ReadRecord<WinnerResponse>(reply.body);
  if (!response || response->status != "success") {
    LogError("Server error.");
    ShowListState(listStateText, kListLoadFailedText);
    co_return;
  }
  if (response->winners.size() > kMaxCards) response->winners.resize(kMaxCards);
  ShowListState(listStateText, response->winners.empty() ? kNoWinnersText : "");
  if (!winnerCardPrefab || !contentParent) co_return;
  for (const WinnerData& w : response->winners) {
    GameObject* card = engine().Instantiate(winnerCardPrefab, contentParent.get());
    SetChildText(card, "RaffleTxt", w.raffle_name);
    SetChildText(card, "EmailTxt", w.email);
    SetChildText(card, "PrizeTxt", PrizeText(w));
    SetChildText(card, "TimeTxt", FormatDateTime(w.won_at));
  }
}

}  // namespace kestrova
