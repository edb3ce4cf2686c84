// The game-over panel: shows the run's score, the tickets it won (one per full 100 points) and
// the pickups; submits the score by a signed request that credits the tickets on the server; and,
// when tickets were won, offers one rewarded ad that asks the server for the same tickets again.
// `FlappyReward` (tickets the won-tickets popup has yet to announce) grows only by what the
// server accepted.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ads.h"
#include "platform/crypto.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace kestrova {

class GameOverScript : public Component {
 public:
  GameOverScript();

  Ref<GameObject> gameOverPanel;
  Ref<Text> scoreText;
  Ref<Text> ticketText;
  Ref<Text> collectedText;
  Ref<GameObject> rewardAdButton;  // may be absent
  Ref<Text> statusText;            // may be absent; says when the server did not credit the tickets
  int32_t ticketCount = 0;
  std::string playerLid;
  std::string rewardedAdUnitId;  // the mini-game's own ad unit, from the build settings
  std::shared_ptr<RewardedAd> rewardedAd;
  bool rewardGiven = false;
  bool gameOverHandled = false;
  float lastSubmitTime = 0;
  static constexpr float submitCooldown = 5;

  // Makes the session ids and nonces (tests replace it to pin the bodies).
  std::function<std::string()> newGuid = NewGuidHex;

  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;

  void ShowGameOverPanel(int32_t finalScore, int32_t coinScore, int32_t gemScore);
  void OnRewardAdButtonClicked();

  // The request bodies: compact JSON, members in this order, strings JSON-escaped.
  static std::string ScoreBody(const std::string& lid, int32_t score, const std::string& sessionId, int64_t timestamp,
                               const std::string& nonce, const std::string& hmac);
  static std::string AdBonusBody(const std::string& email, const std::string& lid, int32_t ticket, int64_t timestamp,
                                 const std::string& nonce, const std::string& hmac);
  // The signed messages: the values joined by "|".
  static std::string ScoreMessage(const std::string& lid, int32_t score, const std::string& sessionId,
                                  int64_t timestamp, const std::string& nonce);
  static std::string AdBonusMessage(const std::string& lid, int32_t ticket, int64_t timestamp, const std::string& nonce);

 private:
  Task SubmitScoreForTickets(std::string lid, int32_t score);
  Task SendAdTicketToAPI(std::string email, std::string lid, int32_t ticket, int64_t timestamp, std::string nonce,
                         std::string hmac);
  bool CanSubmit() const;
  void MarkSubmitted();
  void LoadRewardedAd();
  void OnRewardedAdLoaded(std::shared_ptr<RewardedAd> ad, const AdError* error);
  void CleanupRewardedAd();
  void OnAdOpened();
  void OnAdClosed();
  void OnAdFailedToShow(const AdError* error);
  void OnRewardEarned();
  int64_t UnixNow() const;

  int openedListener_ = 0, closedListener_ = 0, failedListener_ = 0;
};

// Adds `tickets` to the stored `FlappyReward`, stopping at the int32 limit.
void AddFlappyReward(int64_t tickets);

}  // namespace kestrova
