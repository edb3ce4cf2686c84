// The profile component: shows the stored copy of the user's profile when its scene starts,
// fetches it from the backend, stores it and writes it into the scene's profile labels.
#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/json.h"
#include "platform/ui.h"

namespace kestrova {

struct UserDataResponse {
  std::string status;
  std::string message;
  float balance = 0;
  int32_t ticket = 0;
  std::string ref_code;
  std::string lid;
  std::string api_key;

  static void ReadFrom(const Json& j, UserDataResponse& r) {
    ReadField(j, "status", r.status);
    ReadField(j, "message", r.message);
    ReadField(j, "balance", r.balance);
    ReadField(j, "ticket", r.ticket);
    ReadField(j, "ref_code", r.ref_code);
    ReadField(j, "lid", r.lid);
    ReadField(j, "api_key", r.api_key);
  }
};

class userDataScript : public Component {
 public:
  std::vector<Ref<Text>> balanceTexts;
  Ref<Text> ticketText;
  Ref<Text> refCodeText;
  Ref<Text> refCodeLinkText;
  Ref<Text> lidText;
  Ref<Text> emailText;

  void Awake() override;
  void Start() override;

  // Starts a profile fetch on this component and returns at once.
  void RefreshUserData();

  // The referral link of a code: the referral site's root, "/ref/", the code.
  static std::string ReferralLink(const std::string& refCode);

 private:
  Task GetUserDataFromServer();
  void LoadFromPrefs();
  void UpdateBalanceTexts(float balance);
  void ShowProfile(int ticket, const std::string& refCode, const std::string& shownLid);

  std::string email;
  std::string lid;
};

}  // namespace kestrova
