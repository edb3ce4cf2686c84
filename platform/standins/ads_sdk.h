// A stand-in for the mobile ads SDK, for this machine, which has none. It serves interstitial and
// rewarded ads after a load latency, fills a share of the loads, shows an ad as a full-screen
// widget tree with a Close button (drawn by the desktop shell like any other tree) and closes it
// by itself after the show length, so that headless runs and tests go on without a user.
//
// A rewarded ad shows a countdown to its reward. The reward is earned when the countdown has run
// out, and only then; a Close before that closes the ad without it. A rewarded ad that closes by
// itself does so at the later of its show length and its countdown.
//
// Settings (BuildSettings.extra, all optional):
//   ads_fill_rate       share of loads that get an ad, 0..1 (default 1)
//   ads_load_latency    seconds from a load (or from the end of initialisation) to its result (1)
//   ads_init_latency    seconds the initialisation takes (0.5)
//   ads_show_seconds    seconds a shown ad stays before it closes by itself; 0 or less: until its
//                       Close button is pressed (5)
//   ads_show_fail_rate  share of shows that fail, 0..1 (0)
//   ads_reward_type, ads_reward_amount   the reward of a rewarded ad ("Reward", 1)
//   ads_reward_seconds  seconds a rewarded ad must run before the reward is earned; 0 or less:
//                       the show length when that is above 0, else 5 (0)
//   ads_seed            seed of the fill and failure draws; 0 or absent: unpredictable
//
// Time runs on the engine's clock source (unscaled: a paused game does not pause an ad). Every
// result and event is delivered from Poll(), which a small driver object kept across scenes calls
// once a frame; the driver is created in the running engine on first use.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "platform/ads.h"
#include "platform/clock.h"

namespace kestrova {

struct StandinAdsSettings {
  double fillRate = 1;
  double loadLatency = 1;
  double initLatency = 0.5;
  double showSeconds = 5;
  double showFailRate = 0;
  std::string rewardType = "Reward";
  double rewardAmount = 1;
  double rewardSeconds = 0;
  uint32_t seed = 0;
  // Some SDKs report a shown ad ready until it is on screen; tests switch this on to meet them.
  bool readyUntilOpened = false;

  // Reads the ads_* keys; a missing or unreadable value keeps the default.
  static StandinAdsSettings FromExtra(const std::map<std::string, std::string>& extra);
};

class StandinAdsSdk final : public AdsSdk {
 public:
  // `clock` null: the running engine's clock source.
  explicit StandinAdsSdk(StandinAdsSettings settings = {}, const ClockSource* clock = nullptr);
  ~StandinAdsSdk() override;
  StandinAdsSdk(const StandinAdsSdk&) = delete;
  StandinAdsSdk& operator=(const StandinAdsSdk&) = delete;

  // --- AdsSdk
  void Initialize(std::function<void()> onComplete) override;
  bool initialized() const override;
  void LoadInterstitial(const std::string& adUnitId, const AdRequest& request,
                        InterstitialLoadCallback onResult) override;
  void LoadRewarded(const std::string& adUnitId, const AdRequest& request, RewardedLoadCallback onResult) override;

  // --- scripting (tests and tools)
  StandinAdsSettings& settings();
  // Outcomes for the next loads (true: filled) and shows (true: shown), used before the rates.
  void ScriptLoads(std::deque<bool> filled);
  void ScriptShows(std::deque<bool> shown);
  // What the viewer does with the next rewarded ads shown: true watches to the end (the reward is
  // earned), false closes the ad halfway through its countdown (no reward). Unscripted shows run
  // to the end.
  void ScriptRewardedViews(std::deque<bool> watchedToTheEnd);
  // Advances timers and delivers due results and events. Called by the driver each frame.
  void Poll();
  // Closes the ad on screen, as its Close button does. False when none is on screen.
  bool CloseShownAd();
  bool isShowing() const;

  struct Counters {
    int initializeCalls = 0;
    int interstitialLoads = 0;
    int rewardedLoads = 0;
    int shows = 0;
    int showFailures = 0;
    int closes = 0;
    int rewardsEarned = 0;
    int destroys = 0;
  };
  const Counters& counters() const;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace kestrova
