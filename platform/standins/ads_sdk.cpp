/*
 * Simulates an ads service inside the engine: loads, shows, rewards and failures are played out
 * from settings, scripts and a seeded random generator. Initialize and the load calls record work
 * with a due time, and a driver component calls Poll each frame to deliver it. Show claims the
 * single ad slot at once, but the overlay and the callbacks follow from a poll. Results thus reach
 * the app from the poll, not from inside its own request. Ads and queued events hold weak
 * references, so an ad its owner has dropped or destroyed gets no more events.
 */
#include "platform/standins/ads_sdk.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include "platform/services.h"
#include "platform/standins/ad_overlay_layout.h"
#include "platform/standins/rewarded_ad_view.h"
#include "platform/ui.h"

namespace kestrova {

std::string AdError::ToString() const {
  return "Code: " + std::to_string(code) + ", Domain: " + domain + ", Message: " + message;
}

namespace {

constexpr const char* kDomain = "kestrova.ads.standin";

// Not owned. While null, Ads() uses its own fallback.
AdsSdk* g_sdk = nullptr;

// The whole value must be a number: "0.5" is read, while "0.5s", an empty value and NaN (the v !=
// v test) give the fallback.
double ReadNumber(const std::map<std::string, std::string>& extra, const char* key, double fallback) {
  auto it = extra.find(key);
  if (it == extra.end()) return fallback;
  const char* s = it->second.c_str();
  char* end = nullptr;
  double v = std::strtod(s, &end);
  if (end == s || *end != '\0' || v != v) return fallback;
  return v;
}

double Clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

}  // namespace

StandinAdsSettings StandinAdsSettings::FromExtra(const std::map<std::string, std::string>& extra) {
  StandinAdsSettings s;
  s.fillRate = Clamp01(ReadNumber(extra, "ads_fill_rate", s.fillRate));
  s.loadLatency = std::max(0.0, ReadNumber(extra, "ads_load_latency", s.loadLatency));
  s.initLatency = std::max(0.0, ReadNumber(extra, "ads_init_latency", s.initLatency));
  s.showSeconds = ReadNumber(extra, "ads_show_seconds", s.showSeconds);
  s.showFailRate = Clamp01(ReadNumber(extra, "ads_show_fail_rate", s.showFailRate));
  if (auto it = extra.find("ads_reward_type"); it != extra.end()) s.rewardType = it->second;
  s.rewardAmount = ReadNumber(extra, "ads_reward_amount", s.rewardAmount);
  s.rewardSeconds = ReadNumber(extra, "ads_reward_seconds", s.rewardSeconds);
  double seed = ReadNumber(extra, "ads_seed", 0);
  // The range is checked first because converting an out-of-range double to uint32_t is undefined.
  // 12.7 becomes 12, and anything outside becomes 0, which the constructor replaces with a random
  // seed.
  s.seed = seed > 0 && seed < 4294967296.0 ? static_cast<uint32_t>(seed) : 0;
  return s;
}

// ---------------------------------------------------------------------------------------------

class StandinAd;

// Holds the state behind StandinAdsSdk. It is shared so that ads, the driver and the Close button
// can keep weak pointers to it and find out when the SDK is gone.
struct StandinAdsSdk::Impl : std::enable_shared_from_this<Impl> {
  enum class InitState { NotStarted, Pending, Done };
  struct PendingLoad {
    bool rewarded = false;
    std::string adUnitId;
    bool filled = true;
    bool waitingForInit = true;
    // On the clock of Now(). For a load that waits for initialisation this is provisional, and
    // Poll sets it again.
    double due = 0;
    InterstitialLoadCallback onInterstitial;
    RewardedLoadCallback onRewarded;
  };

  StandinAdsSettings settings;
  const ClockSource* clock = nullptr;
  std::mt19937 rng;
  // Outcomes taken from the front before chance decides; the rewarded views have no random
  // counterpart.
  std::deque<bool> scriptedLoads, scriptedShows, scriptedViews;
  InitState init = InitState::NotStarted;
  double initDoneAt = 0;
  std::vector<std::function<void()>> initCallbacks;
  std::vector<PendingLoad> loads;
  std::vector<std::function<void()>> events;  // delivered on the next poll
  // The one ad that holds the screen, from an accepted Show until it is closed or released. This
  // strong reference keeps it alive even if the app lets go of it.
  std::shared_ptr<StandinAd> showing;
  double closeAt = -1;  // < 0: no self-close
  Ref<GameObject> overlay;
  bool overlayLandscape = false;  // the screen the overlay is laid out for
  Ref<GameObject> driver;
  // Tells a driver that was lost with its engine from one that was never made.
  bool hadDriver = false;
  Counters counters;

