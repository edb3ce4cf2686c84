// The tickets scene: the user's raffles with their entries and results, one page at a time.
#include "Scripts/raffles/MyRafflesScript.h"
#include "scenes/PagedList.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"
#include "scenes/StandinScreen.h"

namespace kestrova::scenes {

using namespace scenekit;

namespace {

constexpr float kRowWidth = 500;
constexpr float kRowHeight = 80;

GameObject* MyRaffleRow(Engine& e, GameObject* parent) {
  GameObject* row = Panel(e, parent, "RaffleItem", {0, 0, kRowWidth, kRowHeight}, palette::kPanel);
  Label(e, row, "RaffleTxt", "", {14, 6, 330, 30}, 20, palette::kText, FontStyle::Bold, TextAlign::Left)->wrap = false;
  Label(e, row, "TimeTxt", "", {14, 42, 250, 26}, 16, palette::kMuted, FontStyle::Normal, TextAlign::Left);
  Label(e, row, "EntriesCaption", "Entries", {270, 42, 80, 26}, 16, palette::kMuted, FontStyle::Normal, TextAlign::Right);
  Label(e, row, "EntriesTxt", "", {354, 42, 60, 26}, 18, palette::kText, FontStyle::Bold, TextAlign::Right);
  Label(e, row, "ResultTxt", "", {340, 6, 146, 30}, 20, palette::kAccent, FontStyle::Bold, TextAlign::Right)->wrap = false;
  return row;
}

}  // namespace

void BuildTicketScene(Engine& e) {
  GameObject* canvas = ScreenCanvas(e, "My Raffles");
  AddNavigationBar(e, canvas);

  GameObject* area = Node(e, canvas, "MyRaffles", {20, 122, kRowWidth, 744});
  Text* pageLabel = Label(e, area, "PageTxt", "", {0, 2, 200, 32}, 18, palette::kMuted, FontStyle::Normal, TextAlign::Left);
  Button* previous = MakeButton(e, area, "PreviousPage", "▲", {380, 2, 56, 32}, Color::Rgb(54, 64, 100));
  Button* next = MakeButton(e, area, "NextPage", "▼", {444, 2, 56, 32}, Color::Rgb(54, 64, 100));
  GameObject* content = Node(e, area, "Content", {0, 44, kRowWidth, 7 * (kRowHeight + 8)});
  auto* list = content->AddComponent<PagedList>();
  list->itemHeight = kRowHeight;
  list->gap = 8;
  list->pageSize = 7;
  list->previousPage = previous;
  list->nextPage = next;
  list->pageLabel = pageLabel;

  auto* mine = Node(e, canvas, "MyRafflesScript", {})->AddComponent<MyRafflesScript>();
  mine->raffleItemPrefab = MyRaffleRow;
  mine->contentParent = content;
}

}  // namespace kestrova::scenes
