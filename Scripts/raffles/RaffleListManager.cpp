#include "Scripts/raffles/RaffleListManager.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "Scripts/ads/InterstitialAdManager.h"
#include "Scripts/raffles/JoinPopupManager.h"
#include "Scripts/session/BackendRequests.h"
#include "Scripts/session/WidgetHelpers.h"
#include "platform/core/image_cache.h"
#include "platform/core/image_decode.h"
#include "platform/culture.h"
#include "platform/datetime.h"
#include "platform/log.h"
#include "platform/services.h"

namespace kestrova {

namespace {

template <class T>
T* Find(GameObject* root, const char* name) {
  GameObject* child = root ? root->FindChild(name) : nullptr;
  return child ? child->GetComponent<T>() : nullptr;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

// A number of the entry-count tree as an integer: a missing, non-numeric or out-of-range value
// reads as 0 (a numeric string is taken too).
int32_t TreeInt(const Json* node) {
  if (!node) return 0;
  if (node->is_number_integer()) {
    if (node->is_number_unsigned()) {
      auto v = node->get<uint64_t>();
      return v <= static_cast<uint64_t>(INT32_MAX) ? static_cast<int32_t>(v) : 0;
    }
    auto v = node->get<int64_t>();
    return v >= INT32_MIN && v <= INT32_MAX ? static_cast<int32_t>(v) : 0;
  }
  if (node->is_number_float()) {
    double v = node->get<double>();
    return std::isfinite(v) && v >= INT32_MIN && v <= INT32_MAX ? static_cast<int32_t>(v) : 0;
  }
  if (node->is_string()) {
    const std::string& s = node->get_ref<const std::string&>();
    if (s.empty() || s.size() > 11) return 0;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (*end != '\0' || v < INT32_MIN || v > INT32_MAX) return 0;
    return static_cast<int32_t>(v);
  }
  return 0;
}

}  // namespace

std::optional<int64_t> RaffleData::endDate() const { return ReadServerDateTime(end_time); }

RaffleListManager::RaffleListManager() : apiUrl(BackendUrl("get_active_raffles.php")) {}

void RaffleListManager::Start() {
  SetShown(loadingPanel, true);
  if (detailsCloseBtn) {
    Ref<RaffleListManager> self = this;
    detailsCloseBtn->onClick.AddListener([self] {
      if (self) self->CloseDetailsPopup();
    });
  }
  StartCoroutine(FetchRaffles());
}

Task RaffleListManager::FetchRaffles() {
  SetText(listStatusTxt, "");
  HttpResponse reply = co_await SendRequest(BackendGet(apiUrl));
  if (!reply.success) {
    LogError("Raffle list API error: " + reply.error);
    SetText(listStatusTxt, "Raffle list API error: " + reply.error);
  } else {
    ShowRaffleReply(reply.body);
  }
  SetShown(loadingPanel, false);
}

void RaffleListManager::ShowRaffleReply(const std::string& body) {
  // A body that is no JSON object (an error page, nothing) counts as a reply without a status.
  auto response = ReadRecord<RaffleResponse>(body);
  std::string status = response ? response->status : std::string();
  if (status != "success") {
    LogError("Server error: " + status);
    SetText(listStatusTxt, "Server error: " + status);
    return;
  }
  if (response->raffles.size() > kMaxRaffles) {
    LogWarning("Raffle list: showing " + std::to_string(kMaxRaffles) + " of " +
               std::to_string(response->raffles.size()) + " raffles");
    response->raffles.resize(kMaxRaffles);
  }
  std::vector<std::shared_ptr<RaffleData>> list;
  list.reserve(response->raffles.size());
  for (auto& r : response->raffles) list.push_back(std::make_shared<RaffleData>(std::move(r)));
  raffleList = std::move(list);
  ShuffleList(raffleList);
  PopulateUI();
}

void RaffleListManager::ShuffleList(std::vector<std::shared_ptr<RaffleData>>& list) {
  // A fresh, unpredictably seeded generator each time: the order differs from visit to visit.
  std::mt19937 rng(std::random_device{}());
  ShuffleList(list, rng);
}

std::string RaffleListManager::PrizeAmountText(const PrizeData& prize) {
  // Invariant upper-casing: "ticket" must not become "TİCKET" on a phone with Turkish rules.
  return FormatGeneral(prize.prize_amount, 7, DeviceCulture()) + " " + ToUpperInvariant(prize.prize_type);
}

std::string RaffleListManager::GetTopPrize(const std::vector<PrizeData>& prizes) {
  if (prizes.empty()) return "No Prize";
  const PrizeData* top = &prizes.front();
  for (const PrizeData& p : prizes)
    if (p.prize_amount > top->prize_amount) top = &p;
  return PrizeAmountText(*top);
}

std::string RaffleListManager::GetRecurrenceText(int rule) {
  switch (rule) {
    case 1: return "Daily";
    case 2: return "Weekly";
    case 3: return "Monthly";
    default: return "";
  }
}

std::string RaffleListManager::EntriesText(const RaffleData& raffle) {
  if (raffle.max_users <= 0) return std::to_string(raffle.total_entries) + " Entries";
  return std::to_string(raffle.total_users) + "/" + std::to_string(raffle.max_users) + " Users";
}

std::string RaffleListManager::CountdownText(int64_t remainingMicros) {
  if (remainingMicros <= 0) return "Raffle In Progress";
  int64_t s = remainingMicros / 1000000;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02lld:%02d:%02d:%02d", static_cast<long long>(s / 86400),
                static_cast<int>(s / 3600 % 24), static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
  return buf;
}

std::string RaffleListManager::CleanDescription(const std::string& description) {
  // What a narrow no-break space and an en dash become when their UTF-8 bytes were read as
  // Windows-1252 on the server's side, written here in UTF-8.
  static const std::string kMangledNarrowSpace = "\xC3\xA2\xE2\x82\xAC\xC2\xAF";
  static const std::string kMangledDash = "\xC3\xA2\xE2\x82\xAC\xE2\x80\x9C";
  return Replace(Replace(description, kMangledNarrowSpace, " "), kMangledDash, "");
}

void RaffleListManager::PopulateUI() {
  SetText(listTitle, "RAFFLES (" + std::to_string(raffleList.size()) + ")");

  if (contentParent)
    for (GameObject* child : contentParent->children()) engine().Destroy(child);
  cards_.clear();
  if (!raffleCardPrefab || !contentParent) return;

  Ref<RaffleListManager> self = this;
  const int64_t now = engine().clock().UtcMicros();
  for (const std::shared_ptr<RaffleData>& raffle : raffleList) {
    GameObject* card = engine().Instantiate(raffleCardPrefab, contentParent.get());
    if (!card) continue;
    Text* titleTxt = Find<Text>(card, "TitleTxt");
    Text* prizeTxt = Find<Text>(card, "PrizeTxt");
    Text* entriesTxt = Find<Text>(card, "EntriesTxt");
    Text* costTxt = Find<Text>(card, "CostTxt");
    Text* timerTxt = Find<Text>(card, "TimerTxt");
    Button* joinBtn = Find<Button>(card, "JoinBtn");
    Button* detailsBtn = Find<Button>(card, "DetailsBtn");
    Image* iconImg = Find<Image>(card, "IconImg");
    cards_.push_back({raffle, card, entriesTxt});

    if (!raffle->image_url.empty() && iconImg) StartCoroutine(LoadImageFromURL(raffle->image_url, iconImg));

    SetText(titleTxt, raffle->name);
    SetText(prizeTxt, GetTopPrize(raffle->prizes));
    SetText(entriesTxt, EntriesText(*raffle));
    SetText(costTxt, raffle->entry_type == "free" ? "FREE TO JOIN"
                                                  : std::to_string(raffle->ticket_cost) + " Tickets to Join");

    // An end time that cannot be read counts as passed: the card is closed rather than open
    // for ever.
    const std::optional<int64_t> end = raffle->endDate();
    if (timerTxt) StartCoroutine(UpdateTimer(timerTxt, end));

    const bool ended = !end || *end <= now;
    const bool entriesFull = raffle->max_entries >= 1 && raffle->total_entries >= raffle->max_entries;
    const bool usersFull = raffle->max_users >= 1 && raffle->total_users >= raffle->max_users;
    if (ended || entriesFull || usersFull) {
      SetShown(joinBtn, false);
      SetShown(timerTxt, false);
      Text* line1 = Find<Text>(card, "StatusLine1");
      Text* line2 = Find<Text>(card, "StatusLine2");
      if (!line1 || !line2) LogError("Raffle card template lacks StatusLine1 or StatusLine2");
      SetText(line1, ended ? "Raffle Ended" : entriesFull ? "Entries Full" : "Users Limit");
      SetText(line2, "Results Soon");
    } else {
      SetShown(joinBtn, true);
      SetShown(timerTxt, true);
      SetText(Find<Text>(card, "StatusTxt"), "");
    }

    if (joinBtn) joinBtn->onClick.AddListener([self, raffle] {
        if (self) self->OnJoinClicked(raffle);
      });
    if (detailsBtn) detailsBtn->onClick.AddListener([self, raffle] {
        if (self) self->OnDetailsClicked(raffle);
      });
  }
}

Task RaffleListManager::LoadImageFromURL(std::string url, Ref<Image> targetImage) {
  if (!targetImage) co_return;
  // Decoded at the size the icon is shown at, and shared with every card of the same image.
  const int w = static_cast<int>(targetImage->gameObject().rect.w + 0.5f);
  const int h = static_cast<int>(targetImage->gameObject().rect.h + 0.5f);
  ImageCache& cache = ImageCache::Shared();
  if (cache.Pending(url, w, h)) {
    // A named awaiter: a temporary one holding a lambda trips GCC 12's coroutine code.
    WaitUntil downloaded{[&cache, url, w, h] { return !cache.Pending(url, w, h); }};
    co_await downloaded;
  }
  if (auto shared = cache.Find(url, w, h)) {
    if (targetImage) targetImage->sprite = SpriteFromTexture(std::move(shared));
    co_return;
  }
  if (!cache.CanStartDownload()) {
    WaitUntil turn{[&cache] { return cache.CanStartDownload(); }};
    co_await turn;
    if (auto shared = cache.Find(url, w, h)) {
      if (targetImage) targetImage->sprite = SpriteFromTexture(std::move(shared));
      co_return;
    }
  }
  HttpRequest request;
  request.method = "GET";
  request.url = url;
  // Cleared however this task ends (also when the list goes away mid-download), so a later card
  // of the same image never waits for a download nobody will finish.
  struct PendingMark {
    ImageCache& cache;
    std::string url;
    int w, h;
    ~PendingMark() {
      cache.SetPending(url, w, h, false);
      cache.DownloadEnded();
    }
  };
  cache.SetPending(url, w, h, true);
  cache.DownloadStarted();
  HttpResponse reply;
  {
    PendingMark mark{cache, url, w, h};
    reply = co_await SendRequest(std::move(request));
  }
  if (!reply.success) {
    LogError("Image load error: " + reply.error);
    co_return;
  }
  DecodedImage image = cache.Decode(url, reply.body, w, h);
  if (!image.texture) {
    LogError("Image load error: " + image.error);
    co_return;
  }
  if (targetImage) targetImage->sprite = SpriteFromTexture(std::move(image.texture));
}

Task RaffleListManager::UpdateTimer(Ref<Text> timerTxt, std::optional<int64_t> endDate) {
  for (;;) {
    if (!timerTxt) co_return;  // its card is gone
    const int64_t remaining = endDate ? *endDate - engine().clock().UtcMicros() : 0;
    timerTxt->text = CountdownText(remaining);
    if (remaining <= 0) co_return;
    co_await WaitForSeconds{1.0};
  }
}

void RaffleListManager::OnJoinClicked(const std::shared_ptr<RaffleData>& raffle) {
  JoinPopupManager* popup = engine().FindObjectOfType<JoinPopupManager>();
  if (!popup) {
    LogError("❌ JoinPopupManager scene’de bulunamadı!");
    return;
  }
  Ref<JoinPopupManager> target = popup;
  if (InterstitialAdManager::Instance) {
    InterstitialAdManager::Instance->ShowAd([target, raffle] {
      if (target) target->OpenPopup(raffle);
    });
  } else {
    LogWarning("InterstitialAdManager bulunamadı, reklamsız devam ediliyor.");
    popup->OpenPopup(raffle);
  }
}

void RaffleListManager::OnDetailsClicked(const std::shared_ptr<RaffleData>& raffle) {
  LogInfo("DETAILS clicked for raffle: " + raffle->name);
  OpenDetailsPopup(*raffle);
}

void RaffleListManager::OpenDetailsPopup(const RaffleData& raffle) {
  auto orUnlimited = [](int32_t v) { return v == 0 ? std::string("Unlimited") : std::to_string(v); };
  SetText(detailsTitleTxt, raffle.name);
  // The end is shown in UTC, as the server gives it.
  const std::optional<int64_t> end = raffle.endDate();
  SetText(detailsDescTxt, "Ends on: " + (end ? FormatUtc(*end, "yyyy-MM-dd HH:mm") : raffle.end_time));
  SetText(detailsLongDescTxt, CleanDescription(raffle.description));
  SetText(detailsEntryTypeTxt, raffle.entry_type == "free"
                                         ? "FREE TO JOIN"
                                         : std::to_string(raffle.ticket_cost) + " Tickets per Entry");
  const std::string recurrence = GetRecurrenceText(raffle.recurrence_rule);
  if (recurrenceText) {
    if (recurrence.empty()) {
      recurrenceText->gameObject().SetActive(false);
    } else {
      recurrenceText->gameObject().SetActive(true);
      recurrenceText->text = "(" + recurrence + ")";
    }
  }
  SetText(detailsMinMaxTxt, "Min Ticket: " + orUnlimited(raffle.min_ticket_required));
  SetText(detailsMinMax2Txt, "Max Entries: " + orUnlimited(raffle.max_entries));
  SetText(detailsUsersTxt, "Max Users: " + orUnlimited(raffle.max_users));
  SetText(detailsTotalEntriesTxt, std::to_string(raffle.total_entries) + " entries so far");

  if (prizeListParent) {
    for (GameObject* child : prizeListParent->children()) engine().Destroy(child);
    if (prizeItemPrefab) {
      for (const PrizeData& prize : raffle.prizes) {
        GameObject* row = engine().Instantiate(prizeItemPrefab, prizeListParent.get());
        if (!row) continue;
        SetText(Find<Text>(row, "PrizeRankTxt"),
                raffle.prizes.size() == 1 ? "Raffle Prize" : std::to_string(prize.prize_rank) + ". Prize");
        SetText(Find<Text>(row, "PrizeAmountTxt"), PrizeAmountText(prize));
      }
    }
  }
  SetShown(detailsPopup, true);
}

void RaffleListManager::CloseDetailsPopup() {
  SetShown(detailsPopup, false);
}

void RaffleListManager::RefreshTotalEntriesOnly() { StartCoroutine(UpdateTotalEntriesFromAPI()); }

Task RaffleListManager::UpdateTotalEntriesFromAPI() {
  HttpResponse reply = co_await SendRequest(BackendGet(BackendUrl("get_raffle_entries.php")));
  if (!reply.success) {
    LogError("Entry update error: " + reply.error);
    co_return;
  }
  auto root = ParseJson(reply.body);
  const Json* status = root ? JsonMember(*root, "status") : nullptr;
  const std::string statusText = status ? JsonNodeText(*status) : std::string();
  if (statusText != "success") {
    LogError("Entry update failed: " + statusText);
    co_return;
  }
  const Json* entries = JsonMember(*root, "entries");
  if (!entries || !entries->is_array()) co_return;
  for (const Json& element : *entries) {
    const int32_t id = TreeInt(JsonMember(element, "id"));
    const int32_t totalEntries = TreeInt(JsonMember(element, "total_entries"));
    const int32_t totalUsers = TreeInt(JsonMember(element, "total_users"));
    const int32_t maxUsers = TreeInt(JsonMember(element, "max_users"));
    std::shared_ptr<RaffleData> record;
    for (auto& r : raffleList)
      if (r->id == id) {
        record = r;
        break;
      }
    if (!record) continue;
    // The card built for this very record, so two raffles of one name keep their own counts.
    for (Card& card : cards_) {
      if (card.raffle != record || !card.root) continue;
      record->total_users = totalUsers;
      record->max_users = maxUsers;
      record->total_entries = totalEntries;
      if (card.entriesTxt) card.entriesTxt->text = EntriesText(*record);
      break;
    }
  }
}

}  // namespace kestrova
