/*
 * Builds the bar at the bottom of a screen from a table of items, each with its caption, the
 * scenes in which it is current and its click action. The actions go to two components placed on
 * the bar itself, so they live as long as the bar does. The scene component is returned so that a
 * screen can hang its own popups and labels on it, as the profile screen does.
 */
#include <functional>
#include <iterator>
#include <string_view>

#include "Scripts/startup/HomeController.h"
#include "Scripts/startup/buttonScript.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"

namespace kestrova::scenes {

using namespace scenekit;

namespace {

constexpr float kBarHeight = 84;

struct NavItem {
  const char* object;
  const char* label;
  // The scenes in which this item is the current one, drawn highlighted ("" for none).
  std::string_view currentIn[2];
  std::function<void()> onClick;
};

}  // namespace

buttonScript* AddNavigationBar(Engine& e, GameObject* canvas) {
  GameObject* bar = Panel(e, canvas, "NavigationBar", {0, kHeight - kBarHeight, kWidth, kBarHeight}, palette::kPanel);
  auto* buttons = bar->AddComponent<buttonScript>();
  auto* home = bar->AddComponent<HomeController>();

  const NavItem items[] = {
      {"HomeButton", "Home", {"MainScene", "mainScene"}, [buttons] { buttons->main(); }},
      {"TicketButton", "Tickets", {"ticketScene", ""}, [buttons] { buttons->ticket(); }},
      {"MissionsButton", "Missions", {"missionScene", ""}, [buttons] { buttons->missions(); }},
      {"PlayButton", "Play", {"", ""}, [home] { home->StartFlappyGame(); }},
      {"WinnersButton", "Winners", {"winnerScene", ""}, [buttons] { buttons->winner(); }},
      {"WalletButton", "Wallet", {"wallletScene", ""}, [buttons] { buttons->wallet(); }},
      {"ProfileButton", "Profile", {"profileScene", "ProfileScene"}, [buttons] { buttons->profile(); }},
  };
  const int count = static_cast<int>(std::size(items));
  const float slot = kWidth / count;
  for (int i = 0; i < count; ++i) {
    bool current = false;
    // Names are compared exactly, case included, which is why Home lists two spellings. Empty
    // entries are skipped, so Play is not marked current even if the active scene name is empty.
    for (std::string_view name : items[i].currentIn) current = current || (!name.empty() && e.activeSceneName() == name);
    // Wrapping the name in a string_view compares characters, not pointers. Play is tested first
    // and keeps its accent colour in every scene.
    Color color = items[i].object == std::string_view("PlayButton") ? palette::kAccent
                  : current                                         ? palette::kButton
                                                                    : palette::kPanel;
    Button* b = MakeButton(e, bar, items[i].object, items[i].label, {i * slot + 2, 8, slot - 4, kBarHeight - 16}, color);
    // Seven slots of 77 units: "Missions" and "Winners" fit on one line at 14.
    if (Text* label = ButtonLabel(b)) label->fontSize = 14;
    b->onClick.Bind(items[i].onClick);
  }
  return buttons;
}

}  // namespace kestrova::scenes
