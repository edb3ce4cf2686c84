// My raffles: the raffles the signed-in user joined, fetched once when the scene starts, the
// ones still being drawn first and then newest first, one row each with the entries and result.
// A fetch cut off by hiding the list's object runs again when it is shown.
#pragma once

#include <string>
#include <vector>

#include "Scripts/session/ListState.h"
#include "platform/engine.h"
#include "platform/json.h"
#include "platform/ui.h"

namespace kestrova {

struct MyRaffleEntry {
  std::string raffle_title;
  std::string raffle_date;
  int32_t entry_count = 0;
  std::string result;

  static void ReadFrom(const Json& j, MyRaffleEntry& r) {
    ReadField(j, "raffle_title", r.raffle_title);
    ReadField(j, "raffle_date", r.raffle_date);
    ReadField(j, "entry_count", r.entry_count);
    ReadField(j, "result", r.result);
  }
};

struct MyRafflesResponse {
  std::string status;
  std::vector<MyRaffleEntry> raffles;

  static void ReadFrom(const Json& j, MyRafflesResponse& r) {
    ReadField(j, "status", r.status);
    ReadField(j, "raffles", r.raffles);
  }
};

class MyRafflesScript : public Component {
 public:
  // A hostile or broken reply cannot bury the screen under rows.
  static constexpr size_t kMaxRows = 500;
  // What the list area shows once a load has ended without rows.
  static constexpr const char* kEmptyText = "You have not joined any raffle yet.";
  static constexpr const char* kErrorText = kListLoadFailedText;

  MyRafflesScript();

  Template raffleItemPrefab;
  Ref<GameObject> contentParent;
  // Shows the empty or error state (may be absent).
  Ref<Text> listStateText;

 private:
  const std::string apiUrl;

 public:
  void Start() override;
  void OnEnable() override;

  // The order of the rows: "processing" (exactly) first, then newest `raffle_date` first; equal
  // entries keep the server's order.
  static void SortRaffles(std::vector<MyRaffleEntry>& raffles);
  // "You Win!", "You Lose", "Processing...", or the result as received. Letter case is folded
  // by invariant rules, so a Turkish phone reads "PROCESSING" too.
  static std::string GetResultText(const std::string& result);

 private:
  Task GetRaffles();

  bool loading_ = false;  // a fetch is on its way (still set when hiding cut it off)
};

}  // namespace kestrova
