// The rewarded-ad button: a status label that says where things stand ("Ad Not Ready" until the
// backend has confirmed the user's key, a mm:ss countdown during the 30 s cooldown after a reward,
// "Watch Ad" once a rewarded ad is loaded), an info popup before the very first ad, the signed
// reward request after the SDK reports an earned reward, and the reward popup once both the ad's
// close and the server's grant are in.
//
// One manager lives for the whole run, kept across scene changes; a copy placed in a later scene
// hands its button, status label, profile component, popups and reward label to the living one
// and removes itself. Its status loop, requests and ad loads are tasks of the living manager.
//
// The three requests carry the per-user key in X-API-KEY instead of the application key:
//   check_token.php       lid, email
//   get_ad_challenge.php  device_id
//   reward_ad.php         device_id, timestamp, nonce, signature, challenge_token
// where signature = ComputeHMACSHA256Hex("lid|email|timestamp|nonce", api_key). The reward carries
// the stored challenge: a phone that holds none fetches one first, and after a reward that was not
// granted the phone fetches a new one at once, so that the next ad can earn.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ads.h"
#include "platform/engine.h"
#include "platform/json.h"
#include "platform/ui.h"

namespace kestrova {

class userDataScript;

class WatchAdManager : public Component {
 public:
  struct TokenCheckResponse {
    std::string status;
    std::string message;
    static void ReadFrom(const Json& j, TokenCheckResponse& r) {
      ReadField(j, "status", r.status);
      ReadField(j, "message", r.message);
    }
  };
  struct AdRewardResponse {
    std::string status;
    int32_t ticket = 0;
    float usdt = 0;
    std::string message;
    static void ReadFrom(const Json& j, AdRewardResponse& r) {
      ReadField(j, "status", r.status);
      ReadField(j, "ticket", r.ticket);
      ReadField(j, "usdt", r.usdt);
      ReadField(j, "message", r.message);
    }
  };
  struct GetChallengeResponse {
    std::string status;
    std::string token;
    int64_t expires_at = 0;
    std::string message;
    static void ReadFrom(const Json& j, GetChallengeResponse& r) {
      ReadField(j, "status", r.status);
      ReadField(j, "token", r.token);
      ReadField(j, "expires_at", r.expires_at);
      ReadField(j, "message", r.message);
    }
  };

  // The one live manager.
  static inline Ref<WatchAdManager> Instance;

  WatchAdManager();

  // --- set in the scene (each may be absent)
  Ref<GameObject> infoPopupPanel;
  Ref<GameObject> rewardPopupPanel;
  Ref<Text> rewardText;
  Ref<Button> watchAdButton;
  Ref<Text> statusText;
  Ref<kestrova::userDataScript> userDataScript;
  // The card's hint line; it tells when a watched ad's reward was not credited, until the next ad.
  Ref<Text> noticeText;

  // --- fixed at construction
  std::string rewardedAdUnitId;
  std::shared_ptr<RewardedAd> rewardedAd;
  bool isAdLoading = false;
  float lastLoadRequestTime = -60;  // engine seconds; lets the first load through the spacing test
  float loadRetryDelay = 20;
  std::string verifyTokenUrl;
  bool isTokenValid = false;
  static constexpr const char* InfoPopupShownKey = "AdInfoPopupShown";
  static constexpr const char* NextAdTimeKey = "NextAdRewardTime";
  int64_t nextAdTime = 0;  // UTC microseconds: end of the current cooldown
  float cooldownDuration = 30;
  bool adClosed = false;
  bool hasPendingReward = false;
  std::string pendingRewardMessage;
  // Set in the scene of the first manager; not handed over by later copies.
  Ref<GameObject> loadingRewardPanel;

  void Awake() override;
  void Start() override;

  // Called on the living manager by a later copy with that copy's references, absent ones too.
  void UpdateUIReferences(Ref<Button> btn, Ref<Text> txt, Ref<kestrova::userDataScript> uds, Ref<GameObject> infoP,
                          Ref<GameObject> rewardP, Ref<Text> rText, Ref<Text> notice = {});
  // The info popup's OK button.
  void OnInfoPopupOK();
  // Writes the status label and the button's interactable state, each when present.
  void UpdateUI(const std::string& message, bool interactable);
  // Opens the reward popup once the ad has closed and a granted reward waits.
  void ShowPendingRewardIfReady();

  // --- the requests (tasks of this component)
  Task VerifyUserToken();
  Task GetAdChallenge(std::string deviceId);
  Task SendAdRewardRequest();
  Task RefetchTokenDelayed(std::string deviceId);

  // --- texts and stored forms
  // "{0:00}:{1:00}": whole minutes left (as many digits as they need) and the seconds part.
  static std::string FormatCooldown(double secondsLeft);
  // "{n} tickets", and a second line with the USDT in F4 and " USDT" when usdt > 0.
  static std::string RewardText(int32_t ticket, float usdt);
  // The round-trip form of a UTC instant: "2027-01-01T00:00:30.0000000Z".
  static std::string FormatRoundTrip(int64_t utcMicros);
  // Reads that form back (also the lenient server forms); nullopt when unreadable.
  static std::optional<int64_t> ParseRoundTrip(const std::string& text);

 private:
  void OnWatchAdButtonClicked();
  Task UpdateAdStatusCoroutine();
  Task EnsureChallengeAndShow();
  void LoadRewardedAd();
  Task LoadRewardedAdCoroutine();
  void RegisterEventHandlers(const std::shared_ptr<RewardedAd>& ad);
  void HandleAdClosed();
  void HandleAdFailed(const AdError& error);
  void RunOnMainThread(std::function<void()> action);
  Task RunNextFrame(std::function<void()> action);
  void OnUserEarnedReward();
  // Puts the hint back, or says why the reward of the ad just watched was not credited.
  void ShowNotice(const std::string& failure);
  std::string noticeHint_;  // the hint line as the scene wrote it
  bool AdReady() const { return rewardedAd && rewardedAd->CanShowAd(); }
  void BindButton();

  bool removed_ = false;  // a later copy that handed over and removed itself
  // The shown ad has neither closed nor failed yet: no load may replace it while it plays.
  bool adOnScreen_ = false;
  int buttonListener_ = 0;
  // A granted reward's profile refresh waits for its hidden profile component to be shown.
  bool refreshOwed_ = false;
};

}  // namespace kestrova
