/*
 * Keeps one preloaded ad in a slot and decides per request whether to spend it. ShowAd moves the
 * ad out of the slot into a shared ShowCall, whose two listeners pass the outcome, a frame later,
 * to OnShownAdClosed or OnShownAdFailed. Both of those run the caller's callback and then refill
 * the slot through LoadInterstitial. The interval between ads is measured from lastAdShowTime,
 * which a close sets and a failed show leaves alone.
 */
#include "Scripts/ads/InterstitialAdManager.h"

#include "platform/culture.h"
#include "platform/log.h"
#include "platform/services.h"

namespace kestrova {

InterstitialAdManager::InterstitialAdManager() : adUnitId(Settings().interstitial_ad_unit) {}

void InterstitialAdManager::Awake() {
  if (Instance && Instance.get() != this) {
    // Start tests this flag, so a copy that gives way to the live gate requests no ad of its own.
    removed_ = true;
    engine().Destroy(&gameObject());
    return;
  }
  Instance = this;
  engine().DontDestroyOnLoad(&gameObject());
}

void InterstitialAdManager::Start() {
  if (removed_) return;
  lastAdShowTime.reset();
  LoadInterstitial();
}

void InterstitialAdManager::ShowAd(std::function<void()> onAdClosedCallback) {
  const int64_t now = engine().clock().UtcMicros();
  if (lastAdShowTime) {
    // Microseconds to seconds: a close 45.5 s ago leaves 14.5 s of the default 60, so the callback
    // runs at once without an ad. At exactly 60 s the gate is open again.
    const double elapsed = static_cast<double>(now - *lastAdShowTime) / 1e6;
    if (elapsed < minAdInterval) {
      LogInfo("[AdMob] Reklam 'Cooldown' sürecinde. " + FormatFixed(minAdInterval - elapsed, 1, DeviceCulture()) +
              " saniye kaldı. Reklam pas geçiliyor.");
      if (onAdClosedCallback) onAdClosedCallback();
      return;
    }
  }

  if (interstitialAd && interstitialAd->CanShowAd()) {
    LogInfo("[AdMob] Interstitial gösteriliyor...");
    auto call = std::make_shared<ShowCall>();
    call->callback = std::move(onAdClosedCallback);
    // The shown ad leaves the slot: a second call before it opens finds no ready ad and runs its
    // own callback at once, and a load finished during the show is not the ad the close destroys.
    call->ad = std::move(interstitialAd);
    interstitialAd.reset();
    // The handlers hold the call until one of them has run and detached both.
    Ref<InterstitialAdManager> self = this;
    call->closedListener = call->ad->OnAdFullScreenContentClosed.AddListener([self, call] {
      // Whichever event comes first claims the call; without this flag, a close and a failure for
      // the same ad would run the callback twice.
      if (call->handled) return;
      call->handled = true;
      Detach(*call);
      if (self) self->RunOnMainThread([self, call] {
        if (self) self->OnShownAdClosed(call);
      });
    });
    call->failedListener = call->ad->OnAdFullScreenContentFailed.AddListener([self, call](const AdError& error) {
      if (call->handled) return;
      call->handled = true;
      Detach(*call);
      std::string text = error.ToString();
      if (self) self->RunOnMainThread([self, call, text] {
        if (self) self->OnShownAdFailed(call, text);
      });
    });
    call->ad->Show();
    return;
  }

  LogWarning("[AdMob] Interstitial hazır değil, pas geçiliyor.");
  if (onAdClosedCallback) onAdClosedCallback();
  LoadInterstitial();
}

// The ad's events hold the listeners, the listeners hold the call and the call holds the ad;
// removing both listeners breaks that ring so the ad can be released.
void InterstitialAdManager::Detach(ShowCall& call) {
  if (!call.ad) return;
  call.ad->OnAdFullScreenContentClosed.RemoveListener(call.closedListener);
  call.ad->OnAdFullScreenContentFailed.RemoveListener(call.failedListener);
}

void InterstitialAdManager::OnShownAdClosed(const std::shared_ptr<ShowCall>& call) {
  LogInfo("[AdMob] Reklam kapatıldı.");
  // Set before the callback runs, so a callback that calls ShowAd again already meets the new
  // interval.
  lastAdShowTime = engine().clock().UtcMicros();
  if (call->callback) call->callback();
  if (call->ad) call->ad->Destroy();
  call->ad.reset();
  LoadInterstitial();
}

void InterstitialAdManager::OnShownAdFailed(const std::shared_ptr<ShowCall>& call, const std::string& error) {
  LogWarning("[AdMob] Gösterim hatası: " + error);
  if (call->callback) call->callback();
  // Dropped without a destroy request; lastAdShowTime stays, so the next ready ad shows at once.
  call->ad.reset();
  LoadInterstitial();
}

void InterstitialAdManager::LoadInterstitial() {
  if (isLoading) return;
  // A ready ad is kept; one that can no longer be shown is replaced when the new load succeeds.
  if (interstitialAd && interstitialAd->CanShowAd()) return;
  isLoading = true;
  LogInfo("[AdMob] Interstitial yükleniyor...");
  Ref<InterstitialAdManager> self = this;
  Ads().LoadInterstitial(adUnitId, AdRequest{}, [self](std::shared_ptr<InterstitialAd> ad, const AdError* error) {
    if (!self) return;
    // Cleared on success and failure alike, since the retry 30 s later would otherwise be turned
    // back by the guard at the top.
    self->isLoading = false;
    if (ad && !error) {
      self->interstitialAd = std::move(ad);
      LogInfo("[AdMob] Interstitial yüklendi ve hazır.");
      return;
    }
    LogWarning("[AdMob] Interstitial yüklenemedi: " + (error ? error->ToString() : std::string()));
    self->Invoke("LoadInterstitial", 30, [self] {
      if (self) self->LoadInterstitial();
    });
  });
}

void InterstitialAdManager::RunOnMainThread(std::function<void()> action) {
  if (!action) return;
  StartCoroutine(RunNextFrame(std::move(action)));
}

Task InterstitialAdManager::RunNextFrame(std::function<void()> action) {
  co_await NextFrame{};
  if (action) action();
}

}  // namespace kestrova
