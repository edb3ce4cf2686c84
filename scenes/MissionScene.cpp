// "missionScene": the day's missions as rows (title, progress, prize, claim button and marks) in
// a scrolling list, the reset panel of the daily closed window, the reset countdown, the intro popup,
// and the user's tickets and balance, refreshed after a claim.
#include "Scripts/missions/ClaimManager.h"
#include "Scripts/missions/DailyMissionCountdown.h"
#include "Scripts/missions/DailyMissionPopup.h"
#include "Scripts/missions/UserMissionLoader.h"
#include "Scripts/session/userDataScript.h"
#include "scenes/RowStack.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"
#include "scenes/StandinScreen.h"

namespace kestrova::scenes {

using namespace scenekit;

namespace {

constexpr float kRowWidth = 500;
constexpr float kRowHeight = 86;
constexpr float kRowGap = 6;
// Six rows of 86 with a gap of 6 after each make the list area 6 * 92 = 552 units high. It starts
// at 42 and so ends at 594, inside the 640 of MissionList. A seventh row would need 644 and run
// out at 686.
constexpr int kRowsInView = 6;

const Color kDoneMark = Color::Rgb(72, 190, 120);
const Color kOpenMark = Color::Rgb(96, 104, 130);

// Builds one row with empty texts, so the mission's values have to be written after the call. The
// children are told apart by their object names, and a renamed child is no longer found under its
// old one. Across the 500 units, the texts end at 368 and the claim button runs from 376 to 488.
GameObject* MissionRow(Engine& e, GameObject* parent) {
  GameObject* row = Panel(e, parent, "MissionRow", {0, 0, kRowWidth, kRowHeight}, palette::kPanel);
  // The marks: green once claimed, grey until then (each an image switched on or off).
  Panel(e, row, "checkMrk", {10, 12, 14, 14}, kDoneMark);
  // Takes the same rectangle as checkMrk, so the two marks exclude each other: whoever fills the
  // row has to switch one of them off. Both are left as built here.
  Panel(e, row, "minusMrk", {10, 12, 14, 14}, kOpenMark);
  // One line for the title, so a long one never runs into the progress below it.
  Label(e, row, "missionTitle", "", {32, 4, 336, 30}, 18, palette::kText, FontStyle::Bold, TextAlign::Left)->wrap = false;
  Label(e, row, "missionTarget", "", {32, 46, 140, 28}, 18, palette::kMuted, FontStyle::Normal, TextAlign::Left);
  Label(e, row, "prizeTxt", "", {176, 36, 184, 46}, 16, palette::kAccent, FontStyle::Bold, TextAlign::Right);
  Button* claim = MakeButton(e, row, "ClaimBtn", "Claim", {376, 22, 112, 42}, palette::kButton);
  ButtonLabel(claim)->fontSize = 20;
  return row;
}

}  // namespace

// Builds the screen in one pass, and the order matters where pointers are handed over. The loader
// and the claim manager come after the list, the panels and the labels because their fields are
// filled from those locals.
void BuildMissionScene(Engine& e) {
  GameObject* canvas = ScreenCanvas(e, "Daily missions");
  AddNavigationBar(e, canvas);

  // --- tickets and balance, refreshed by a claim
  GameObject* summary = Node(e, canvas, "Summary", {20, 116, 500, 34});
  Label(e, summary, "TicketCaption", "Tickets", {0, 0, 80, 34}, 18, palette::kMuted, FontStyle::Normal, TextAlign::Left);
  Text* tickets = Label(e, summary, "TicketText", "0", {80, 0, 150, 34}, 24, palette::kText, FontStyle::Bold, TextAlign::Left);
  Label(e, summary, "BalanceCaption", "USDT", {260, 0, 60, 34}, 18, palette::kMuted, FontStyle::Normal, TextAlign::Left);
  Text* balance = Label(e, summary, "BalanceText", "0", {320, 0, 180, 34}, 24, palette::kAccent, FontStyle::Bold, TextAlign::Left);
  auto* data = Node(e, canvas, "UserData", {})->AddComponent<userDataScript>();
  data->ticketText = tickets;
  // A list with a single entry, because this screen shows the balance in one place.
  data->balanceTexts = {balance};

  Text* countdown = Label(e, canvas, "CountdownText", "", {20, 152, 500, 30}, 20, palette::kText, FontStyle::Normal,
                          TextAlign::Left);
  Node(e, canvas, "Countdown", {})->AddComponent<DailyMissionCountdown>()->countdownText = countdown;
  Text* claimStatus = Label(e, canvas, "ClaimStatusText", "", {20, 184, 500, 26}, 17, palette::kDanger,
                            FontStyle::Normal, TextAlign::Left);
  claimStatus->gameObject().SetActive(false);

  // --- the list
  GameObject* area = Node(e, canvas, "MissionList", {20, 214, kRowWidth, 640});
  Label(e, area, "ListTitle", "Today's missions", {0, 0, 300, 36}, 24, palette::kAccent, FontStyle::Bold, TextAlign::Left);
  Button* previous = MakeButton(e, area, "PreviousPage", "▲", {380, 2, 56, 32}, Color::Rgb(54, 64, 100));
  Button* next = MakeButton(e, area, "NextPage", "▼", {444, 2, 56, 32}, Color::Rgb(54, 64, 100));
  // ListArea wraps the view and the state text, so the loader can be given one object that stands
  // for the whole list.
  GameObject* listArea = Node(e, area, "ListArea", {0, 42, kRowWidth, kRowsInView * (kRowHeight + kRowGap)});
  GameObject* viewObj = Node(e, listArea, "ListView", {0, 0, kRowWidth, kRowsInView * (kRowHeight + kRowGap)});
  auto* view = viewObj->AddComponent<ScrollView>();
  GameObject* content = Node(e, viewObj, "Content", {0, 0, kRowWidth, 0});
  auto* stack = content->AddComponent<RowStack>();
  stack->itemHeight = kRowHeight;
  stack->gap = kRowGap;
  // Content is at once the view's content, the object that carries the row stack and the loader's
  // missionContainer. Rows belong under it and not directly under ListView, where the stack would
  // not place them.
  view->content = content;
  view->pageUpButton = previous;
  view->pageDownButton = next;
  // A child of ListArea, so it disappears with the list when ListArea is switched off. The loading
  // and reset panels are siblings of ListArea and can be shown without it.
  Text* listState = Label(e, listArea, "ListStateText", "", {0, 200, kRowWidth, 60}, 20, palette::kMuted);
  listState->gameObject().SetActive(false);

  GameObject* loading = Panel(e, area, "LoadingPanel", {0, 42, kRowWidth, 400}, palette::kBackground);
  Label(e, loading, "Text", "Loading missions…", {0, 160, kRowWidth, 40}, 22, palette::kMuted);
  loading->SetActive(false);
  GameObject* reset = Panel(e, area, "ResetPanel", {0, 42, kRowWidth, 400}, palette::kPanel);
  Label(e, reset, "Title", "New missions are on the way", {0, 140, kRowWidth, 40}, 24, palette::kAccent, FontStyle::Bold);
  Label(e, reset, "Text", "The list opens again in a minute.", {0, 190, kRowWidth, 36}, 20, palette::kText);
  reset->SetActive(false);

  auto* loader = Node(e, canvas, "MissionLoader", {})->AddComponent<UserMissionLoader>();
  // The loader gets a function, not a finished object: each call makes a fresh row under the
  // parent it is passed.
  loader->missionItemPrefab = [](Engine& en, GameObject* parent) { return MissionRow(en, parent); };
  loader->missionContainer = content;
  loader->loadingPanel = loading;
  loader->resetPanel = reset;
  loader->missionListContainer = listArea;
  loader->listStateText = listState;

  auto* claims = Node(e, canvas, "ClaimManager", {})->AddComponent<ClaimManager>();
  // This is the component that already holds the ticket and balance labels, so a refresh after a
  // claim reaches them without the claim manager knowing the labels.
  claims->userDataScript = data;
  claims->claimStatusText = claimStatus;

  // --- the intro popup, over everything
  GameObject* popup = Panel(e, canvas, "DailyMissionPopup", {0, 0, kWidth, kHeight}, Color::Rgb(6, 8, 16, 210));
  GameObject* box = Panel(e, popup, "Box", {40, 250, 460, 400}, palette::kPanel);
  Label(e, box, "Title", "Daily missions", {20, 24, 420, 44}, 30, palette::kAccent, FontStyle::Bold);
  Text* popupText = Label(e, box, "PopupText",
                          "Complete missions every day to earn tickets and USDT. Claim each finished mission "
                          "before the day's reset.",
                          {24, 90, 412, 180}, 21, palette::kText);
  // Placed on a node of its own and not on the popup, which is switched off below; the controller
  // has to be active while its popup is hidden.
  auto* intro = Node(e, canvas, "DailyMissionPopupController", {})->AddComponent<DailyMissionPopup>();
  intro->popupPanel = popup;
  intro->popupText = popupText;
  // The pointer is captured by value, because the click arrives after this function has returned
  // and a reference to the local would dangle.
  MakeButton(e, box, "CloseButton", "Got it", {130, 300, 200, 60}, palette::kButton)->onClick.Bind([intro] {
    intro->OnClosePopup();
  });
  popup->SetActive(false);
}

}  // namespace kestrova::scenes
