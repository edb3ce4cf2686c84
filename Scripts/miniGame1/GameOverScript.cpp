/*
 * Ends a mini-game run: it shows the results, reports the collected items, submits the score for
 * tickets and offers a rewarded ad for a bonus of the same size. ShowGameOverPanel starts the
 * submission, while Start separately prepares the ad. Both requests follow one path: build a
 * message, compute its HMAC, post the same values as JSON, and credit FlappyReward only after a
 * successful reply. The ad side runs as a cycle in which closing or failing to show an ad loads
 * the next, and ticketCount links the two halves.
 */
#include "Scripts/miniGame1/GameOverScript.h"

#include <algorithm>
#include <exception>
#include <limits>

#include <nlohmann/json.hpp>

#include "Scripts/session/BackendRequests.h"
#include "Scripts/session/MissionReporter.h"
#include "Scripts/session/userDataScript.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/services.h"

namespace kestrova {

namespace {

using OrderedJson = nlohmann::ordered_json;

// Writes the JSON on one line. The replace handler turns invalid UTF-8 into the replacement
// character, where the default handler would throw.
std::string Compact(const OrderedJson& j) { return j.dump(-1, ' ', false, OrderedJson::error_handler_t::replace); }

HttpRequest JsonPost(const char* file, std::string body) {
  HttpRequest r;
  r.method = "POST";
  r.url = BackendUrl(file);
  r.headers = {{"Content-Type", "application/json"}, {std::string(kAuthKeyHeader), Settings().app_key}};
  r.body = std::move(body);
  return r;
}

// What the player reads when a run's tickets or its bonus were not credited: the server's own
// reason when its reply names one, else the transport's error.
std::string NotCreditedText(const char* what, const HttpResponse& reply) {
  // The transport error is the fallback: it stays when the body is not a JSON object, or when
  // "message" is missing, not a string or empty.
  std::string reason = reply.error;
  if (auto tree = ParseJsonObject(reply.body)) {
    const Json* message = JsonMember(*tree, "message");
    if (message && message->is_string() && !message->get<std::string>().empty()) reason = message->get<std::string>();
  }
  return std::string(what) + " could not be credited: " + reason;
}

void RefreshProfile(Engine& e) {
  if (auto* profile = e.FindObjectOfType<userDataScript>()) profile->RefreshUserData();
}

}  // namespace

void AddFlappyReward(int64_t tickets) {
  // Summed in 64 bits and then clamped, so a large total stops at the int32 maximum: 2147483000 +
  // 1000 is stored as 2147483647 and does not wrap negative.
  const int64_t sum = static_cast<int64_t>(Prefs().GetInt("FlappyReward", 0)) + tickets;
  Prefs().SetInt("FlappyReward", static_cast<int>(std::clamp<int64_t>(sum, 0, std::numeric_limits<int32_t>::max())));
}

GameOverScript::GameOverScript() {
  // The settings are read only when the platform has them, so the component can also be
  // constructed without them.
  if (Platform().settings) rewardedAdUnitId = Settings().minigame_rewarded_ad_unit;
}

// Joins the signed fields with "|" in a fixed order, for example "A1|250|s|1700000000|n". Changing
// the order, the separator or the number format changes the HMAC.
std::string GameOverScript::ScoreMessage(const std::string& lid, int32_t score, const std::string& sessionId,
                                         int64_t timestamp, const std::string& nonce) {
  return lid + "|" + std::to_string(score) + "|" + sessionId + "|" + std::to_string(timestamp) + "|" + nonce;
}

std::string GameOverScript::AdBonusMessage(const std::string& lid, int32_t ticket, int64_t timestamp,
                                           const std::string& nonce) {
  return lid + "|" + std::to_string(ticket) + "|" + std::to_string(timestamp) + "|" + nonce;
}

// The ordered JSON type keeps the keys in the order they are assigned here; plain nlohmann::json
// would sort them by name.
std::string GameOverScript::ScoreBody(const std::string& lid, int32_t score, const std::string& sessionId,
                                      int64_t timestamp, const std::string& nonce, const std::string& hmac) {
  OrderedJson j;
  j["lid"] = lid;
  j["score"] = score;
  j["session_id"] = sessionId;
  j["timestamp"] = timestamp;
  j["nonce"] = nonce;
  j["hmac"] = hmac;
  return Compact(j);
}

std::string GameOverScript::AdBonusBody(const std::string& email, const std::string& lid, int32_t ticket,
                                        int64_t timestamp, const std::string& nonce, const std::string& hmac) {
  OrderedJson j;
  j["email"] = email;
  j["lid"] = lid;
  j["ticket"] = ticket;
  j["timestamp"] = timestamp;
  j["nonce"] = nonce;
  j["hmac"] = hmac;
  return Compact(j);
}

// Integer division drops the fraction: 1999999 microseconds give 1 second.
int64_t GameOverScript::UnixNow() const { return engine().clock().UtcMicros() / 1000000; }

// Uses unscaled time, so the cooldown keeps running while the time scale is 0.
bool GameOverScript::CanSubmit() const { return engine().unscaledTime() - lastSubmitTime >= submitCooldown; }

void GameOverScript::MarkSubmitted() { lastSubmitTime = static_cast<float>(engine().unscaledTime()); }

void GameOverScript::ShowGameOverPanel(int32_t finalScore, int32_t coinScore, int32_t gemScore) {
  // Results are handled once per component; a repeated call would report the coins and gems again.
  // The flag is not reset in this class.
  if (gameOverHandled) return;
  gameOverHandled = true;
  if (gameOverPanel) gameOverPanel->SetActive(true);
  // Whole hundreds only: 250 points give 2 tickets and 99 give none. SubmitScoreForTickets divides
  // the same way, so the number shown matches the number credited.
  ticketCount = finalScore / 100;
  if (scoreText) scoreText->text = std::to_string(finalScore);
  if (ticketText) ticketText->text = std::to_string(ticketCount);
  if (collectedText)
    collectedText->text = "Collected:" + std::to_string(coinScore) + " Coins /" + std::to_string(gemScore) + " Gems";
  if (MissionReporter::Instance) {
    StartCoroutine(MissionReporter::Instance->ReportAction("minigame", "Coin", coinScore));
    if (MissionReporter::Instance) StartCoroutine(MissionReporter::Instance->ReportAction("minigame", "Gem", gemScore));
  }
  playerLid = Prefs().GetString("lid", "");
  // With no tickets there is nothing to double, and OnRewardEarned would send nothing for a count
  // of 0.
  if (rewardAdButton) rewardAdButton->SetActive(ticketCount > 0);
  if (finalScore <= 0) return;
  if (!CanSubmit() || playerLid.empty()) return;
  LogInfo("score submit operation");
  // Marked before the request starts, so a failed submission uses up the cooldown too.
  MarkSubmitted();
  StartCoroutine(SubmitScoreForTickets(playerLid, finalScore));
}

// The lid is passed by value because the coroutine still needs it after the caller has returned.
Task GameOverScript::SubmitScoreForTickets(std::string lid, int32_t score) {
  const std::string sessionId = newGuid();
  const int64_t timestamp = UnixNow();
  const std::string nonce = newGuid();
  // Session id, timestamp and nonce are created once and used in both the message and the body;
  // generating any of them again for the body would make it disagree with the HMAC.
  const std::string hmac = ComputeHMACSHA256Hex(ScoreMessage(lid, score, sessionId, timestamp, nonce), Settings().app_key);
  HttpResponse reply =
      co_await SendRequest(JsonPost("minigame_score_submit.php", ScoreBody(lid, score, sessionId, timestamp, nonce, hmac)));
  if (reply.success) {
    LogInfo("Score submitted: " + reply.body);
    // Counted for the won-tickets popup only once the server has taken the run.
    AddFlappyReward(score / 100);
    // Comes after the reward is counted and only on success, so that a profile object in the
    // scene, if there is one, reloads its user data.
    RefreshProfile(engine());
  } else {
    LogError("Score submit error: " + reply.error);
    LogInfo("Response: " + reply.body);
    // A run below 100 points won no tickets, so nothing was lost.
    if (statusText && score / 100 > 0) statusText->text = NotCreditedText("Tickets", reply);
  }
}

void GameOverScript::Start() {
  // The ad callbacks hold a Ref and test it, because they may arrive after this component has been
  // destroyed.
  Ref<GameOverScript> self = this;
  Ads().Initialize([self] {
    if (!self) return;
    LogInfo("[AdMob] MobileAds initialized.");
    self->LoadRewardedAd();
  });
}

void GameOverScript::LoadRewardedAd() {
  try {
    // Releases the ad held so far, with its listeners, so at most one is kept. Until the new one
    // arrives rewardedAd is null and a click counts as "not ready".
    CleanupRewardedAd();
    Ref<GameOverScript> self = this;
    Ads().LoadRewarded(rewardedAdUnitId, AdRequest{}, [self](std::shared_ptr<RewardedAd> ad, const AdError* error) {
      if (self) self->OnRewardedAdLoaded(std::move(ad), error);
    });
  } catch (const std::exception& e) {
    LogError(std::string("[AdMob] LoadRewardedAd exception: ") + e.what());
  }
}

void GameOverScript::OnRewardedAdLoaded(std::shared_ptr<RewardedAd> ad, const AdError* error) {
  // A failed load leaves rewardedAd null and is not retried here; the next click on the ad button
  // starts another load.
  if (!ad || error) {
    LogError("[AdMob] Rewarded ad load failed: " + (error ? error->message : std::string()));
    return;
  }
  rewardedAd = std::move(ad);
  LogInfo("[AdMob] Rewarded ad loaded.");
  try {
    Ref<GameOverScript> self = this;
    // The returned listener ids are kept because CleanupRewardedAd needs them to detach from this
    // ad.
    openedListener_ = rewardedAd->OnAdFullScreenContentOpened.AddListener([self] {
      if (self) self->OnAdOpened();
    });
    closedListener_ = rewardedAd->OnAdFullScreenContentClosed.AddListener([self] {
      if (self) self->OnAdClosed();
    });
    failedListener_ = rewardedAd->OnAdFullScreenContentFailed.AddListener([self](const AdError& e) {
      if (self) self->OnAdFailedToShow(&e);
    });
  } catch (const std::exception& e) {
    LogWarning(std::string("[AdMob] Could not attach full screen event handlers: ") + e.what());
  }
}

void GameOverScript::OnAdOpened() { LogInfo("[AdMob] Rewarded ad opened."); }

void GameOverScript::OnAdClosed() {
  LogInfo("[AdMob] Rewarded ad closed. Loading next ad...");
  // A rewarded ad can be shown only once, so the next one is fetched as soon as this one closes.
  LoadRewardedAd();
}

void GameOverScript::OnAdFailedToShow(const AdError* error) {
  const std::string message = error && !error->message.empty() ? error->message : "unknown";
  LogError("[AdMob] Rewarded ad failed to show: " + message);
  LoadRewardedAd();
}

void GameOverScript::OnRewardAdButtonClicked() {
  if (rewardedAd && rewardedAd->CanShowAd()) {
    // One bonus per component: the flag is set before Show, so a second tap cannot start another
    // ad for the same tickets.
    if (rewardGiven) return;
    rewardGiven = true;
    if (rewardAdButton) rewardAdButton->SetActive(false);
    Ref<GameOverScript> self = this;
    rewardedAd->Show([self](const AdReward&) {
      if (self) self->OnRewardEarned();
    });
    return;
  }
  // This tap only starts a load; the ad is not shown on arrival, so the player has to tap again.
  LogWarning("[AdMob] Rewarded ad not ready, loading...");
  LoadRewardedAd();
}

void GameOverScript::OnRewardEarned() {
  const std::string email = Prefs().GetString("email", "");
  const std::string lid = Prefs().GetString("lid", "");
  const int32_t n = ticketCount;
  // Nothing sent, nothing shown: the doubled count appears only once the server has taken it.
  if (email.empty() || lid.empty() || n <= 0) return;
  const std::string nonce = newGuid();
  const int64_t timestamp = UnixNow();
  const std::string hmac = ComputeHMACSHA256Hex(AdBonusMessage(lid, n, timestamp, nonce), Settings().app_key);
  // Sends the plain ticket count, not the doubled one, as the bonus equals what the run won.
  StartCoroutine(SendAdTicketToAPI(email, lid, n, timestamp, nonce, hmac));
}

Task GameOverScript::SendAdTicketToAPI(std::string email, std::string lid, int32_t ticket, int64_t timestamp,
                                       std::string nonce, std::string hmac) {
  HttpResponse reply =
      co_await SendRequest(JsonPost("minigame_ad_reward.php", AdBonusBody(email, lid, ticket, timestamp, nonce, hmac)));
  if (reply.success) {
    LogInfo("Ad reward submitted: " + reply.body);
    // The label shows run and bonus together, but only the bonus is added below. With 350 points
    // the run adds 3 once its submission succeeds, the bonus adds 3 more, and the label reads
    // "Tickets: 6". Widening to 64 bits keeps the doubling from overflowing.
    if (ticketText) ticketText->text = "Tickets: " + std::to_string(2 * static_cast<int64_t>(ticket));
    AddFlappyReward(ticket);
    RefreshProfile(engine());
  } else {
    LogError("Ad reward API error: " + reply.error);
    LogInfo("Response: " + reply.body);
    if (statusText) statusText->text = NotCreditedText("Bonus tickets", reply);
  }
}

void GameOverScript::CleanupRewardedAd() {
  // Makes repeated calls harmless: OnDisable and OnDestroy both come here, and the second finds
  // the pointer already null.
  if (!rewardedAd) return;
  // An exception while detaching is swallowed so that the pointer below is still cleared.
  try {
    rewardedAd->OnAdFullScreenContentOpened.RemoveListener(openedListener_);
    rewardedAd->OnAdFullScreenContentClosed.RemoveListener(closedListener_);
    rewardedAd->OnAdFullScreenContentFailed.RemoveListener(failedListener_);
  } catch (...) {
  }
  rewardedAd = nullptr;
}

void GameOverScript::OnDisable() { CleanupRewardedAd(); }
void GameOverScript::OnDestroy() { CleanupRewardedAd(); }

}  // namespace kestrova
