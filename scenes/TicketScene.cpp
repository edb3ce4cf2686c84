// The tickets scene: the user's raffles with their entries and results, in a scrolling list.
#include "Scripts/raffles/MyRafflesScript.h"
#include "scenes/RowStack.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"
#include "scenes/StandinScreen.h"

namespace kestrova::scenes {

using namespace scenekit;

namespace {

constexpr float kRowWidth = 500;
constexpr float kRowHeight = 80;

// Template for one raffle row, handed to MyRafflesScript as a function. Its labels start blank and
// no component here holds them, so their names matter to code that looks them up.
GameObject* MyRaffleRow(Engine& e, GameObject* parent) {
  GameObject* row = Panel(e, parent, "RaffleItem", {0, 0, kRowWidth, kRowHeight}, palette::kPanel);
  // The name ends at 304 and the result starts at 306. With wrapping on, a long name could break
  // into a second line over the time label at 42.
  Label(e, row, "RaffleTxt", "", {14, 6, 290, 30}, 20, palette::kText, FontStyle::Bold, TextAlign::Left)->wrap = false;
  Label(e, row, "TimeTxt", "", {14, 42, 250, 26}, 16, palette::kMuted, FontStyle::Normal, TextAlign::Left);
  Label(e, row, "EntriesCaption", "Entries", {270, 42, 80, 26}, 16, palette::kMuted, FontStyle::Normal, TextAlign::Right);
  Label(e, row, "EntriesTxt", "", {354, 42, 60, 26}, 18, palette::kText, FontStyle::Bold, TextAlign::Right);
  Label(e, row, "ResultTxt", "", {306, 6, 180, 30}, 20, palette::kAccent, FontStyle::Bold, TextAlign::Right)->wrap = false;
  return row;
}

}  // namespace

void BuildTicketScene(Engine& e) {
  GameObject* canvas = ScreenCanvas(e, "My Raffles");
  AddNavigationBar(e, canvas);

  GameObject* area = Node(e, canvas, "MyRaffles", {20, 122, kRowWidth, 744});
  Button* previous = MakeButton(e, area, "PreviousPage", "▲", {380, 2, 56, 32}, palette::kSecondary);
  Button* next = MakeButton(e, area, "NextPage", "▼", {444, 2, 56, 32}, palette::kSecondary);
  // Where the first row goes; the rows cover it once there are any.
  Label(e, area, "EmptyTxt", "The raffles you join show here, with their results.", {0, 60, kRowWidth, 48}, 18,
        palette::kMuted);
  // Seven rows of 80 + 8 make the view 616 high, so it ends at 660 in the 744 high area.
  GameObject* content =
      ScrollingRows(e, area, "ListView", {0, 44, kRowWidth, 7 * (kRowHeight + 8)}, kRowHeight, 8, previous, next);

  // The script gets the content object that ScrollingRows returned, not the area, so that the rows
  // go inside the scrolling list.
  auto* mine = Node(e, canvas, "MyRafflesScript", {})->AddComponent<MyRafflesScript>();
  mine->raffleItemPrefab = MyRaffleRow;
  mine->contentParent = content;
}

}  // namespace kestrova::scenes
