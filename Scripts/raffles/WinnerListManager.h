// The latest winners of the winners screen: fetched once when the scene starts, one card per
// winner (raffle, masked e-mail, prize, day of the win) in the server's order. Where the cards
// would be, a line says that there are none yet or that the list could not be loaded. A fetch
// cut off by hiding the list's object runs again when it is shown.
#pragma once

#include <string>
#include <vector>

#include "Scripts/session/ListState.h"
#include "platform/engine.h"
#include "platform/json.h"
#include "platform/ui.h"

namespace kestrova {

struct WinnerData {
  std::string raffle_name;
  std::string email;
  float prize_amount = 0;
  std::string prize_type;
  std::string won_at;

  static void ReadFrom(const Json& j, WinnerData& r) {
    ReadField(j, "raffle_name", r.raffle_name);
    ReadField(j, "email", r.email);
    ReadField(j, "prize_amount", r.prize_amount);
    ReadField(j, "prize_type", r.prize_type);
    ReadField(j, "won_at", r.won_at);
  }
};

struct WinnerResponse {
  std::string status;
  std::vector<WinnerData> winners;

  static void ReadFrom(const Json& j, WinnerResponse& r) {
    ReadField(j, "status", r.status);
    ReadField(j, "winners", r.winners);
  }
};

class WinnerListManager : public Component {
 public:
  static constexpr size_t kMaxCards = 500;

  WinnerListManager();

 private:
  const std::string apiUrl;

 public:
  Template winnerCardPrefab;
  Ref<GameObject> contentParent;
  // Shows the empty or the failed state (may be absent).
  Ref<Text> listStateText;

  void Start() override;
  void OnEnable() override;

  // "{amount} {TYPE}": the amount in the device's number format with at most 7 significant
  // digits, the type upper-cased by invariant rules.
  static std::string PrizeText(const WinnerData& w);
  // A server date-time as "yyyy-MM-dd"; a text that is no date-time stands unchanged.
  static std::string FormatDateTime(const std::string& input);

 private:
  Task FetchWinners();

  bool loading_ = false;  // a fetch is on its way (still set when hiding cut it off)
};

}  // namespace kestrova
