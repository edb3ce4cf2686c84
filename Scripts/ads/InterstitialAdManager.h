// The interstitial gate that screens put in front of an action: it shows a full-screen ad first
// and runs the action when the ad has gone, or runs the action at once (inside the interval since
// the last shown ad, or with no ad ready). The action runs exactly once per call. One gate lives
// for the whole run, kept across scene changes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ads.h"
#include "platform/engine.h"

namespace kestrova {

class InterstitialAdManager : public Component {
 public:
  // The one live gate; set when the first gate is created and never cleared by the gate.
  static inline Ref<InterstitialAdManager> Instance;

  InterstitialAdManager();

  std::string adUnitId;
  float minAdInterval = 60;

  void Awake() override;
  void Start() override;

  // The gate: `onAdClosedCallback` (may be empty) runs exactly once, at once or one frame after
  // the shown ad closed or failed to show.
  void ShowAd(std::function<void()> onAdClosedCallback);

 private:
  // One call that showed an ad: its callback, and the ad it showed.
  struct ShowCall {
    std::function<void()> callback;
    std::shared_ptr<InterstitialAd> ad;
    bool handled = false;
    int closedListener = 0;
    int failedListener = 0;
  };

  void LoadInterstitial();
  void RunOnMainThread(std::function<void()> action);
  Task RunNextFrame(std::function<void()> action);
  void OnShownAdClosed(const std::shared_ptr<ShowCall>& call);
  void OnShownAdFailed(const std::shared_ptr<ShowCall>& call, const std::string& error);
  static void Detach(ShowCall& call);

  std::shared_ptr<InterstitialAd> interstitialAd;
  bool isLoading = false;
  // When the last shown ad closed; none stands for the earliest date-time, so the first call is
  // never held back.
  std::optional<int64_t> lastAdShowTime;
  bool removed_ = false;  // a later copy that removed itself
};

}  // namespace kestrova
