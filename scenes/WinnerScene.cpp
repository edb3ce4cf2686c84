// The winners scene: the latest winners as scrolling cards, and the winners panel,
// which fetches its list again each time it opens.
#include "Scripts/raffles/WinnerListManager.h"
#include "Scripts/raffles/WinnersPanelManager.h"
#include "scenes/RowStack.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"
#include "scenes/StandinScreen.h"

namespace kestrova::scenes {

using namespace scenekit;

namespace {

constexpr float kCardWidth = 500;
constexpr float kCardHeight = 80;
constexpr float kItemHeight = 52;

// Template for one card of the latest list. The card carries no component that holds its labels,
// so they have to be reached through the object tree, and their names matter to code that looks
// them up.
GameObject* WinnerCard(Engine& e, GameObject* parent) {
  GameObject* card = Panel(e, parent, "WinnerCard", {0, 0, kCardWidth, kCardHeight}, palette::kPanel);
  Label(e, card, "RaffleTxt", "", {14, 6, 320, 30}, 20, palette::kText, FontStyle::Bold, TextAlign::Left)->wrap = false;
  Label(e, card, "EmailTxt", "", {14, 42, 300, 26}, 16, palette::kMuted, FontStyle::Normal, TextAlign::Left)->wrap = false;
  Label(e, card, "PrizeTxt", "", {330, 6, 156, 30}, 20, palette::kAccent, FontStyle::Bold, TextAlign::Right)->wrap = false;
  Label(e, card, "TimeTxt", "", {330, 42, 156, 26}, 16, palette::kMuted, FontStyle::Normal, TextAlign::Right);
  return card;
}

// Template for one row of the panel. WinnerItem keeps the references to the labels, so each new
// one must be assigned here. The columns run 12 to 232, 236 to 356 and 360 to 448, leaving 12 free
// at the right of 460.
GameObject* WinnerRow(Engine& e, GameObject* parent) {
  GameObject* row = Panel(e, parent, "WinnerItem", {0, 0, 460, kItemHeight}, Color::Rgb(44, 52, 82));
  auto* item = row->AddComponent<WinnerItem>();
  item->maskedEmailText = Label(e, row, "EmailTxt", "", {12, 10, 220, 32}, 18, palette::kText, FontStyle::Normal, TextAlign::Left);
  item->prizeText = Label(e, row, "PrizeTxt", "", {236, 10, 120, 32}, 18, palette::kAccent, FontStyle::Bold, TextAlign::Right);
  item->dateText = Label(e, row, "DateTxt", "", {360, 10, 88, 32}, 16, palette::kMuted, FontStyle::Normal, TextAlign::Right);
  return row;
}

}  // namespace

void BuildWinnerScene(Engine& e) {
  GameObject* canvas = ScreenCanvas(e, "Winners");
  AddNavigationBar(e, canvas);

  GameObject* area = Node(e, canvas, "LatestWinners", {20, 122, kCardWidth, 744});
  Label(e, area, "Title", "LATEST WINNERS", {0, 2, 220, 32}, 20, palette::kAccent, FontStyle::Bold, TextAlign::Left);
  // Fits between the title, which ends at 220, and the page button at 380: 224 + 148 = 372.
  Button* panelButton = MakeButton(e, area, "WinnersPanelButton", "All winners", {224, 2, 148, 32}, palette::kButton);
  ButtonLabel(panelButton)->fontSize = 18;
  Button* previous = MakeButton(e, area, "PreviousPage", "▲", {380, 2, 56, 32}, palette::kSecondary);
  Button* next = MakeButton(e, area, "NextPage", "▼", {444, 2, 56, 32}, palette::kSecondary);
  // Where the first card goes: no winners yet, or the list could not be loaded.
  Text* listState = Label(e, area, "ListStateText", "", {0, 60, kCardWidth, 48}, 18, palette::kMuted);
  listState->gameObject().SetActive(false);
  // Seven cards of 80 + 8 give a view 616 high, from 44 to 660 in the 744 high area.
  GameObject* content =
      ScrollingRows(e, area, "ListView", {0, 44, kCardWidth, 7 * (kCardHeight + 8)}, kCardHeight, 8, previous, next);

  auto* latest = Node(e, canvas, "WinnerListManager", {})->AddComponent<WinnerListManager>();
  latest->winnerCardPrefab = WinnerCard;
  latest->contentParent = content;
  latest->listStateText = listState;

  // The panel covers the screen above the navigation bar; its manager sits on it, so each
  // opening enables the manager and fetches afresh.
  GameObject* panel = SimplePopup(e, canvas, "WinnersPanel", "Winners", [] {});
  // SimplePopup places the panel at y 130, but the heading's buttons begin at 122 + 2 = 124 and
  // would stick out above it.
  panel->rect = {20, 116, 500, 744};  // over the list's heading and buttons too
  // The close handler needs the panel's own pointer, which does not exist until SimplePopup has
  // returned; hence the empty handler passed above and the real one bound here.
  panel->FindChild("CloseButton")->GetComponent<Button>()->onClick.Bind([panel] { panel->SetActive(false); });
  Button* rowsPrevious = MakeButton(e, panel, "PreviousPage", "▲", {360, 84, 56, 32}, palette::kSecondary);
  Button* rowsNext = MakeButton(e, panel, "NextPage", "▼", {424, 84, 56, 32}, palette::kSecondary);
  // Ten rows of 52 + 4 give 560, so the list ends at 688 in the 744 high panel.
  GameObject* rows = ScrollingRows(e, panel, "ListView", {20, 128, 460, 10 * (kItemHeight + 4)}, kItemHeight, 4,
                                   rowsPrevious, rowsNext);
  Text* rowsState = Label(e, panel, "ListStateText", "", {20, 200, 460, 48}, 18, palette::kMuted);
  rowsState->gameObject().SetActive(false);
  // Added while the panel is still hidden, so the fields below are set before the first opening
  // enables the manager.
  auto* winners = panel->AddComponent<WinnersPanelManager>();
  winners->contentParent = rows;
  winners->listStateText = rowsState;
  winners->winnerItemPrefab = WinnerRow;
  panelButton->onClick.Bind([panel] { panel->SetActive(true); });
}

}  // namespace kestrova::scenes
