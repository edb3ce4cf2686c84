// Reads the install referrer once: its `utm_source` value is kept as the referral code the app
// was installed with. Until a code is found, every start of the scene asks again.
#pragma once

#include <optional>
#include <string>

#include "platform/engine.h"
#include "platform/referrer.h"

namespace kestrova {

class referrertest : public Component {
 public:
  void Start() override;

  // The `utm_source` value of a referrer query string (not percent-decoded), or nothing.
  static std::optional<std::string> GetRefCodeFromReferrer(const std::optional<std::string>& referrer);

 private:
  void OnAnswer(const InstallReferrerAnswer& answer);

  static constexpr const char* ReferrerCheckedKey = "ReferrerChecked";
  static constexpr const char* SavedRefCodeKey = "ReferralCode";
};

}  // namespace kestrova
