// The raffle list: fetches the active raffles once when its scene starts, puts them in a random
// order and builds one card each from a template (title, top prize, count, cost, countdown, image,
// closed state). A card's join button goes through the interstitial gate to the join popup; its
// details button opens the details popup. After a join the popup asks for fresh entry counts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine.h"
#include "platform/json.h"
#include "platform/ui.h"

namespace kestrova {

struct PrizeData {
  int32_t prize_rank = 0;
  float prize_amount = 0;
  std::string prize_type;

  static void ReadFrom(const Json& j, PrizeData& r) {
    ReadField(j, "prize_rank", r.prize_rank);
    ReadField(j, "prize_amount", r.prize_amount);
    ReadField(j, "prize_type", r.prize_type);
  }
};

struct RaffleData {
  int32_t id = 0;
  std::string name;
  std::string description;
  std::string end_time;
  std::string entry_type;
  int32_t ticket_cost = 0;
  int32_t min_ticket_required = 0;
  int32_t max_entries = 0;
  int32_t max_users = 0;
  int32_t total_entries = 0;
  int32_t recurrence_rule = 0;
  int32_t total_users = 0;
  std::string image_url;
  std::vector<PrizeData> prizes;

  // `end_time` read anew on every call as a UTC instant (microseconds since the epoch): a text
  // without zone is UTC, an offset is applied. nullopt when the text is no date-time.
  std::optional<int64_t> endDate() const;

  static void ReadFrom(const Json& j, RaffleData& r) {
    ReadField(j, "id", r.id);
    ReadField(j, "name", r.name);
    ReadField(j, "description", r.description);
    ReadField(j, "end_time", r.end_time);
    ReadField(j, "entry_type", r.entry_type);
    ReadField(j, "ticket_cost", r.ticket_cost);
    ReadField(j, "min_ticket_required", r.min_ticket_required);
    ReadField(j, "max_entries", r.max_entries);
    ReadField(j, "max_users", r.max_users);
    ReadField(j, "total_entries", r.total_entries);
    ReadField(j, "recurrence_rule", r.recurrence_rule);
    ReadField(j, "total_users", r.total_users);
    ReadField(j, "image_url", r.image_url);
    ReadField(j, "prizes", r.prizes);
  }
};

struct RaffleResponse {
  std::string status;
  std::vector<RaffleData> raffles;

  static void ReadFrom(const Json& j, RaffleResponse& r) {
    ReadField(j, "status", r.status);
    ReadField(j, "raffles", r.raffles);
  }
};

class RaffleListManager : public Component {
 public:
  // More raffles than any real list holds are cut here, so that a broken or hostile reply cannot
  // bury the screen under cards.
  static constexpr size_t kMaxRaffles = 500;

  RaffleListManager();

  Template raffleCardPrefab;
  Ref<GameObject> contentParent;
  Ref<GameObject> loadingPanel;

 private:
  const std::string apiUrl;
  // Shared, so that a card, the details popup and the join popup see the counts a refresh writes.
  std::vector<std::shared_ptr<RaffleData>> raffleList;

 public:
  Ref<GameObject> detailsPopup;
  Ref<Text> detailsTitleTxt;
  Ref<Text> detailsDescTxt;
  Ref<Text> detailsEntryTypeTxt;
  Ref<Text> detailsMinMaxTxt;
  Ref<Text> detailsMinMax2Txt;
  Ref<Text> detailsUsersTxt;
  Ref<Text> detailsTotalEntriesTxt;
  Ref<Text> detailsLongDescTxt;
  Ref<Text> listTitle;
  Ref<Text> recurrenceText;
  Ref<GameObject> prizeListParent;
  Template prizeItemPrefab;
  Ref<Button> detailsCloseBtn;
  // Where a failed list load is shown (the text of its log line); empty while the list is fine.
  Ref<Text> listStatusTxt;

  void Start() override;

  // Re-reads the entry counts and rewrites the cards' count texts (after a successful join).
  void RefreshTotalEntriesOnly();

  // What a reply of the raffle list does to the screen: read, check, shuffle, cards. The fetch
  // uses it; so do benchmarks.
  void ShowRaffleReply(const std::string& body);
  const std::vector<std::shared_ptr<RaffleData>>& raffles() const { return raffleList; }

  // The shuffle, with the generator given: while n > 1, draw k in [0, n-1], n -= 1, swap k and n.
  template <class T, class Generator>
  static void ShuffleList(std::vector<T>& list, Generator& rng) {
    size_t n = list.size();
    while (n > 1) {
      size_t k = std::uniform_int_distribution<size_t>(0, n - 1)(rng);
      --n;
      std::swap(list[k], list[n]);
    }
  }

  // Card and popup texts.
  static std::string GetTopPrize(const std::vector<PrizeData>& prizes);
  static std::string GetRecurrenceText(int rule);
  static std::string PrizeAmountText(const PrizeData& prize);
  static std::string EntriesText(const RaffleData& raffle);
  static std::string CountdownText(int64_t remainingMicros);
  static std::string CleanDescription(const std::string& description);

 private:
  struct Card {
    std::shared_ptr<RaffleData> raffle;
    Ref<GameObject> root;
    Ref<Text> entriesTxt;
  };

  Task FetchRaffles();
  void ShuffleList(std::vector<std::shared_ptr<RaffleData>>& list);
  void PopulateUI();
  Task LoadImageFromURL(std::string url, Ref<Image> targetImage);
  Task UpdateTimer(Ref<Text> timerTxt, std::optional<int64_t> endDate);
  void OnJoinClicked(const std::shared_ptr<RaffleData>& raffle);
  void OnDetailsClicked(const std::shared_ptr<RaffleData>& raffle);
  void OpenDetailsPopup(const RaffleData& raffle);
  void CloseDetailsPopup();
  Task UpdateTotalEntriesFromAPI();

  std::vector<Card> cards_;
};

}  // namespace kestrova
