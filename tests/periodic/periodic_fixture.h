// The periodic raffle components built on a small canvas of their own, pointed at a scripted
// server, with the virtual clock's UTC instant as the server's "now".
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "Scripts/feedback/SoundClips.h"
#include "Scripts/feedback/SoundManager.h"
#include "Scripts/periodic/CheckRaffles.h"
#include "Scripts/periodic/CombinedRaffleManager.h"
#include "Scripts/periodic/RaffleParticipationUI.h"
#include "Scripts/periodic/RaffleTimer.h"
#include "Scripts/session/userDataScript.h"
#include "platform/audio.h"
#include "platform/datetime.h"
#include "scenes/SceneKit.h"
#include "tests/support/app_fixture.h"
#include "tests/support/fake_device.h"
#include "tests/support/script_server.h"

namespace kestrova::testing {

// The tests use the same constant to script a route and to count its requests, so the two cannot
// drift apart.
inline constexpr const char* kActive = "/kestrova/get_active_raffles.php";
inline constexpr const char* kEntries = "/kestrova/get_active_raffle_entries.php";
inline constexpr const char* kUserCount = "/kestrova/get_user_count.php";
inline constexpr const char* kJoinPeriodic = "/kestrova/joinRaffle.php";
inline constexpr const char* kProfile = "/kestrova/get_user_data.php";

using nlohmann::json;
using namespace scenekit;

// One row's objects.
struct RowObjects {
  // These pointers do not own the objects, which belong to the canvas. Restart destroys them, so a
  // row may be used again only after a builder has filled it anew.
  Text* timer = nullptr;
  Button* join = nullptr;
  GameObject* finalCountdown = nullptr;
  Text* finalText = nullptr;
  GameObject* waiting = nullptr;
  Text* entries = nullptr;
  // BuildTimer wires this label for the daily and weekly rows; the combined form has a locked
  // panel instead.
  Text* lock = nullptr;
};

// A test scripts the server first, then calls one builder, then lets requests settle and time
// pass. The builders wire by hand what a scene would, and leave the rows they made in daily,
// weekly and monthly for the checks.
class PeriodicTest : public AppFixture {
 protected:
  // Both are set before a test body builds anything, so the first request already goes to the
  // scripted server and the first sound to the recorder.
  PeriodicTest() {
    UseBackend(server.base());
    SetAudioOutput(&audio);
  }
  // The recorder is a member and dies with the fixture, so the global pointer to it must be
  // cleared first.
  ~PeriodicTest() override { SetAudioOutput(nullptr); }

  // The end time `seconds` from now, as the server writes it.
  std::string EndIn(double seconds) const {
    // The pattern has no fraction, so part of a second is lost: with the clock on a whole second,
    // 3600.5 gives an end 3600 s away. A negative value gives an end that has passed.
    return FormatUtc(clock.UtcMicros() + static_cast<int64_t>(seconds * 1e6), "yyyy-MM-dd HH:mm:ss");
  }
  // The raffles are an object keyed by kind, such as {"daily": {"id": 41, "end_time": "..."}}. A
  // kind left out is a raffle the server does not name, and an empty object names none.
  static std::string Keyed(const json& raffles) { return json{{"status", "success"}, {"raffles", raffles}}.dump(); }

