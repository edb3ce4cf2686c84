// The reward popups: fetches the rewards the server granted and the user has not seen, shows them
// one at a time with the "warning" popup sound, and once the last one is dismissed tells the
// server which were shown (with the user's session, so that only the user's own are marked).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/culture.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace kestrova {

class RewardManager : public Component {
 public:
  struct RewardItem {
    int32_t id = 0;
    std::string type;
    std::string source;
    float amount = 0;

    // The popup text in the device culture.
    std::string GetMessage() const;
    std::string GetMessage(const Culture& culture) const;
  };

  // More rewards than this in one reply are cut.
  static constexpr size_t kMaxRewards = 500;

  Ref<GameObject> popupPanel;
  Ref<Text> popupText;
  Ref<Button> okButton;

  void Start() override;
  // Shown again before the rewards came back (the fetch stopped with the hidden object): fetches
  // again; nothing of the cut-off fetch was queued.
  void OnEnable() override;

  void CheckRewards(const std::string& lid, const std::string& email);

  // The first character upper-cased by the culture's rules, the rest as it is.
  static std::string SourceLabel(const std::string& source, const Culture& culture);
  // "[12,15,20]"
  static std::string RewardIdsText(const std::vector<int32_t>& ids);

  size_t queued() const { return rewardQueue.size(); }

 private:
  Task FetchRewards(std::string lid, std::string email);
  void ShowNextPopup();
  void OnOkClicked();
  Task MarkRewardsAsChecked();

  std::deque<RewardItem> rewardQueue;
  std::vector<int32_t> rewardIdsToDelete;
  bool fetching_ = false;
};

}  // namespace kestrova