  double Now() const { return clock ? clock->Now() : Engine::Current().clock().Now(); }
  // A scripted answer leaves the generator untouched. Otherwise the draw lies in [0, 1), so a rate
  // of 0 never succeeds and a rate of 1 always does.
  bool Draw(std::deque<bool>& scripted, double rate) {
    if (!scripted.empty()) {
      bool v = scripted.front();
      scripted.pop_front();
      return v;
    }
    return std::uniform_real_distribution<double>(0, 1)(rng) < rate;
  }
  void EnsureDriver();
  void StartInit();
  // An empty callback is dropped here, so that a poll never calls one.
  void Post(std::function<void()> fn) {
    if (fn) events.push_back(std::move(fn));
  }
  void Queue(PendingLoad load);
  void Poll();
  void Show(const std::shared_ptr<StandinAd>& ad);
  void OpenOverlay(const char* subtitle);
  // The countdown of a rewarded ad on screen: earns the reward when it runs out, or closes the
  // ad early for a viewer scripted to give up.
  void RunRewardCountdown(double now);
  // Lays the overlay out again when the engine has turned the screen since it was laid out.
  void FollowOrientation();
  void RemoveOverlay();
  bool Close();
};

class StandinAd {
 public:
  // Moves forward only: Ready, Shown once a show is accepted, Gone after a release or a failed
  // presentation. An ad can therefore be presented once.
  enum class State { Ready, Shown, Gone };
  virtual ~StandinAd() = default;
  virtual FullScreenAd& base() = 0;
  virtual const char* subtitle() const = 0;
  virtual void GiveReward(const AdReward&) {}
  virtual bool rewarded() const { return false; }
  State state = State::Ready;
  std::weak_ptr<StandinAdsSdk::Impl> sdk;
  std::string unit;
  double shownAt = 0;
  // Set when the overlay comes up, a poll after Show was accepted; until then shownAt and rewardAt
  // are still 0.
  bool opened = false;
  // Rewarded ads: when the reward falls due, when a viewer who gives up closes it (< 0: never),
  // and whether the reward was earned.
  double rewardAt = 0;
  double giveUpAt = -1;
  bool earned = false;
  bool Ready() const {
    auto s = sdk.lock();
    if (!s) return false;
    // With readyUntilOpened, the ad goes on reporting ready between the accepted Show and the
    // moment it opens.
    return state == State::Ready || (s->settings.readyUntilOpened && state == State::Shown && !opened);
  }
  // Counts one destroy however often it is called. Releasing the ad on screen takes the overlay
  // down and frees the slot without a closed event.
  void Release() {
    if (state == State::Gone) return;
    auto s = sdk.lock();
    if (s) ++s->counters.destroys;
    if (s && s->showing.get() == this) {
      s->RemoveOverlay();
      s->showing.reset();
    }
    state = State::Gone;
  }
};

namespace {

// What an interstitial and a rewarded ad share: the ready test, destroy and the show request.
template <class Ad>
class StandinFullScreenAd : public Ad, public StandinAd, public std::enable_shared_from_this<StandinFullScreenAd<Ad>> {
 public:
  bool CanShowAd() const override { return Ready(); }
  void Destroy() override { Release(); }
  const std::string& adUnitId() const override { return unit; }
  FullScreenAd& base() override { return *this; }

 protected:
  void RequestShow() {
    // shared_from_this needs an ad owned by a shared_ptr, as Deliver creates it. When the SDK is
    // gone, the request has no effect.
    if (auto s = sdk.lock()) s->Show(this->shared_from_this());
  }
};

class StandinInterstitial final : public StandinFullScreenAd<InterstitialAd> {
 public:
  void Show() override { RequestShow(); }
  const char* subtitle() const override { return "Test interstitial"; }
};

class StandinRewarded final : public StandinFullScreenAd<RewardedAd> {
 public:
  void Show(std::function<void(const AdReward&)> onReward) override {
    reward_ = std::move(onReward);
    RequestShow();
  }
  const char* subtitle() const override { return "Test rewarded ad"; }
  bool rewarded() const override { return true; }
  void GiveReward(const AdReward& r) override {
    // Moved out and cleared before the call, so the same callback cannot run twice.
    auto fn = std::move(reward_);
    reward_ = nullptr;
    if (fn) fn(r);
  }

