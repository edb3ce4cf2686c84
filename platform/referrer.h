// The app store's install-referrer client: asked for the referrer that the store recorded when
// the app was installed (a query string such as "utm_source=abc&utm_medium=xyz"). It answers on
// the main loop, once per request, with the referrer text or with an error and its message.
#pragma once

#include <functional>
#include <string>

namespace kestrova {

struct InstallReferrerAnswer {
  bool ok = false;
  std::string referrer;      // when ok
  std::string errorMessage;  // when not ok; may be empty
};

class InstallReferrerClient {
 public:
  virtual ~InstallReferrerClient() = default;
  // Asks for the install referrer details; `onAnswer` runs later on the main loop, or inside
  // this call, exactly once.
  virtual void GetInstallReferrer(std::function<void(const InstallReferrerAnswer&)> onAnswer) = 0;
};

// The client components reach; nullptr on a platform without one (the app installs its own).
InstallReferrerClient* InstallReferrer();
void SetInstallReferrer(InstallReferrerClient* client);

}  // namespace kestrova