  GameObject* Canvas() {
    // Built on first use and again after a Restart: the canvas is a root, so it is destroyed
    // there, and the reference then tests as empty.
    if (!canvas_) canvas_ = Panel(*engine, nullptr, "Canvas", {0, 0, kWidth, kHeight}, palette::kBackground);
    return canvas_.get();
  }
  // Between the cases of a table: every object gone, the server's script and record cleared.
  void Restart() {
    // The preferences, the clock and the device's network state are kept, so a test that needs
    // them fresh has to reset them itself. Some tests rely on stored raffles lasting into the next
    // part.
    for (GameObject* root : engine->Roots()) engine->Destroy(root);
    // A frame runs before the server is cleared, so the old components are gone before new routes
    // are scripted.
    Step(0);
    server.Reset();
    ClearLogs();
    audio.Clear();
  }
  // The final countdown and the waiting object start hidden, the rest visible. A fresh row
  // therefore reads as timer and join until a component has set its state.
  RowObjects Row(GameObject* parent, const std::string& name) {
    RowObjects r;
    GameObject* row = Node(*engine, parent, name, {});
    r.timer = Label(*engine, row, "Timer", "", {});
    r.join = MakeButton(*engine, row, "Join", "Join", {});
    r.finalCountdown = Node(*engine, row, "Final", {});
    r.finalText = Label(*engine, r.finalCountdown, "Text", "", {});
    r.finalCountdown->SetActive(false);
    r.waiting = Node(*engine, row, "Waiting", {});
    r.waiting->SetActive(false);
    r.entries = Label(*engine, row, "Entries", "", {});
    r.lock = Label(*engine, row, "Lock", "", {});
    return r;
  }
  // Each builder runs the component's start with no time passing.
  CheckRaffles* BuildCheckRaffles() {
    CheckRaffles* c = nullptr;
    engine->Build([&] {
      // The component is added before its fields are set. This works because its start runs in the
      // Step(0) after the build, when the whole wiring is in place.
      c = Node(*engine, Canvas(), "Check", {})->AddComponent<CheckRaffles>();
      c->dailyEntryText = Label(*engine, Canvas(), "DailyEntries", "", {});
      c->weeklyEntryText = Label(*engine, Canvas(), "WeeklyEntries", "", {});
      c->monthlyEntryText = Label(*engine, Canvas(), "MonthlyEntries", "", {});
      c->updateButton = MakeButton(*engine, Canvas(), "CheckUpdate", "Update", {});
    });
    Step(0);
    return c;
  }
  CombinedRaffleManager* BuildCombined() {
    CombinedRaffleManager* m = nullptr;
    engine->Build([&] {
      GameObject* panel = Node(*engine, Canvas(), "RafflePanel", {});
      daily = Row(panel, "Daily");
      weekly = Row(panel, "Weekly");
      monthly = Row(panel, "Monthly");
      // The raffle and locked panels both start hidden, so whichever is visible later was shown by
      // the component in answer to the user count.
      panel->SetActive(false);
      // The component gets an object outside the panel. On the panel itself it would be inactive
      // from the start and could never open it.
      m = Node(*engine, Canvas(), "Combined", {})->AddComponent<CombinedRaffleManager>();
      m->rafflePanel = panel;
      m->lockedPanel = Node(*engine, Canvas(), "Locked", {});
      m->lockedMessageText = Label(*engine, m->lockedPanel.get(), "Message", "", {});
      m->lockedPanel->SetActive(false);
      m->dailyEntryText = daily.entries;
      m->weeklyEntryText = weekly.entries;
      m->monthlyEntryText = monthly.entries;
      m->updateButton = MakeButton(*engine, Canvas(), "Update", "Update", {});
      m->dailyTimerText = daily.timer;
      m->weeklyTimerText = weekly.timer;
      m->monthlyTimerText = monthly.timer;
      // The join buttons are handed over as objects, because the whole button is shown and hidden
      // with the row's state.
      m->dailyJoinButton = &daily.join->gameObject();
      m->weeklyJoinButton = &weekly.join->gameObject();
      m->monthlyJoinButton = &monthly.join->gameObject();
      m->dailyFinalCountdown = daily.finalCountdown;
      m->weeklyFinalCountdown = weekly.finalCountdown;
      m->monthlyFinalCountdown = monthly.finalCountdown;
      m->dailyWaitingText = daily.waiting;
      m->weeklyWaitingText = weekly.waiting;
      m->monthlyWaitingText = monthly.waiting;
      m->loadingPanel = Node(*engine, Canvas(), "Loading", {});
      // The text is a sibling of the loading panel, not its child, so it can be read by itself
      // whether or not the panel is visible.
      m->loadingText = Label(*engine, Canvas(), "LoadingText", "", {});
    });
    Step(0);
    return m;
  }
  RaffleTimer* BuildTimer() {
    RaffleTimer* t = nullptr;
    engine->Build([&] {
      daily = Row(Canvas(), "Daily");
      weekly = Row(Canvas(), "Weekly");
      monthly = Row(Canvas(), "Monthly");
      t = Node(*engine, Canvas(), "Timer", {})->AddComponent<RaffleTimer>();
      t->dailyTimerText = daily.timer;
      t->dailyJoinButton = &daily.join->gameObject();
      t->dailyFinalCountdown = daily.finalCountdown;
      t->dailyWaitingText = daily.waiting;
      t->dailyEntryText = daily.entries;
      t->dailyLockInfoText = daily.lock;
      t->weeklyTimerText = weekly.timer;
      t->weeklyJoinButton = &weekly.join->gameObject();
      t->weeklyFinalCountdown = weekly.finalCountdown;
      t->weeklyWaitingText = weekly.waiting;
      t->weeklyEntryText = weekly.entries;
      t->weeklyLockInfoText = weekly.lock;
      // The monthly row gets no entry label and no lock label: in this form it is never locked,
      // and the component has to cope with both being unset.
      t->monthlyTimerText = monthly.timer;
      t->monthlyJoinButton = &monthly.join->gameObject();
      t->monthlyFinalCountdown = monthly.finalCountdown;
      t->monthlyWaitingText = monthly.waiting;
    });
    Step(0);
    return t;
  }
  // The split form's unlock texts: labels reading "scene text", counters reading "7".
  CountController* BuildCountController(bool weeklyHidden = false) {
    CountController* cc = nullptr;
    engine->Build([&] {
      cc = Node(*engine, Canvas(), "Count", {})->AddComponent<CountController>();
      // The starting texts are markers: a label that still reads "scene text" was not written to.
      cc->dailyInfoText = Label(*engine, Canvas(), "DailyInfo", "scene text", {});
      cc->weeklyInfoText = Label(*engine, Canvas(), "WeeklyInfo", "scene text", {});
      cc->dailyCounterText = Label(*engine, Canvas(), "DailyCounter", "7", {});
      cc->weeklyCounterText = Label(*engine, Canvas(), "WeeklyCounter", "7", {});
      cc->dailyButton = MakeButton(*engine, Canvas(), "DailyButton", "Daily", {});
      cc->weeklyButton = MakeButton(*engine, Canvas(), "WeeklyButton", "Weekly", {});
      // Hides the button's object by its own flag, the one On() reads, and leaves the button's
      // interactable setting alone.
      if (weeklyHidden) cc->weeklyButton->gameObject().SetActive(false);
    });
    Step(0);
    return cc;
  }
  // A sound manager with the popup clips and, when asked, a profile component; inside a build.
  void AddSoundsAndProfile(bool withProfile) {
    // This adds objects without a build of its own, so it must be called inside the caller's
    // Build.
    GameObject* sounds = Node(*engine, Canvas(), "Sounds", {});
    auto* sm = sounds->AddComponent<SoundManager>();
    sm->sfxSource = sounds->AddComponent<AudioSource>();
    sm->popupDefault = SoundClips::PopupDefault();
    sm->popupInfo = SoundClips::PopupInfo();
    sm->popupWarning = SoundClips::PopupWarning();
    sm->popupSuccess = SoundClips::PopupSuccess();
    if (withProfile) {
      // Only the ticket label is wired, as the profile is here for the tickets it refreshes after
      // a join.
      auto* profile = Node(*engine, Canvas(), "Profile", {})->AddComponent<userDataScript>();
      profile->ticketText = Label(*engine, Canvas(), "ProfileTickets", "", {});
    }
  }
  // The join popup with a sound manager and, when asked, a profile component.
  RaffleParticipationUI* BuildPopup(bool withProfile) {
    RaffleParticipationUI* p = nullptr;
    engine->Build([&] {
      AddSoundsAndProfile(withProfile);
      GameObject* join = Node(*engine, Canvas(), "JoinPopup", {});
      join->SetActive(false);
      // The popups are hidden objects of their own and the component sits beside them, so closing
      // a popup does not stop it.
      p = Node(*engine, Canvas(), "Participation", {})->AddComponent<RaffleParticipationUI>();
      p->rafflePanel = join;
      p->ticketAmountInputField = MakeInput(*engine, join, "Amount", "", {}, InputField::ContentType::IntegerNumber);
      p->ticketBalanceText = Label(*engine, join, "Balance", "", {});
      p->joinRaffleTicketCount = Label(*engine, join, "JoinCount", "5", {});
      p->participateButton = MakeButton(*engine, join, "Participate", "Participate", {});
      GameObject* confirm = Node(*engine, Canvas(), "Confirm", {});
      confirm->SetActive(false);
      p->confirmPopup = confirm;
      p->confirmText = Label(*engine, confirm, "Text", "", {});
      p->confirmButton = MakeButton(*engine, confirm, "Ok", "Ok", {});
      p->cancelButton = MakeButton(*engine, confirm, "Cancel", "Cancel", {});
      GameObject* result = Node(*engine, Canvas(), "Result", {});
      result->SetActive(false);
      p->resultBox = result;
      p->restultText = Label(*engine, result, "Text", "", {});
      p->resultButton = MakeButton(*engine, result, "Ok", "Ok", {});
      p->resultBoxCloseBtn = MakeButton(*engine, result, "Close", "X", {});
    });
    Step(0);
    return p;
  }

  // Counts the requests to one path since the record was last cleared, by Reset or by
  // ClearRequests.
  size_t Requests(const char* path) const { return server.RequestsTo(path).size(); }
  std::vector<std::string> PopupSounds() const {
    // The clips come in the order they were played. Button clicks are left out, so a test that
    // presses its way to a popup can still compare the whole list, for example with just
    // "popup_default".
    std::vector<std::string> out;
    for (const auto& p : audio.plays())
      if (p.clip != "ui_click") out.push_back(p.clip);
    return out;
  }
  // This reads the object's own flag and not its parents', so a row inside a hidden panel still
  // reports its own state. A null pointer counts as not shown.
  static bool On(const Component* c) { return c && c->gameObject().activeSelf(); }
  static bool On(const GameObject* o) { return o && o->activeSelf(); }

  ScriptServer server;
  RecordingAudioOutput audio;
  // Filled by BuildCombined and BuildTimer, the later call replacing what the earlier one left.
  RowObjects daily, weekly, monthly;

 private:
  Ref<GameObject> canvas_;
};

}  // namespace kestrova::testing
