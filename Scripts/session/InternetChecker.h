// Connectivity: a quick platform-only test, and a component that probes a public web address
// when its scene starts and shows the scene's no-internet panel when that fails.
#pragma once

#include <functional>

#include "platform/engine.h"
#include "platform/ui.h"

namespace kestrova {

// The platform's reachability alone (no interface test); a failed test counts as unreachable.
bool NetworkReachable();

class InternetChecker : public Component {
 public:
  Ref<GameObject> noInternetPanel;
  Ref<Button> retryButton;

  // The platform reports the network reachable and an interface available; any error: false.
  static bool HasInternet();

  void Start() override;

 private:
  static constexpr double kProbeTimeoutSeconds = 5;
  Task CheckInternet(std::function<void(bool)> callback);
  Task CheckInternetAndHandle();
  void OnRetryButtonClicked();
};

}  // namespace kestrova
