// The referral list: the users whom the signed-in user referred, one row each with the address
// masked, the tickets the referral earned and, for the first 20 rows, its USDT amount.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Scripts/session/ListState.h"
#include "platform/engine.h"
#include "platform/json.h"
#include "platform/ui.h"

namespace kestrova {

class ReferralHistoryManager : public Component {
 public:
  struct ReferralItem {
    std::string email;
    int32_t ticket = 0;
    float usdt = 0;
    std::string created_at;

    static void ReadFrom(const Json& j, ReferralItem& r) {
      ReadField(j, "email", r.email);
      ReadField(j, "ticket", r.ticket);
      ReadField(j, "usdt", r.usdt);
      ReadField(j, "created_at", r.created_at);
    }
  };

  struct ReferralResponse {
    std::string status;
    std::vector<ReferralItem> referrals;

    static void ReadFrom(const Json& j, ReferralResponse& r) {
      ReadField(j, "status", r.status);
      ReadField(j, "referrals", r.referrals);
    }
  };

  // Rows from this position on show a dash in place of the USDT amount.
  static constexpr size_t kUsdtRows = 20;
  // More referrals than this in one reply are cut.
  static constexpr size_t kMaxRows = 1000;
  static constexpr const char* kDash = "\xE2\x80\x93";  // U+2013
  static constexpr const char* kEmptyText = "No referrals yet.";
  static constexpr const char* kErrorText = kListLoadFailedText;

  Template referralItemPrefab;
  Ref<GameObject> referralContent;
  // Shows "No referrals yet." after a reply without referrals, and the error text after a list
  // that could not be loaded (may be absent).
  Ref<Text> emptyText;

  void Start() override;
  // Shown again before the list came back (the fetch stopped with the hidden object): fetches again.
  void OnEnable() override;

  static std::string MaskEmail(const std::string& email);
  // The "UsdtText" of the row at `position` (from 0).
  static std::string UsdtText(size_t position, float usdt);

 private:
  Task FetchReferralHistory(std::string email, std::string lid);

  bool fetching_ = false;
};

}  // namespace kestrova
