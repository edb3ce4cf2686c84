// The raffle list of the home scene: the heading and the cards (from a template), the details
// popup with its prize rows, the join popup with its stepper, the success popup and the banned
// panel, with the scene's sound manager and click sounds.
#include "Scripts/feedback/SoundClips.h"
#include "Scripts/feedback/SoundManager.h"
#include "Scripts/feedback/UIClickSoundManager.h"
#include "Scripts/raffles/JoinPopupManager.h"
#include "Scripts/raffles/RaffleListManager.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"

namespace kestrova::scenes {

using namespace scenekit;

namespace {

constexpr float kCardWidth = 500;
constexpr float kCardHeight = 86;
constexpr float kCardGap = 6;
// Five cards of 86 + 6 make 460 units, the same height as the loading panel, so the panel covers
// the list exactly. From 42 down this ends at 502, inside the 524 of the area.
constexpr int kCardsInView = 5;
constexpr float kPrizeRowHeight = 34;

// Makes one card with empty texts, to be filled by the caller through the child names. The icon is
// 72 high with 7 above and below, which gives the 86 of the card. The texts start at 90, and the
// right column ends at 492, 8 short of the edge.
GameObject* RaffleCard(Engine& e, GameObject* parent) {
  GameObject* card = Panel(e, parent, "RaffleCard", {0, 0, kCardWidth, kCardHeight}, palette::kPanel);
  Panel(e, card, "IconImg", {8, 7, 72, 72}, palette::kCardIcon);
  // 18 keeps the longest demo titles ("Monthly Grand Prize") on the one line the card has; a
  // longer one runs on rather than into the prize line.
  Label(e, card, "TitleTxt", "", {90, 4, 250, 28}, 18, palette::kText, FontStyle::Bold, TextAlign::Left)->wrap = false;
  Label(e, card, "PrizeTxt", "", {90, 32, 250, 24}, 20, palette::kAccent, FontStyle::Bold, TextAlign::Left);
  Label(e, card, "EntriesTxt", "", {90, 58, 190, 22}, 16, palette::kMuted, FontStyle::Normal, TextAlign::Left);
  Label(e, card, "TimerTxt", "", {340, 4, 152, 26}, 20, palette::kText, FontStyle::Bold, TextAlign::Right);
  Label(e, card, "CostTxt", "", {300, 30, 192, 22}, 15, palette::kMuted, FontStyle::Normal, TextAlign::Right);
  // Closed cards write these where the timer and the join button were; open cards leave them empty.
  Label(e, card, "StatusLine1", "", {300, 4, 192, 26}, 20, palette::kDanger, FontStyle::Bold, TextAlign::Right);
  // Occupies the place of the Join button, and StatusLine1 that of the timer. A closed card
  // therefore has to hide those two before the status lines can be read.
  Label(e, card, "StatusLine2", "", {392, 56, 100, 26}, 14, palette::kMuted, FontStyle::Italic, TextAlign::Right)->wrap =
      false;
  Button* details = MakeButton(e, card, "DetailsBtn", "Details", {286, 54, 98, 28}, palette::kSecondary);
  Button* join = MakeButton(e, card, "JoinBtn", "Join", {392, 54, 100, 28}, palette::kButton);
  ButtonLabel(details)->fontSize = 18;
  ButtonLabel(join)->fontSize = 18;
  return card;
}

// Rank on the left 200 units, amount on the right 240: together the 440 of the prize list. It is a
// plain node without a background, so the box shows through.
GameObject* PrizeRow(Engine& e, GameObject* parent) {
  GameObject* row = Node(e, parent, "PrizeRow", {0, 0, 440, kPrizeRowHeight});
  Label(e, row, "PrizeRankTxt", "", {0, 0, 200, kPrizeRowHeight}, 20, palette::kMuted, FontStyle::Normal, TextAlign::Left);
  Label(e, row, "PrizeAmountTxt", "", {200, 0, 240, kPrizeRowHeight}, 20, palette::kAccent, FontStyle::Bold,
        TextAlign::Right);
  return row;
}

// A full-screen dimmer with a box in it; both hidden until opened.
GameObject* Overlay(Engine& e, GameObject* canvas, const std::string& name, UiRect box, GameObject** boxOut) {
  // Covers the full height, navigation bar included, so an open popup also lies over the bar. The
  // caller shows and hides the returned overlay and puts the contents into the box received
  // through boxOut.
  GameObject* overlay = Panel(e, canvas, name, {0, 0, kWidth, kHeight}, palette::kDimmer);
  *boxOut = Panel(e, overlay, "Box", box, palette::kPanel);
  overlay->SetActive(false);
  return overlay;
}

// One left-aligned text line of the details box. Lines are 28 high and set 30 apart: 58, 88 and so
// on to 238, which ends at 266, before the long description at 274.
Text* Line(Engine& e, GameObject* box, const std::string& name, float y, int size = 20) {
  return Label(e, box, name, "", {20, y, 440, 28}, size, palette::kText, FontStyle::Normal, TextAlign::Left);
}

}  // namespace

// Creates the objects first and then fills the fields of two managers, one for list and details,
// one for joining. No pointer between the two is set here. Both sit on their own nodes under the
// canvas, since the popups they control start switched off.
void AddRaffleList(Engine& e, GameObject* canvas) {
  std::vector<Ref<Button>> clickButtons;
  // Notes the button for the click sound and returns it unchanged, so a call can wrap MakeButton
  // directly. Buttons made inside the card template do not pass through here.
  auto clicky = [&](Button* b) {
    clickButtons.push_back(b);
    return b;
  };

  // --- the list
  // Between the profile card and the navigation bar (the bottom 84 units).
  GameObject* area = Node(e, canvas, "RaffleList", {0, 348, kWidth, 524});
  Text* listTitle = Label(e, area, "ListTitle", "RAFFLES", {20, 0, 300, 36}, 26, palette::kAccent, FontStyle::Bold,
                          TextAlign::Left);
  Button* previous = clicky(MakeButton(e, area, "PreviousPage", "▲", {400, 2, 56, 32}, palette::kSecondary));
  Button* next = clicky(MakeButton(e, area, "NextPage", "▼", {464, 2, 56, 32}, palette::kSecondary));
  // The page buttons are made first because the scroll list is given them. What comes back is the
  // content object under which the cards go, not the view around it.
  GameObject* content = ScrollList(e, area, "ListView", {20, 42, kCardWidth, kCardsInView * (kCardHeight + kCardGap)},
                                   kCardGap, previous, next);
  GameObject* loading = Panel(e, area, "LoadingPanel", {20, 42, kCardWidth, 460}, palette::kBackground);
  Label(e, loading, "Text", "Loading raffles…", {0, 200, kCardWidth, 40}, 22, palette::kMuted);
  loading->SetActive(false);
  // A list that could not be loaded says why where the cards would be.
  Text* listStatus = Label(e, area, "ListStatusTxt", "", {20, 182, kCardWidth, 120}, 20, palette::kDanger);

  // --- details popup
  GameObject* detailsBox = nullptr;
  GameObject* details = Overlay(e, canvas, "DetailsPopup", {30, 110, 480, 740}, &detailsBox);
  Text* dTitle = Label(e, detailsBox, "TitleTxt", "", {20, 16, 440, 40}, 28, palette::kAccent, FontStyle::Bold,
                       TextAlign::Left);
  Text* dRecurrence = Line(e, detailsBox, "RecurrenceTxt", 58, 18);
  dRecurrence->color = palette::kMuted;
  Text* dEnds = Line(e, detailsBox, "EndsTxt", 88);
  Text* dEntryType = Line(e, detailsBox, "EntryTypeTxt", 118);
  Text* dMinTicket = Line(e, detailsBox, "MinTicketTxt", 148);
  Text* dMaxEntries = Line(e, detailsBox, "MaxEntriesTxt", 178);
  Text* dMaxUsers = Line(e, detailsBox, "MaxUsersTxt", 208);
  Text* dTotal = Line(e, detailsBox, "TotalEntriesTxt", 238);
  Text* dLong = Label(e, detailsBox, "LongDescTxt", "", {20, 274, 440, 120}, 18, palette::kMuted, FontStyle::Normal,
                      TextAlign::Left);
  Label(e, detailsBox, "PrizesCaption", "Prizes", {20, 400, 440, 30}, 22, palette::kText, FontStyle::Bold,
        TextAlign::Left);
  GameObject* prizeList = ScrollList(e, detailsBox, "PrizeList", {20, 434, 440, 220});
  Button* detailsClose = clicky(MakeButton(e, detailsBox, "CloseBtn", "Close", {160, 668, 160, 52}));

  auto* list = Node(e, canvas, "RaffleListManager", {})->AddComponent<RaffleListManager>();
  // The function itself is the template: a call builds a new card under the given parent. PrizeRow
  // is handed over in the same way for the details popup.
  list->raffleCardPrefab = RaffleCard;
  list->contentParent = content;
  list->loadingPanel = loading;
  list->detailsPopup = details;
  list->detailsTitleTxt = dTitle;
  // From here the field names differ from the labels they receive. The description field gets the
  // end time, the first min/max field the minimum ticket line, the second the maximum entries, and
  // the users field the maximum users. The long text has its own field.
  list->detailsDescTxt = dEnds;
  list->detailsEntryTypeTxt = dEntryType;
  list->detailsMinMaxTxt = dMinTicket;
  list->detailsMinMax2Txt = dMaxEntries;
  list->detailsUsersTxt = dMaxUsers;
  list->detailsTotalEntriesTxt = dTotal;
  list->detailsLongDescTxt = dLong;
  list->listTitle = listTitle;
  list->recurrenceText = dRecurrence;
  list->prizeListParent = prizeList;
  list->prizeItemPrefab = PrizeRow;
  list->detailsCloseBtn = detailsClose;
  list->listStatusTxt = listStatus;

  // --- join popup
  GameObject* joinBox = nullptr;
  GameObject* joinPopup = Overlay(e, canvas, "JoinPopup", {30, 150, 480, 640}, &joinBox);
  Text* jTitle = Label(e, joinBox, "TitleTxt", "", {20, 16, 440, 40}, 28, palette::kAccent, FontStyle::Bold);
  Label(e, joinBox, "BalanceCaption", "Your tickets:", {20, 64, 220, 28}, 20, palette::kMuted, FontStyle::Normal,
        TextAlign::Left);
  Text* jBalance = Label(e, joinBox, "PlayerTicketTxt", "0", {240, 64, 220, 28}, 20, palette::kText, FontStyle::Bold,
                         TextAlign::Right);
  Text* jCostInfo = Label(e, joinBox, "TicketCostInfoTxt", "", {20, 98, 440, 56}, 17, palette::kMuted);
  // Minus steps from -100 to -1 above the count, plus steps from +1 to +100 below it.
  const int minusSteps[] = {100, 50, 10, 5, 1};
  // Runs in the opposite direction to the minus steps, so that column 0 holds -100 above and +1
  // below. The fields filled further down rely on this order by index.
  const int plusSteps[] = {1, 5, 10, 50, 100};
  Button* minus[5];
  Button* plus[5];
  for (int i = 0; i < 5; ++i) {
    const std::string m = std::to_string(minusSteps[i]), p = std::to_string(plusSteps[i]);
    // Columns start at 20, 108, 196, 284 and 372; a button of 80 leaves 8 between neighbours and
    // the last ends at 452 of the box's 480. The step is also part of the object name, such as
    // Minus100Btn in the first column.
    minus[i] = clicky(MakeButton(e, joinBox, "Minus" + m + "Btn", "-" + m, {20 + i * 88.f, 166, 80, 48},
                                 palette::kSecondary));
    plus[i] = clicky(MakeButton(e, joinBox, "Plus" + p + "Btn", "+" + p, {20 + i * 88.f, 290, 80, 48},
                                palette::kSecondary));
  }
  Text* jCount = Label(e, joinBox, "JoinTicketCountTxt", "0", {20, 222, 440, 60}, 46, palette::kText, FontStyle::Bold);
  Text* jEntries = Label(e, joinBox, "ParticipationInfoTxt", "", {20, 350, 440, 32}, 22, palette::kAccent);
  Button* jClear = clicky(MakeButton(e, joinBox, "ClearBtn", "Clear", {20, 400, 140, 56}, palette::kSecondary));
  Button* jConfirm = clicky(MakeButton(e, joinBox, "ConfirmBtn", "Join", {180, 400, 280, 56}, palette::kAccent));
  // Why a join did not go through, between the buttons.
  Text* jStatus = Label(e, joinBox, "JoinStatusTxt", "", {20, 462, 440, 90}, 18, palette::kDanger);
  Button* jClose = clicky(MakeButton(e, joinBox, "CloseBtn", "Cancel", {20, 560, 440, 56}, palette::kDanger));

  // --- success popup and banned panel
  GameObject* successBox = nullptr;
  GameObject* success = Overlay(e, canvas, "SuccessPopup", {50, 330, 440, 280}, &successBox);
  Text* successText = Label(e, successBox, "MessageTxt", "", {20, 24, 400, 150}, 24, palette::kText);
  Button* successClose = clicky(MakeButton(e, successBox, "CloseBtn", "OK", {140, 200, 160, 56}));

  GameObject* bannedBox = nullptr;
  GameObject* banned = Overlay(e, canvas, "BannedPanel", {50, 330, 440, 280}, &bannedBox);
  Label(e, bannedBox, "Title", "Account suspended", {20, 24, 400, 44}, 28, palette::kDanger, FontStyle::Bold);
  Label(e, bannedBox, "Message", "This account can no longer join raffles.", {20, 76, 400, 90}, 22, palette::kText);
  Button* bannedClose = clicky(MakeButton(e, bannedBox, "CloseBtn", "OK", {140, 200, 160, 56}));
  // Closing the banned panel needs no manager, so it is bound right here. The close button of the
  // success popup is handed to the join manager instead.
  bannedClose->onClick.Bind([banned] { banned->SetActive(false); });

  auto* join = Node(e, canvas, "JoinPopupManager", {})->AddComponent<JoinPopupManager>();
  join->successPopup = success;
  join->successMessageTxt = successText;
  join->successCloseBtn = successClose;
  join->joinPopup = joinPopup;
  join->joinTitleTxt = jTitle;
  join->joinTicketCountTxt = jCount;
  join->playerTicketTxt = jBalance;
  join->ticketCostInfoTxt = jCostInfo;
  join->participationInfoTxt = jEntries;
  // The plus buttons rise with the index, from 0 for +1 to 4 for +100.
  join->plusBtn = plus[0];
  join->plus5Btn = plus[1];
  join->plus10Btn = plus[2];
  join->plus50Btn = plus[3];
  join->plus100Btn = plus[4];
  // The minus buttons run the other way: index 0 is -100 and index 4 is -1. Reordering a step
  // array without changing these lines would leave a button whose caption differs from the step it
  // is wired to.
  join->minus100Btn = minus[0];
  join->minus50Btn = minus[1];
  join->minus10Btn = minus[2];
  join->minus5Btn = minus[3];
  join->minusBtn = minus[4];
  join->clearBtn = jClear;
  join->confirmBtn = jConfirm;
  join->closeBtn = jClose;
  join->bannedPanel = banned;
  // Shows the reason for a failed join inside the popup, so the popup has to stay open for it to
  // be read.
  join->joinStatusTxt = jStatus;

  // --- sounds
  GameObject* sounds = Node(e, canvas, "SoundManager", {});
  auto* source = sounds->AddComponent<AudioSource>();
  auto* soundManager = sounds->AddComponent<SoundManager>();
  // The audio source lives on the same object as the manager but is still passed explicitly.
  soundManager->sfxSource = source;
  soundManager->popupDefault = SoundClips::PopupDefault();
  soundManager->popupInfo = SoundClips::PopupInfo();
  soundManager->popupWarning = SoundClips::PopupWarning();
  soundManager->popupSuccess = SoundClips::PopupSuccess();

  auto* clicks = Node(e, canvas, "UIClickSoundManager", {})->AddComponent<UIClickSoundManager>();
  clicks->clickSound = SoundClips::Click();
  // Hands the collected list over by moving it, so each clicky call has to come before this line.
  // A button added later would not be in the manager's list.
  clicks->buttons = std::move(clickButtons);
}

}  // namespace kestrova::scenes
