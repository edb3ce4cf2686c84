// The periodic raffles of the home scene: a button beside the raffle list's heading opens the
// panel (the daily, weekly and monthly rows, or the locked panel while too few users have
// joined), with its join popup, confirmation and result box. The start-up sync and its polls
// run from the scene's start, whether or not the panel is opened.
#include "Scripts/feedback/SoundClips.h"
#include "Scripts/feedback/UIClickSoundManager.h"
#include "Scripts/periodic/CheckRaffles.h"
#include "Scripts/periodic/CombinedRaffleManager.h"
#include "Scripts/periodic/RaffleParticipationUI.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"

namespace kestrova::scenes {

using namespace scenekit;

namespace {

// The parts of one raffle row that the manager needs later. The pointers are borrowed: the objects
// belong to the scene, and a Row is only a way to carry them out of PeriodicRow.
struct Row {
  Text* timer;
  Button* join;
  GameObject* finalCountdown;
  GameObject* waiting;
  Text* entries;
};

// Builds one row of 150 units at height y and returns its changing parts. The callers step y by
// 164, which leaves 14 between rows and ends the third at 328 + 150 = 478, above the buttons at
// 500.
Row PeriodicRow(Engine& e, GameObject* panel, const std::string& name, const std::string& title, float y) {
  GameObject* row = Panel(e, panel, name, {20, y, 500, 150}, palette::kPanel);
  Label(e, row, "TitleTxt", title, {16, 10, 300, 34}, 26, palette::kAccent, FontStyle::Bold, TextAlign::Left);
  Row r;
  r.entries = Label(e, row, "EntryTxt", "", {16, 50, 300, 28}, 18, palette::kMuted, FontStyle::Normal, TextAlign::Left);
  r.timer = Label(e, row, "TimerTxt", "", {16, 86, 260, 48}, 36, palette::kText, FontStyle::Bold, TextAlign::Left);
  r.join = MakeButton(e, row, "JoinBtn", "Join", {330, 86, 154, 52}, palette::kAccent);
  // Spans 16 to 484 across and 80 to 140 down, which covers the timer and the Join button. The
  // waiting text takes the same strip, so only one of these states should be visible at a time.
  r.finalCountdown = Panel(e, row, "FinalCountdown", {16, 80, 468, 60}, Color::Rgb(90, 30, 30), false);
  Label(e, r.finalCountdown, "Text", "", {0, 0, 468, 60}, 40, palette::kText, FontStyle::Bold);
  r.waiting = Node(e, row, "WaitingTxt", {16, 80, 468, 60});
  Label(e, r.waiting, "Text", "Raffle ended. Waiting for the draw…", {0, 0, 468, 60}, 22, palette::kMuted);
  r.waiting->SetActive(false);
  return r;
}

// A dimmer over the screen above the navigation bar with a box in it, hidden until opened.
GameObject* Dialog(Engine& e, GameObject* parent, const std::string& name, UiRect box, GameObject** boxOut) {
  // Stops 84 units above the bottom so that the navigation bar stays in reach. The bar's own
  // height is a separate constant in NavigationBar.cpp, so a change there has to be repeated here.
  // The returned overlay is what gets shown and hidden; boxOut receives the box in which the
  // contents go.
  GameObject* overlay = Panel(e, parent, name, {0, 0, kWidth, kHeight - 84}, Color::Rgb(6, 8, 16, 220));
  *boxOut = Panel(e, overlay, "Box", box, palette::kPanel);
  overlay->SetActive(false);
  return overlay;
}

}  // namespace

void AddPeriodicRaffles(Engine& e, GameObject* canvas) {
  std::vector<Ref<Button>> clicks;
  // Records a button for the click sound and hands it back, so it can wrap a MakeButton call in
  // place. A button made without it is missing from the list given to the sound manager at the
  // end.
  auto clicky = [&](Button* b) {
    clicks.push_back(b);
    return b;
  };
  // Beside the raffle list's heading, left of its page buttons.
  Button* open = clicky(MakeButton(e, canvas, "PeriodicRafflesButton", "Periodic", {236, 350, 156, 32},
                                   palette::kAccent));
  ButtonLabel(open)->fontSize = 16;

  GameObject* screen = Panel(e, canvas, "PeriodicRaffles", {0, 0, kWidth, kHeight - 84}, palette::kBackground, false);
  Label(e, screen, "Title", "PERIODIC RAFFLES", {20, 24, 400, 50}, 30, palette::kAccent, FontStyle::Bold, TextAlign::Left);
  Button* close = clicky(MakeButton(e, screen, "CloseBtn", "✕", {464, 20, 56, 56}, palette::kPanel));
  // Opening and closing only switch the screen object. Nothing is rebuilt, so the components and
  // the state on it survive from one opening to the next.
  open->onClick.Bind([screen] { screen->SetActive(true); });
  close->onClick.Bind([screen] { screen->SetActive(false); });

  // --- the rows
  GameObject* panel = Node(e, screen, "RafflePanel", {0, 90, kWidth, 700});
  Row daily = PeriodicRow(e, panel, "DailyRow", "Daily Raffle", 0);
  Row weekly = PeriodicRow(e, panel, "WeeklyRow", "Weekly Raffle", 164);
  Row monthly = PeriodicRow(e, panel, "MonthlyRow", "Monthly Raffle", 328);
  Button* update = clicky(MakeButton(e, panel, "UpdateBtn", "Update counts", {20, 500, 240, 56}, palette::kButton));
  Button* refresh = clicky(MakeButton(e, panel, "RefreshBtn", "Refresh", {280, 500, 240, 56}, palette::kSecondary));
  Button* invite = clicky(MakeButton(e, panel, "InviteBtn", "Invite friends", {20, 576, 500, 56}, palette::kPanel));
  // The rows start hidden, and so does the choice between them and the locked panel: the manager
  // holds both objects.
  panel->SetActive(false);

  // --- the locked panel
  GameObject* locked = Panel(e, screen, "LockedPanel", {20, 110, 500, 320}, palette::kPanel, false);
  Label(e, locked, "Title", "Almost there!", {20, 24, 460, 44}, 30, palette::kAccent, FontStyle::Bold);
  Text* lockedMessage = Label(e, locked, "MessageTxt", "", {20, 84, 460, 90}, 24, palette::kText);
  Label(e, locked, "Hint", "The daily, weekly and monthly raffles open for everyone at 100 users.",
        {20, 170, 460, 60}, 18, palette::kMuted);
  // A second invite button, because the one in the rows' panel is hidden with that panel. Both
  // call the same manager method.
  Button* lockedInvite = clicky(MakeButton(e, locked, "InviteBtn", "Invite friends", {80, 244, 340, 56}, palette::kButton));

  // --- the loading panel
  GameObject* loading = Panel(e, screen, "LoadingPanel", {20, 110, 500, 200}, palette::kPanel, false);
  Text* loadingText = Label(e, loading, "LoadingTxt", "", {20, 70, 460, 60}, 22, palette::kMuted);

  auto* manager = screen->AddComponent<CombinedRaffleManager>();
  manager->rafflePanel = panel;
  manager->lockedPanel = locked;
  manager->lockedMessageText = lockedMessage;
  manager->dailyEntryText = daily.entries;
  manager->weeklyEntryText = weekly.entries;
  manager->monthlyEntryText = monthly.entries;
  manager->updateButton = update;
  manager->dailyTimerText = daily.timer;
  manager->weeklyTimerText = weekly.timer;
  manager->monthlyTimerText = monthly.timer;
  // The manager takes the Join buttons as objects, not as Button components, hence the step
  // through gameObject(). The click actions are bound to the components further down.
  manager->dailyJoinButton = &daily.join->gameObject();
  manager->weeklyJoinButton = &weekly.join->gameObject();
  manager->monthlyJoinButton = &monthly.join->gameObject();
  manager->dailyFinalCountdown = daily.finalCountdown;
  manager->weeklyFinalCountdown = weekly.finalCountdown;
  manager->monthlyFinalCountdown = monthly.finalCountdown;
  manager->dailyWaitingText = daily.waiting;
  manager->weeklyWaitingText = weekly.waiting;
  manager->monthlyWaitingText = monthly.waiting;
  manager->loadingPanel = loading;
  manager->loadingText = loadingText;
  update->onClick.Bind([manager] { manager->OnUpdateEntriesClicked(); });
  refresh->onClick.Bind([manager] { manager->OnRefreshEntriesButtonClicked(); });
  invite->onClick.Bind([manager] { manager->OnInviteButtonClicked(); });
  lockedInvite->onClick.Bind([manager] { manager->OnInviteButtonClicked(); });

  // --- join popup, confirmation, result box
  GameObject* joinBox = nullptr;
  // Dialog writes the box through the pointer, so joinBox is usable only after this call. The same
  // pattern follows for the confirmation and the result.
  GameObject* join = Dialog(e, screen, "JoinPopup", {40, 160, 460, 480}, &joinBox);
  Label(e, joinBox, "TitleTxt", "Join the raffle", {20, 16, 420, 44}, 28, palette::kAccent, FontStyle::Bold);
  Text* balance = Label(e, joinBox, "TicketBalanceTxt", "", {20, 70, 420, 30}, 20, palette::kMuted);
  Button* minus = clicky(MakeButton(e, joinBox, "MinusBtn", "-", {20, 130, 100, 72}, palette::kSecondary));
  InputField* amount = MakeInput(e, joinBox, "TicketAmountInput", "0", {130, 130, 200, 72},
                                 InputField::ContentType::IntegerNumber);
  // Nine digits allow at most 999,999,999, which still fits a 32-bit int with its limit of
  // 2,147,483,647. A tenth digit could exceed it.
  amount->characterLimit = 9;
  Button* plus = clicky(MakeButton(e, joinBox, "PlusBtn", "+", {340, 130, 100, 72}, palette::kSecondary));
  Text* joinCount = Label(e, joinBox, "JoinRaffleTicketCount", "0", {20, 214, 420, 24}, 16, palette::kMuted);
  // Starts hidden but is still handed to the popup component below, so its pointer is valid there.
  joinCount->gameObject().SetActive(false);
  Button* participate = clicky(MakeButton(e, joinBox, "ParticipateBtn", "Participate", {20, 260, 420, 64}, palette::kAccent));
  Button* joinClose = clicky(MakeButton(e, joinBox, "CloseBtn", "Cancel", {20, 396, 420, 60}, palette::kDanger));

  GameObject* confirmBox = nullptr;
  GameObject* confirm = Dialog(e, screen, "ConfirmPopup", {40, 260, 460, 300}, &confirmBox);
  Text* confirmText = Label(e, confirmBox, "ConfirmTxt", "", {20, 24, 420, 150}, 24, palette::kText);
  Button* confirmButton = clicky(MakeButton(e, confirmBox, "ConfirmBtn", "Confirm", {240, 210, 200, 64}, palette::kAccent));
  Button* cancelButton = clicky(MakeButton(e, confirmBox, "CancelBtn", "Cancel", {20, 210, 200, 64}, palette::kSecondary));

  GameObject* resultBoxInner = nullptr;
  GameObject* result = Dialog(e, screen, "ResultBox", {40, 300, 460, 260}, &resultBoxInner);
  Text* resultText = Label(e, resultBoxInner, "ResultTxt", "", {20, 24, 360, 130}, 24, palette::kText);
  Button* resultClose = clicky(MakeButton(e, resultBoxInner, "CloseBtn", "✕", {392, 12, 56, 56}, palette::kBackground));
  Button* resultButton = clicky(MakeButton(e, resultBoxInner, "OkBtn", "OK", {130, 176, 200, 60}, palette::kButton));

  auto* popup = screen->AddComponent<RaffleParticipationUI>();
  // Same field name as in the manager, but another object: here rafflePanel is the join dialog,
  // there it is the panel with the three rows. Swapping them would make the join popup act on the
  // whole list.
  popup->rafflePanel = join;
  popup->ticketAmountInputField = amount;
  popup->ticketBalanceText = balance;
  popup->joinRaffleTicketCount = joinCount;
  // The participate, confirm, cancel and result buttons are passed as fields and get no Bind in
  // this function. The row, step and close buttons further down are the other way round: bound
  // here and not passed.
  popup->participateButton = participate;
  popup->confirmPopup = confirm;
  popup->confirmText = confirmText;
  popup->confirmButton = confirmButton;
  popup->cancelButton = cancelButton;
  popup->resultBox = result;
  popup->restultText = resultText;
  popup->resultButton = resultButton;
  popup->resultBoxCloseBtn = resultClose;
  // Each row calls its own method, and that call is the only thing that tells the shared popup
  // which raffle is meant.
  daily.join->onClick.Bind([popup] { popup->JoinDailyRaffle(); });
  weekly.join->onClick.Bind([popup] { popup->JoinWeeklyRaffle(); });
  monthly.join->onClick.Bind([popup] { popup->JoinMonthlyRaffle(); });
  plus->onClick.Bind([popup] { popup->IncreaseTicket(); });
  minus->onClick.Bind([popup] { popup->DecreaseTicket(); });
  joinClose->onClick.Bind([popup] { popup->closeJoinPopup(); });

  // --- the start-up sync with its polls, from the scene's start; it fills the same count labels
  auto* check = Node(e, canvas, "CheckRaffles", {})->AddComponent<CheckRaffles>();
  // This component sits on a node under the canvas, not under the screen, so that it runs while
  // the raffle screen is closed. The labels and the update button are the ones the manager holds
  // too; both components can write to them, and the later write is what shows.
  check->dailyEntryText = daily.entries;
  check->weeklyEntryText = weekly.entries;
  check->monthlyEntryText = monthly.entries;
  check->updateButton = update;

  auto* sounds = Node(e, screen, "PeriodicClickSounds", {})->AddComponent<UIClickSoundManager>();
  sounds->clickSound = SoundClips::Click();
  // The list is moved out, so this has to stay after the last use of clicky, which still refers to
  // the emptied vector.
  sounds->buttons = std::move(clicks);
}

}  // namespace kestrova::scenes
