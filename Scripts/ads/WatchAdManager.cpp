/*
 * Runs the rewarded-ad cycle from token check to popup. Start restores the stored cooldown and
 * launches the status loop, which repaints the button about once a second, repeats the token check
 * until it succeeds and loads ads ahead of time. A click shows the loaded ad; the earned reward
 * starts the cooldown and sends the signed request. The server's grant and the ad's close can
 * arrive in either order, so both paths end in ShowPendingRewardIfReady, which opens the popup
 * when both are in. SDK events reach this state through RunOnMainThread, one frame later.
 */
#include "Scripts/ads/WatchAdManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Scripts/feedback/SoundManager.h"
#include "Scripts/session/BackendRequests.h"
#include "Scripts/session/MissionReporter.h"
#include "Scripts/session/userDataScript.h"
#include "platform/crypto.h"
#include "platform/culture.h"
#include "platform/datetime.h"
#include "platform/log.h"
#include "platform/services.h"

namespace kestrova {

namespace {

std::vector<std::pair<std::string, std::string>> ApiKeyHeader(const std::string& apiKey) {
  return {{std::string(kApiKeyHeader), apiKey}};
}

int64_t NowUtc() { return Engine::Current().clock().UtcMicros(); }

}  // namespace

WatchAdManager::WatchAdManager()
    : rewardedAdUnitId(Settings().rewarded_ad_unit), verifyTokenUrl(BackendUrl("check_token.php")) {}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void WatchAdManager::Awake() {
  if (Instance && Instance.get() != this) {
    removed_ = true;
    // The references must be handed over before this copy's object is destroyed; the living
    // manager keeps its own cooldown, token state and loaded ad.
    Instance->UpdateUIReferences(watchAdButton, statusText, userDataScript, infoPopupPanel, rewardPopupPanel,
                                 rewardText, noticeText);
    engine().Destroy(&gameObject());
    return;
  }
  Instance = this;
  engine().DontDestroyOnLoad(&gameObject());
}

void WatchAdManager::Start() {
  if (removed_) return;
  BindButton();
  // Remembered before any failure text can overwrite the label, because ShowNotice restores the
  // hint from here.
  noticeHint_ = noticeText ? noticeText->text : "";
  if (rewardPopupPanel) rewardPopupPanel->SetActive(false);
  if (infoPopupPanel) infoPopupPanel->SetActive(false);

  // The cooldown survives a restart through this stored instant. A missing or unreadable value
  // becomes the present moment, which means no cooldown.
  nextAdTime = ParseRoundTrip(Prefs().GetString(NextAdTimeKey, "")).value_or(NowUtc());

  StartCoroutine(VerifyUserToken());
  Ref<WatchAdManager> self = this;
  Ads().Initialize([self] {
    if (self) self->LoadRewardedAd();
  });
  StartCoroutine(UpdateAdStatusCoroutine());
}

void WatchAdManager::BindButton() {
  if (!watchAdButton) return;
  Ref<WatchAdManager> self = this;
  buttonListener_ = watchAdButton->onClick.AddListener([self] {
    if (self) self->OnWatchAdButtonClicked();
  });
}

void WatchAdManager::UpdateUIReferences(Ref<Button> btn, Ref<Text> txt, Ref<kestrova::userDataScript> uds,
                                        Ref<GameObject> infoP, Ref<GameObject> rewardP, Ref<Text> rText,
                                        Ref<Text> notice) {
  watchAdButton = btn;
  noticeText = notice;
  noticeHint_ = noticeText ? noticeText->text : "";
  statusText = txt;
  userDataScript = uds;
  infoPopupPanel = infoP;
  rewardPopupPanel = rewardP;
  rewardText = rText;
  if (watchAdButton) {
    // Clears earlier listeners first, so a button handed over again does not answer one click
    // twice.
    watchAdButton->onClick.RemoveAllListeners();
    BindButton();
  }
  if (rewardPopupPanel) rewardPopupPanel->SetActive(false);
  if (infoPopupPanel) infoPopupPanel->SetActive(false);
  UpdateUI("Checking...", false);
  // A reward granted while no screen showed the card has its popup here.
  ShowPendingRewardIfReady();
}

void WatchAdManager::ShowNotice(const std::string& failure) {
  if (noticeText) noticeText->text = failure.empty() ? noticeHint_ : "No reward was credited: " + failure;
}

void WatchAdManager::UpdateUI(const std::string& message, bool interactable) {
  if (statusText) statusText->text = message;
  if (watchAdButton) watchAdButton->interactable = interactable;
}

// ---------------------------------------------------------------------------------------------
// The status loop

Task WatchAdManager::UpdateAdStatusCoroutine() {
  for (;;) {
    if (refreshOwed_ && (!userDataScript || userDataScript->isActiveAndEnabled())) {
      // Owed to a hidden profile, it goes out once that is shown; a profile gone with its scene
      // needs none, since the next screen's profile fetches for itself.
      refreshOwed_ = false;
      if (userDataScript) userDataScript->RefreshUserData();
    }
    // Turns negative once the cooldown is over; the tests below rely on that instead of clamping
    // it.
    const double timeLeft = static_cast<double>(nextAdTime - NowUtc()) / 1e6;
    if (!isTokenValid) {
      UpdateUI("Ad Not Ready", false);
      // Each pass waits its 5 s before the check, however quickly the check before it answered.
      co_await WaitForSeconds{5};
      co_await VerifyUserToken();
      continue;
    }
    // Spacing runs on engine seconds, while the cooldown runs on the UTC clock. It counts from the
    // start of the last load, so a failed load is not repeated by this loop for 20 s.
    const bool spaced = engine().time() - lastLoadRequestTime > loadRetryDelay;
    // Loading starts up to 15 s before the cooldown ends, halfway through the default 30 s, so an
    // ad can be ready when the button opens. The adOnScreen_ test matters because a load begins by
    // destroying the ad held in rewardedAd.
    if (timeLeft <= 15 && !AdReady() && !isAdLoading && spaced && !adOnScreen_) LoadRewardedAd();
    if (timeLeft <= 0) {
      if (AdReady()) {
        // Reached only with a confirmed token, an elapsed cooldown and a showable ad; the loop's
        // other states disable the button.
        UpdateUI("Watch Ad", true);
      } else {
        UpdateUI(isAdLoading ? "Loading..." : "Preparing...", false);
        if (!isAdLoading && engine().time() - lastLoadRequestTime > loadRetryDelay && !adOnScreen_) LoadRewardedAd();
      }
    } else {
      UpdateUI(FormatCooldown(timeLeft), false);
    }
    co_await WaitForSeconds{1};
  }
}

// 29.7 s gives "00:29" and 3725 s gives "62:05", since minutes do not roll over into hours. During
// the last second the label reads "00:00" while the button is still disabled.
std::string WatchAdManager::FormatCooldown(double secondsLeft) {
  // Truncation toward zero, as a time span's whole minutes and seconds part are.
  const double whole = std::trunc(secondsLeft);
  const long long totalSeconds = static_cast<long long>(whole);
  const long long minutes = totalSeconds / 60;
  const long long seconds = totalSeconds % 60;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld", minutes, seconds < 0 ? -seconds : seconds);
  return buf;
}

// ---------------------------------------------------------------------------------------------
// Clicks and the show

void WatchAdManager::OnWatchAdButtonClicked() {
  if (!isTokenValid) return;
  // The key's presence decides, not its value. On the first click the ad waits for OnInfoPopupOK,
  // which stores the key and then continues to the same show routine.
  if (Prefs().HasKey(InfoPopupShownKey)) {
    StartCoroutine(EnsureChallengeAndShow());
    return;
  }
  if (infoPopupPanel) infoPopupPanel->SetActive(true);
}

void WatchAdManager::OnInfoPopupOK() {
  Prefs().SetInt(InfoPopupShownKey, 1);
  Prefs().Save();
  if (infoPopupPanel) infoPopupPanel->SetActive(false);
  StartCoroutine(EnsureChallengeAndShow());
}

// Shows the ad if one is ready and otherwise requests one, leaving the player to click again. The
// challenge is not touched here; SendAdRewardRequest fetches one when none is stored.
Task WatchAdManager::EnsureChallengeAndShow() {
  if (AdReady()) {
    UpdateUI("Playing...", false);
    ShowNotice("");
    // A close left over from an earlier ad that earned nothing would otherwise let this ad's
    // reward popup open before this ad has closed.
    adClosed = false;
    // Set before Show so the status loop cannot start a load that destroys the playing ad;
    // HandleAdClosed or HandleAdFailed clears it.
    adOnScreen_ = true;
    Ref<WatchAdManager> self = this;
    rewardedAd->Show([self](const AdReward&) {
      if (self) self->RunOnMainThread([self] {
        if (self) self->OnUserEarnedReward();
      });
    });
  } else {
    UpdateUI("Loading...", false);
    LoadRewardedAd();
  }
  co_await NextFrame{};
}

void WatchAdManager::OnUserEarnedReward() {
  // The cooldown counts from the earned reward, not from the server's grant, so a refused or
  // failed request still costs the wait. 30 s becomes 30,000,000 microseconds, saved to disk
  // before the request starts.
  nextAdTime = NowUtc() + static_cast<int64_t>(static_cast<double>(cooldownDuration) * 1e6);
  Prefs().SetString(NextAdTimeKey, FormatRoundTrip(nextAdTime));
  Prefs().Save();
  StartCoroutine(SendAdRewardRequest());
}

void WatchAdManager::ShowPendingRewardIfReady() {
  // Called after the close, after the grant and after a new screen hands over its references;
  // whichever comes last finds all conditions met.
  if (!adClosed || !hasPendingReward || pendingRewardMessage.empty()) return;
  // With the card's screen closed the reward waits for the next screen that hands over a popup.
  if (!rewardPopupPanel) return;
  if (rewardText) rewardText->text = pendingRewardMessage;
  rewardPopupPanel->SetActive(true);
  if (SoundManager::Instance) SoundManager::Instance->PlayPopupSound("warning");
  // Consuming the reward and the close together makes the popup open once per grant, and the next
  // reward needs a close of its own.
  hasPendingReward = false;
  pendingRewardMessage.clear();
  adClosed = false;
}

// ---------------------------------------------------------------------------------------------
// Loading

void WatchAdManager::LoadRewardedAd() {
  if (isAdLoading || AdReady()) return;
  StartCoroutine(LoadRewardedAdCoroutine());
}

Task WatchAdManager::LoadRewardedAdCoroutine() {
  // Raised before the first wait, so that further LoadRewardedAd calls return early while this one
  // is pending.
  isAdLoading = true;
  lastLoadRequestTime = static_cast<float>(engine().time());
  if (rewardedAd) {
    rewardedAd->Destroy();
    rewardedAd.reset();
  }
  LogInfo("[AdMob] Loading rewarded ad...");
  // Shared with the SDK callback, which may answer after this coroutine has given up and its
  // locals are gone.
  auto received = std::make_shared<bool>(false);
  Ref<WatchAdManager> self = this;
  Ads().LoadRewarded(rewardedAdUnitId, AdRequest{}, [self, received](std::shared_ptr<RewardedAd> ad, const AdError* error) {
    *received = true;
    if (!self) return;
    // A failure has still set the received flag, so the wait below ends; the next attempt is left
    // to the status loop's spacing.
    if (error || !ad) {
      LogError("[AdMob] Rewarded Load failed: " + (error ? error->message : std::string()));
      return;
    }
    // This also accepts an ad that arrives after the ten-second wait has run out.
    self->rewardedAd = ad;
    self->RegisterEventHandlers(ad);
    LogInfo("[AdMob] Rewarded ad loaded.");
  });
  double timeout = 10;
  // Counts down by frame time. Without the limit, a load that is not answered would leave
  // isAdLoading set and block later loads.
  while (!*received && timeout > 0) {
    timeout -= engine().deltaTime();
    co_await NextFrame{};
  }
  isAdLoading = false;
}

void WatchAdManager::RegisterEventHandlers(const std::shared_ptr<RewardedAd>& ad) {
  // The handlers capture the manager but not the ad, so the ad's own listeners do not keep it
  // alive.
  Ref<WatchAdManager> self = this;
  ad->OnAdFullScreenContentClosed.AddListener([self] {
    if (self) self->RunOnMainThread([self] {
      if (self) self->HandleAdClosed();
    });
  });
  ad->OnAdFullScreenContentFailed.AddListener([self](const AdError& error) {
    if (self) self->RunOnMainThread([self, error] {
      if (self) self->HandleAdFailed(error);
    });
  });
}

void WatchAdManager::HandleAdClosed() {
  LogInfo("[AdMob] Ad closed");
  adOnScreen_ = false;
  // Must precede the call below, which tests it. With no grant yet, the flag stays set and the
  // popup opens when SendAdRewardRequest receives one.
  adClosed = true;
  ShowPendingRewardIfReady();
}

void WatchAdManager::HandleAdFailed(const AdError&) {
  // The status loop repaints the button and loads another ad when the spacing allows.
  adOnScreen_ = false;
}

void WatchAdManager::RunOnMainThread(std::function<void()> action) {
  if (!action) return;
  StartCoroutine(RunNextFrame(std::move(action)));
}

Task WatchAdManager::RunNextFrame(std::function<void()> action) {
  co_await NextFrame{};
  if (action) action();
}

// ---------------------------------------------------------------------------------------------
// The server protocol

Task WatchAdManager::VerifyUserToken() {
  const std::string apiKey = Prefs().GetString("api_key", "");
  const std::string lid = Prefs().GetString("lid", "");
  const std::string email = Prefs().GetString("email", "");
  // With any of the three credentials missing, no request is sent; the status loop tries again
  // after its five-second wait.
  if (apiKey.empty() || lid.empty() || email.empty()) {
    UpdateUI("Ad Not Ready", false);
    co_return;
  }
  Form form;
  form.Add("lid", lid).Add("email", email);
  HttpResponse reply = co_await SendRequest(PostForm(verifyTokenUrl, form, ApiKeyHeader(apiKey)));
  // A failed connection says nothing about the token, so unlike a refusal below it does not fetch
  // a challenge.
  if (!reply.success) {
    isTokenValid = false;
    UpdateUI("Connection Error", false);
    co_return;
  }
  auto check = ReadRecord<TokenCheckResponse>(reply.body);
  if (check && check->status == "valid") {
    isTokenValid = true;
    co_return;
  }
  isTokenValid = false;
  // Any readable or unreadable reply other than "valid" leads here: a newly stored challenge gives
  // a later check the chance to succeed.
  StartCoroutine(GetAdChallenge(Device().DeviceUniqueIdentifier()));
}

// Each failure returns quietly and leaves the previously stored challenge in place; a new token
// and its expiry are written together.
Task WatchAdManager::GetAdChallenge(std::string deviceId) {
  const std::string apiKey = Prefs().GetString("api_key", "");
  if (apiKey.empty()) co_return;
  Form form;
  form.Add("device_id", deviceId);
  HttpResponse reply =
      co_await SendRequest(PostForm(BackendUrl("get_ad_challenge.php"), form, ApiKeyHeader(apiKey)));
  if (!reply.success) co_return;
  auto challenge = ReadRecord<GetChallengeResponse>(reply.body);
  if (!challenge || challenge->status != "success") co_return;
  Prefs().SetString("ad_challenge_token", challenge->token);
  Prefs().SetString("ad_challenge_expiry", std::to_string(challenge->expires_at));
  Prefs().Save();
}

Task WatchAdManager::SendAdRewardRequest() {
  // Every way out after this point has to hide the panel again: the missing-credentials exit does
  // so itself, the others after the reply.
  if (loadingRewardPanel) loadingRewardPanel->SetActive(true);
  const std::string apiKey = Prefs().GetString("api_key", "");
  const std::string lid = Prefs().GetString("lid", "");
  const std::string email = Prefs().GetString("email", "");
  const std::string deviceId = Device().DeviceUniqueIdentifier();
  if (apiKey.empty() || lid.empty() || email.empty()) {
    if (loadingRewardPanel) loadingRewardPanel->SetActive(false);
    co_return;
  }
  // The token check says "valid" while any phone of the user holds an unused challenge, so a fresh
  // install or a second phone may hold none of its own: it fetches one before it asks for the reward.
  if (Prefs().GetString("ad_challenge_token", "").empty()) co_await GetAdChallenge(deviceId);
  // Whole seconds, rounded down. The same number goes into the signed message and the form, so it
  // is taken once.
  const int64_t timestamp = NowUtc() / 1000000;
  // 128 random bits from the system's generator; the client keeps no record of them.
  const std::string nonce = RandomHex(16);
  // The field order and the separators are part of the signature, so changing either changes the
  // result. The lid and email are signed here but not repeated in the form.
  const std::string message = lid + "|" + email + "|" + std::to_string(timestamp) + "|" + nonce;
  const std::string signature = ComputeHMACSHA256Hex(message, apiKey);

  Form form;
  form.Add("device_id", deviceId)
      .Add("timestamp", std::to_string(timestamp))
      .Add("nonce", nonce)
      .Add("signature", signature)
      .Add("challenge_token", Prefs().GetString("ad_challenge_token", ""));
  HttpResponse reply = co_await SendRequest(PostForm(BackendUrl("reward_ad.php"), form, ApiKeyHeader(apiKey)));
  if (loadingRewardPanel) loadingRewardPanel->SetActive(false);
  // An unsent request and an unreadable body both end as an empty value; the notice below tells
  // them apart by reply.success.
  auto reward = reply.success ? ReadRecord<AdRewardResponse>(reply.body) : std::nullopt;
  if (!reward || reward->status != "success") {
    // The ad was watched to its end: the player is told that it earned nothing, and why.
    ShowNotice(!reply.success          ? reply.error
               : !reward               ? "the server's reply could not be read"
               : reward->message.empty() ? "the server refused it"
                                         : reward->message);
    // The challenge sent may be spent, expired or another install's: the next ad carries a new one.
    StartCoroutine(GetAdChallenge(deviceId));
    co_return;
  }

  // The text is set before the popup check, because ShowPendingRewardIfReady treats an empty
  // message as no reward.
  pendingRewardMessage = RewardText(reward->ticket, reward->usdt);
  hasPendingReward = true;
  if (userDataScript) {
    // A hidden profile would drop the fetch; the status loop asks again once it is shown.
    if (userDataScript->isActiveAndEnabled()) userDataScript->RefreshUserData();
    else refreshOwed_ = true;
  }
  ShowPendingRewardIfReady();
  if (MissionReporter::Instance) StartCoroutine(MissionReporter::Instance->ReportAction("watch_ad", "", 1));
  StartCoroutine(RefetchTokenDelayed(deviceId));
}

Task WatchAdManager::RefetchTokenDelayed(std::string deviceId) {
  // With the default 30 s this waits 20 s, so the next challenge is requested about 10 s before
  // the cooldown ends. A cooldown under 10 s gives no wait instead of a negative one.
  const double wait = std::max(0.0, static_cast<double>(cooldownDuration) - 10);
  co_await WaitForSeconds{wait};
  StartCoroutine(GetAdChallenge(std::move(deviceId)));
}

std::string WatchAdManager::RewardText(int32_t ticket, float usdt) {
  std::string text = std::to_string(ticket) + " tickets";
  // The invariant culture keeps a decimal point on every device: 3 tickets and 0.5 give "3
  // tickets" and, on a second line, "0.5000 USDT". At zero the second line is left out.
  if (usdt > 0) text += "\n" + FormatFixed(usdt, 4, Culture::Invariant()) + " USDT";
  return text;
}

// ---------------------------------------------------------------------------------------------
// The stored cooldown end

std::string WatchAdManager::FormatRoundTrip(int64_t utcMicros) {
  int64_t seconds = utcMicros / 1000000, micros = utcMicros % 1000000;
  // Division truncates toward zero, so instants before 1970 need a borrow: -1 microsecond becomes
  // second -1 plus 999,999 microseconds.
  if (micros < 0) {
    micros += 1000000;
    --seconds;
  }
  char fraction[16];
  // Seven digits count tenths of a microsecond, hence the factor of ten: 250,000 microseconds
  // prints as ".2500000".
  std::snprintf(fraction, sizeof fraction, ".%07lld", static_cast<long long>(micros * 10));
  return FormatUtc(seconds * 1000000, "yyyy-MM-ddTHH:mm:ss") + fraction + "Z";
}

std::optional<int64_t> WatchAdManager::ParseRoundTrip(const std::string& text) {
  // yyyy-MM-ddTHH:mm:ss.fffffffZ: the fraction has more digits than the lenient reader takes.
  if (text.size() == 28 && text[19] == '.' && text[27] == 'Z') {
    int64_t ticks = 0;
    for (size_t i = 20; i < 27; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      ticks = ticks * 10 + (text[i] - '0');
    }
    auto whole = ParseDateTimeUtc(text.substr(0, 19) + "Z");
    if (!whole) return std::nullopt;
    // Back to microseconds, dropping the seventh digit: 1234567 becomes 123456. Values written by
    // FormatRoundTrip end in 0 there and lose nothing.
    return *whole + ticks / 10;
  }
  if (text.empty()) return std::nullopt;
  return ParseDateTimeUtc(text);
}

}  // namespace kestrova