 private:
  std::function<void(const AdReward&)> reward_;
};

// Polls the SDK once a frame, on the main loop.
class StandinAdsDriver final : public Component {
 public:
  std::weak_ptr<StandinAdsSdk::Impl> sdk;
  void Update() override {
    if (auto s = sdk.lock()) s->Poll();
  }
};

AdError NoFill() { return {3, kDomain, "No fill."}; }

// Answers one load: a new ad of type `Ad`, or the no-fill error.
template <class Ad, class Callback>
void Deliver(const std::shared_ptr<StandinAdsSdk::Impl>& sdk, const std::string& unit, bool filled,
             const Callback& onResult) {
  // Without a callback nobody could receive the ad, so none is made.
  if (!onResult) return;
  if (!filled) {
    AdError err = NoFill();
    // The error lives just for this call; a callback that needs it later must copy it.
    onResult(nullptr, &err);
    return;
  }
  auto ad = std::make_shared<Ad>();
  ad->sdk = sdk;
  ad->unit = unit;
  onResult(ad, nullptr);
}

}  // namespace

// Makes sure an object in the current engine polls this SDK. Initialize, the loads and Show all
// pass through here, so any of them notices a replaced engine.
void StandinAdsSdk::Impl::EnsureDriver() {
  if (driver) return;
  if (hadDriver) {
    // The engine that drove us is gone (a test's engine, say): what was pending or on screen
    // there belongs to components that no longer exist, and its times to another clock.
    loads.clear();
    events.clear();
    showing.reset();
    closeAt = -1;
    overlay = nullptr;
    // A pending start goes back to NotStarted so that its end is timed on the new clock; a
    // finished one stays finished.
    if (init == InitState::Pending) init = InitState::NotStarted;
    initCallbacks.clear();
  }
  hadDriver = true;
  Engine& e = Engine::Current();
  GameObject* go = e.CreateObject("AdsSdk");
  go->AddComponent<StandinAdsDriver>()->sdk = weak_from_this();
  // Keeps the polling going when the app changes scenes.
  e.DontDestroyOnLoad(go);
  driver = go;
}

void StandinAdsSdk::Impl::Queue(PendingLoad load) {
  EnsureDriver();
  // A load before initialisation waits for it (and starts it when nobody has).
  StartInit();
  // The outcome is drawn when the load is asked for, so scripted answers match the order of
  // requests whatever the latencies are.
  load.filled = Draw(scriptedLoads, settings.fillRate);
  load.waitingForInit = init != InitState::Done;
  load.due = Now() + settings.loadLatency;
  loads.push_back(std::move(load));
}

void StandinAdsSdk::Impl::StartInit() {
  if (init != InitState::NotStarted) return;
  init = InitState::Pending;
  initDoneAt = Now() + settings.initLatency;
}

// The order matters: initialisation first, then due loads, then posted events, then the ad on
// screen. A Show called from a load's callback therefore opens within the same poll, while an
// event posted by another event waits for the next one.
void StandinAdsSdk::Impl::Poll() {
  double now = Now();
  // The small tolerance lets a time that rounding left just short of the mark count as reached.
  if (init == InitState::Pending && now >= initDoneAt - 1e-9) {
    init = InitState::Done;
    for (auto& l : loads)
      if (l.waitingForInit) {
        l.waitingForInit = false;
        // The load latency starts when initialisation ends. With an init latency of 0.5 and a load
        // latency of 1, a load asked for at 0 is due at 1.5, not at 1.
        l.due = now + settings.loadLatency;
      }
    // Taken out of the member first, because a callback may call Initialize again. As the state is
    // already Done, that call goes to the event queue.
    auto callbacks = std::move(initCallbacks);
    initCallbacks.clear();
    for (auto& cb : callbacks)
      if (cb) cb();
  }

  // Results that are due, in the order they were asked for.
  std::vector<PendingLoad> due;
  // Due loads are moved out before any callback runs, since a callback may queue another load and
  // change the vector under the iterator.
  for (auto it = loads.begin(); it != loads.end();) {
    if (!it->waitingForInit && now >= it->due - 1e-9) {
      due.push_back(std::move(*it));
      it = loads.erase(it);
    } else {
      ++it;
    }
  }
  auto self = shared_from_this();
  for (auto& l : due) {
    if (l.rewarded)
      Deliver<StandinRewarded>(self, l.adUnitId, l.filled, l.onRewarded);
    else
      Deliver<StandinInterstitial>(self, l.adUnitId, l.filled, l.onInterstitial);
  }

  // Swapped out for the same reason: these functions may post new events while the loop runs.
  auto ready = std::move(events);
  events.clear();
  for (auto& fn : ready) fn();

  FollowOrientation();
  // Runs before the timed close, so when both fall due in one poll the reward is posted ahead of
  // the closed event.
  RunRewardCountdown(now);
  if (showing && closeAt >= 0 && now >= closeAt - 1e-9) Close();
}

// Decides at once whether the ad gets the slot, but reports through events on a poll. The weak
// pointers there do not prolong an ad's life.
void StandinAdsSdk::Impl::Show(const std::shared_ptr<StandinAd>& ad) {
  EnsureDriver();
  // Refuses a second Show of the same ad as well as a Show while another ad holds the slot. The
  // refused ad keeps its state, so one that was Ready can be tried again later.
  if (ad->state != StandinAd::State::Ready || showing) {
    ++counters.showFailures;
    std::weak_ptr<StandinAd> weak = ad;
    Post([weak] {
      auto a = weak.lock();
      if (!a || a->state == StandinAd::State::Gone) return;
      AdError err{1, kDomain, a->state == StandinAd::State::Shown ? "The ad has already been shown." : "Another ad is showing."};
      a->base().OnAdFullScreenContentFailed.Invoke(err);
    });
    return;
  }
  // Set before the outcome is known, so that a repeated call in the same frame is refused.
  ad->state = StandinAd::State::Shown;
  // Draw answers whether the show succeeds, so the failure rate is turned round: 0.25 becomes a
  // 0.75 chance.
  bool ok = Draw(scriptedShows, 1 - settings.showFailRate);
  std::weak_ptr<StandinAd> weak = ad;
  if (!ok) {
    ++counters.showFailures;
    Post([weak] {
      auto a = weak.lock();
      if (!a || a->state == StandinAd::State::Gone) return;
      // A failed presentation uses the ad up; the app has to load another.
      a->state = StandinAd::State::Gone;
      AdError err{0, kDomain, "Internal error: the ad could not be presented."};
      a->base().OnAdFullScreenContentFailed.Invoke(err);
    });
    return;
  }
  ++counters.shows;
  // Claimed now and not when the overlay opens, so that two ads shown in one frame cannot both be
  // accepted.
  showing = ad;
  closeAt = -1;
  Post([this, weak] {
    auto a = weak.lock();
    // The ad may have been destroyed or closed between Show and this poll, and then no overlay
    // must appear.
    if (!a || a->state == StandinAd::State::Gone || showing != a) return;
    a->shownAt = Now();
    a->opened = true;
    closeAt = settings.showSeconds > 0 ? a->shownAt + settings.showSeconds : -1;
    OpenOverlay(a->subtitle());
    if (a->rewarded()) {
      // The reward's own time comes first, then the show time, then 5 seconds: with rewardSeconds
      // 0 and showSeconds 3 the countdown is 3.
      const double countdown = settings.rewardSeconds > 0 ? settings.rewardSeconds
                               : settings.showSeconds > 0 ? settings.showSeconds
                                                          : 5;
      a->rewardAt = a->shownAt + countdown;
      bool toTheEnd = true;  // unscripted viewers watch to the end (and draw nothing from rng)
      if (!scriptedViews.empty()) {
        toTheEnd = scriptedViews.front();
        scriptedViews.pop_front();
      }
      // A viewer who gives up leaves halfway: opened at 10 with a countdown of 5, the reward would
      // be due at 15 and the ad closes at 12.5.
      a->giveUpAt = toTheEnd ? -1 : a->shownAt + countdown / 2;
      // A timed close may not cut the countdown short. With showSeconds 3 and rewardSeconds 5 the
      // close moves from 3 to 5 seconds after opening.
      if (closeAt >= 0) closeAt = std::max(closeAt, a->rewardAt);
      if (overlay) AddRewardCountdown(Engine::Current(), overlay.get(), countdown);
    }
    // Last, so that listeners find the overlay and the times in place.
    a->base().OnAdFullScreenContentOpened.Invoke();
  });
}

// Builds the overlay with empty rectangles and leaves their placing to LayOutAdOverlay. The object
// names must match the paths looked up there, as a part it does not find is skipped.
void StandinAdsSdk::Impl::OpenOverlay(const char* subtitle) {
  RemoveOverlay();
  Engine& e = Engine::Current();
  GameObject* root = e.CreateObject("InterstitialAdOverlay");
  root->AddComponent<Image>()->color = Color::Rgb(8, 8, 12);

  auto label = [&](const char* name, const char* text, UiRect r, int size, Color c) {
    GameObject* go = e.CreateObject(name, root);
    go->rect = r;
    Text* t = go->AddComponent<Text>();
    t->text = text;
    t->fontSize = size;
    t->color = c;
    t->fontStyle = FontStyle::Bold;
    return t;
  };
  label("Title", "Ad", {}, 72, Color::Rgb(255, 184, 28));
  label("Subtitle", subtitle, {}, 26, Color::Rgb(240, 242, 250));

  GameObject* close = e.CreateObject("CloseButton", root);
  close->AddComponent<Image>()->color = Color::Rgb(70, 96, 230);
  Button* button = close->AddComponent<Button>();
  GameObject* closeText = e.CreateObject("Text", close);
  Text* t = closeText->AddComponent<Text>();
  t->text = "Close";
  t->fontSize = 24;
  t->color = Color::Rgb(240, 242, 250);
  // The button belongs to the engine and may outlive the SDK, so its listener holds a weak
  // pointer.
  std::weak_ptr<Impl> weak = weak_from_this();
  button->onClick.AddListener([weak] {
    if (auto s = weak.lock()) s->Close();
  });
  overlayLandscape = IsLandscape(e.orientation());
  LayOutAdOverlay(root, overlayLandscape);
  // A scene change while the ad is up must not take the overlay with it.
  e.DontDestroyOnLoad(root);
  overlay = root;
}

void StandinAdsSdk::Impl::FollowOrientation() {
  if (!overlay) return;
  // Asks the engine that owns the overlay, which need not be the current one.
  ScreenOrientation o = overlay->engine().orientation();
  if (o == ScreenOrientation::AutoRotation) return;  // the screen keeps the way it is turned
  bool landscape = IsLandscape(o);
  if (landscape == overlayLandscape) return;
  overlayLandscape = landscape;
  LayOutAdOverlay(overlay.get(), landscape);
}

void StandinAdsSdk::Impl::RunRewardCountdown(double now) {
  // The opened test matters: before opening, rewardAt is still 0 and the reward would count as due
  // at once. The earned flag keeps it to one reward per ad.
  if (!showing || !showing->rewarded() || !showing->opened || showing->earned) return;
  // Checked before giving up, so a long frame that jumps past both times earns the reward.
  if (now >= showing->rewardAt - 1e-9) {
    showing->earned = true;
    ++counters.rewardsEarned;
    ShowRewardCountdown(overlay.get(), 0, true);
    std::weak_ptr<StandinAd> weak = showing;
    // Type and amount are fixed now; a settings change before delivery does not alter them.
    AdReward reward{settings.rewardType, settings.rewardAmount};
    // This poll's events have already been taken, so the reward goes out on the next one. An ad
    // destroyed in between gives none.
    Post([weak, reward] {
      auto a = weak.lock();
      if (!a || a->state == StandinAd::State::Gone) return;
      a->GiveReward(reward);
    });
    return;
  }
  if (showing->giveUpAt >= 0 && now >= showing->giveUpAt - 1e-9) {
    Close();
    return;
  }
  ShowRewardCountdown(overlay.get(), showing->rewardAt - now, false);
}

void StandinAdsSdk::Impl::RemoveOverlay() {
  if (overlay) overlay->engine().Destroy(overlay.get());
  overlay = nullptr;
}

// Shared by the button, the timer, the viewer who gives up and CloseShownAd. Returns false when no
// ad holds the slot.
bool StandinAdsSdk::Impl::Close() {
  if (!showing) return false;
  // The slot is free before the closed event goes out, so a listener can show the next ad from
  // there. With the SDK's reference gone, the event reaches the ad only if the app still holds it.
  auto ad = std::move(showing);
  showing.reset();
  closeAt = -1;
  RemoveOverlay();
  ++counters.closes;
  // A rewarded ad's reward went out when its countdown ran out; a close before that earns nothing.
  std::weak_ptr<StandinAd> weak = ad;
  Post([weak] {
    auto a = weak.lock();
    if (!a || a->state == StandinAd::State::Gone) return;
    a->base().OnAdFullScreenContentClosed.Invoke();
  });
  return true;
}

// ---------------------------------------------------------------------------------------------

StandinAdsSdk::StandinAdsSdk(StandinAdsSettings settings, const ClockSource* clock) : impl_(std::make_shared<Impl>()) {
  impl_->settings = std::move(settings);
  impl_->clock = clock;
  // A nonzero seed makes the random outcomes repeatable; 0 takes a fresh one.
  impl_->rng.seed(impl_->settings.seed ? impl_->settings.seed : std::random_device{}());
}

// The driver and the overlay belong to an engine, so they are destroyed through it. The global
// pointer is cleared just when it names this SDK, leaving another one registered.
StandinAdsSdk::~StandinAdsSdk() {
  if (impl_->driver) impl_->driver->engine().Destroy(impl_->driver.get());
  impl_->RemoveOverlay();
  if (g_sdk == this) g_sdk = nullptr;
}

// Can be called repeatedly; the start itself happens once. The callback is not run from inside
// this call: after initialisation it waits for the next poll, before that for the poll that
// completes it.
void StandinAdsSdk::Initialize(std::function<void()> onComplete) {
  ++impl_->counters.initializeCalls;
  impl_->EnsureDriver();
  impl_->StartInit();
  if (impl_->init == Impl::InitState::Done)
    impl_->Post(std::move(onComplete));
  else
    impl_->initCallbacks.push_back(std::move(onComplete));
}

bool StandinAdsSdk::initialized() const { return impl_->init == Impl::InitState::Done; }

// The request's contents are not used. The result comes through Poll, after initialisation and the
// load latency.
void StandinAdsSdk::LoadInterstitial(const std::string& adUnitId, const AdRequest&, InterstitialLoadCallback onResult) {
  ++impl_->counters.interstitialLoads;
  Impl::PendingLoad l;
  l.adUnitId = adUnitId;
  l.onInterstitial = std::move(onResult);
  impl_->Queue(std::move(l));
}

void StandinAdsSdk::LoadRewarded(const std::string& adUnitId, const AdRequest&, RewardedLoadCallback onResult) {
  ++impl_->counters.rewardedLoads;
  Impl::PendingLoad l;
  l.rewarded = true;
  l.adUnitId = adUnitId;
  l.onRewarded = std::move(onResult);
  impl_->Queue(std::move(l));
}

// A live reference: changes apply to later draws and to times computed from then on, while due
// times already set stay.
StandinAdsSettings& StandinAdsSdk::settings() { return impl_->settings; }
// Replaces what is left of an earlier script; once it runs out, chance decides again.
void StandinAdsSdk::ScriptLoads(std::deque<bool> filled) { impl_->scriptedLoads = std::move(filled); }
void StandinAdsSdk::ScriptShows(std::deque<bool> shown) { impl_->scriptedShows = std::move(shown); }
void StandinAdsSdk::ScriptRewardedViews(std::deque<bool> watchedToTheEnd) {
  impl_->scriptedViews = std::move(watchedToTheEnd);
}
void StandinAdsSdk::Poll() { impl_->Poll(); }
bool StandinAdsSdk::CloseShownAd() { return impl_->Close(); }
bool StandinAdsSdk::isShowing() const { return impl_->showing != nullptr; }
const StandinAdsSdk::Counters& StandinAdsSdk::counters() const { return impl_->counters; }

AdsSdk& Ads() {
  // A registered SDK takes precedence on every call, so the fallback is not built until it is
  // first needed.
  if (g_sdk) return *g_sdk;
  // The app's own stand-in, made once from the build settings.
  static std::unique_ptr<StandinAdsSdk> fallback;
  if (!fallback) {
    StandinAdsSettings s;
    // Read once, when the fallback is made; later changes to the platform's settings do not reach
    // it.
    if (Platform().settings) s = StandinAdsSettings::FromExtra(Platform().settings->extra);
    fallback = std::make_unique<StandinAdsSdk>(s);
  }
  return *fallback;
}

// The caller keeps ownership, and the SDK must stay alive while registered. Null brings back the
// fallback.
void SetAdsSdk(AdsSdk* sdk) { g_sdk = sdk; }

}  // namespace kestrova
