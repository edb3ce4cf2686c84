// The mobile ads SDK seam: initialisation, interstitial and rewarded full-screen ads.
//
// Contract, as the app's components rely on it:
//   - every callback and event is delivered on the main loop (from the SDK's per-frame poll),
//     never inside the call that caused it;
//   - a load may be asked before initialisation has finished; it is served once that is done;
//   - one shown ad reports exactly one of: closed, or show-failed (an opened event may come first);
//   - an ad that was shown, destroyed or failed to show no longer reports ready;
//   - Destroy releases the ad; its events fire no more.
// The app reaches the SDK through Ads(); without one set, a stand-in configured from the build
// settings serves (platform/standins/ads_sdk.h).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/engine.h"

namespace kestrova {

struct AdError {
  int code = 0;
  std::string domain;
  std::string message;
  // The full description: code, domain and message on one line.
  std::string ToString() const;
};

// Targeting and extras of a load; the app sends it empty.
struct AdRequest {};

struct AdReward {
  std::string type;
  double amount = 0;
};

class FullScreenAd {
 public:
  virtual ~FullScreenAd() = default;
  virtual bool CanShowAd() const = 0;
  virtual void Destroy() = 0;
  virtual const std::string& adUnitId() const = 0;

  Event<> OnAdFullScreenContentOpened;
  Event<> OnAdFullScreenContentClosed;
  Event<const AdError&> OnAdFullScreenContentFailed;
};

class InterstitialAd : public FullScreenAd {
 public:
  virtual void Show() = 0;
};

class RewardedAd : public FullScreenAd {
 public:
  // `onReward` runs (on the main loop) when the user has earned the reward, before the close.
  virtual void Show(std::function<void(const AdReward&)> onReward) = 0;
};

// The result of a load: an ad, or an error (never both).
using InterstitialLoadCallback = std::function<void(std::shared_ptr<InterstitialAd>, const AdError*)>;
using RewardedLoadCallback = std::function<void(std::shared_ptr<RewardedAd>, const AdError*)>;

class AdsSdk {
 public:
  virtual ~AdsSdk() = default;
  // Starts the initialisation; `onComplete` runs once when it is done. Repeated calls are fine:
  // a call after completion gets its callback on the next poll.
  virtual void Initialize(std::function<void()> onComplete) = 0;
  virtual bool initialized() const = 0;
  virtual void LoadInterstitial(const std::string& adUnitId, const AdRequest& request,
                                InterstitialLoadCallback onResult) = 0;
  virtual void LoadRewarded(const std::string& adUnitId, const AdRequest& request, RewardedLoadCallback onResult) = 0;
};

// The SDK the app uses (set at start or by a test; the stand-in when none is set).
AdsSdk& Ads();
void SetAdsSdk(AdsSdk* sdk);

}  // namespace kestrova
