// Claims a completed daily mission: behind the interstitial gate, posts the claim; on success it
// refreshes the profile, counts the claim toward the daily bonus mission and reloads the list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Scripts/session/KeptReply.h"

#include "platform/engine.h"
#include "platform/json.h"
#include "platform/ui.h"

namespace kestrova {

class userDataScript;

struct ClaimResponse {
  std::string status;
  int32_t mission_id = 0;
  std::string title;
  float usdt = 0;
  int32_t ticket = 0;
  // Not part of the claim record: the server's reason for a refusal, shown to the user.
  std::string message;

  static void ReadFrom(const Json& j, ClaimResponse& r) {
    ReadField(j, "status", r.status);
    ReadField(j, "mission_id", r.mission_id);
    ReadField(j, "title", r.title);
    ReadField(j, "usdt", r.usdt);
    ReadField(j, "ticket", r.ticket);
    ReadField(j, "message", r.message);
  }
};

class ClaimManager : public Component {
 public:
  static constexpr const char* kFailedText = "The claim did not go through. Please try again later.";

  ClaimManager();

 private:
  std::string claimUrl;
  std::string secretKey;

 public:
  Ref<kestrova::userDataScript> userDataScript;
  // Tells the user that a claim failed (may be absent).
  Ref<Text> claimStatusText;

  void OnClaimButtonClicked(int32_t missionId, int32_t isBonus, Ref<Button> claimBtn);
  // Shown again after being hidden: a claim sent before is followed to its end, its reply taken
  // from where it was kept (the server may have credited it already).
  void OnEnable() override;

  // "{n} tickets\n" when tickets > 0, then "{usdt:F4} USDT" when usdt > 0.
  static std::string RewardText(int32_t ticket, float usdt);

 private:
  // A claim sent and not finished yet.
  struct SentClaim {
    int32_t isBonus = 0;
    KeptReply reply;
  };

  Task ClaimMission(int32_t missionId, int32_t isBonus);
  Task AwaitClaim(std::shared_ptr<SentClaim> claim);
  void FinishClaim(int32_t isBonus, const HttpResponse& reply);
  void ShowClaimState(const std::string& text);

  std::vector<std::shared_ptr<SentClaim>> sent_;
};

}  // namespace kestrova
