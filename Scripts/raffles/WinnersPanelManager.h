// The winners panel: each time it is enabled it fetches the public winners list and replaces its
// rows, one `WinnerItem` row per winner (masked e-mail, prize in USDT, date). Without rows, a
// line says that there are none yet or that the list could not be loaded.
#pragma once

#include <string>

#include "platform/engine.h"
#include "platform/ui.h"

namespace kestrova {

class WinnerItem : public Component {
 public:
  Ref<Text> maskedEmailText;
  Ref<Text> prizeText;
  Ref<Text> dateText;

  void Setup(const std::string& email, const std::string& prize, const std::string& date);
  // A server date-time as "MM-dd-yy"; a text that is no date-time stands unchanged.
  static std::string FormatDate(const std::string& rawDate);
};

class WinnersPanelManager : public Component {
 public:
  static constexpr size_t kMaxRows = 500;

  WinnersPanelManager();

  Ref<GameObject> contentParent;
  Template winnerItemPrefab;
  std::string apiUrl;
  // Shows the empty or the failed state (may be absent).
  Ref<Text> listStateText;

  void OnEnable() override;

 private:
  Task FetchWinners();
  bool HasRows() const;
};

}  // namespace kestrova
