// The stand-in install-referrer client: answers the referrer text from the build setting
// `install_referrer` (empty when unset), as a store would for an install that came from a link.
// Tests script it: another text, a failure with a message, or an answer held until released.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/referrer.h"
#include "platform/settings.h"

namespace kestrova {

class StandinInstallReferrer : public InstallReferrerClient {
 public:
  StandinInstallReferrer() = default;
  explicit StandinInstallReferrer(const BuildSettings& settings);

  void GetInstallReferrer(std::function<void(const InstallReferrerAnswer&)> onAnswer) override;

  // --- scripting
  void SetReferrer(std::string text);
  // Every later request fails with `message` (until SetReferrer).
  void Fail(std::string message);
  // Requests wait for Release() instead of being answered at once.
  void Hold(bool hold) { hold_ = hold; }
  // Answers the waiting requests with the current script; must run on the main loop.
  void Release();

  int requests() const { return requests_; }

 private:
  InstallReferrerAnswer Current() const;

  std::string referrer_;
  bool failing_ = false;
  std::string failMessage_;
  bool hold_ = false;
  int requests_ = 0;
  std::vector<std::function<void(const InstallReferrerAnswer&)>> waiting_;
};

}  // namespace kestrova
