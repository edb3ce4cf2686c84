// The scene builders and the build list.
//
// Build list (build index: scene name):
//   0: "BootScene"  the boot controller and its panels, with the connectivity panel
//   1: "infoScene"  onboarding
//   2: "loginScene" sign-in and registration
//   3: "MainScene"  the home scene with the profile
//   4: "mainScene"          the home scene again (BuildMainScene)
//   5: "registerScene"      sign-in and registration again (BuildLoginScene)
//   6: "ticketScene"        tickets
//   7: "wallletScene"       the wallet (three l's: the name the navigation loads)
//   8: "profileScene"       the profile (BuildProfileScene)
//   9: "ProfileScene"       the profile again (BuildProfileScene)
//  10: "winnerScene"        winners
//  11: "missionScene"       daily missions
//  12: "FlappyGameMainMenu" the mini-game's menu
//  13: "FlappyGame"         the mini-game's play scene
//
// Scene names are case-sensitive, and each name a button loads needs its own entry. Names that
// mean the same screen share one builder and so build the same scene under two build indices:
// "MainScene" (boot, sign-in) and "mainScene" (navigation bar, mini-game exit) are the home
// scene; "profileScene" (navigation bar) and "ProfileScene" (the periodic raffles' invite) are
// the profile; "registerScene" (the navigation's register button) is the sign-in and
// registration scene. The mini-game's way back by build index returns to whichever of the two
// entries it was launched from, which builds the same screen.
#pragma once

#include "platform/engine.h"

namespace kestrova {
class buttonScript;
}

namespace kestrova::scenes {

inline constexpr const char* kBootScene = "BootScene";

void BuildBootScene(Engine& e);
void BuildInfoScene(Engine& e);
void BuildLoginScene(Engine& e);
void BuildMainScene(Engine& e);
void BuildTicketScene(Engine& e);
void BuildWalletScene(Engine& e);
void BuildProfileScene(Engine& e);
void BuildWinnerScene(Engine& e);
void BuildMissionScene(Engine& e);
void BuildFlappyGameMainMenu(Engine& e);
void BuildFlappyGame(Engine& e);

// Registers every scene in build-list order; the first is the one the app opens.
void RegisterScenes(Engine& e);

// Adds the no-internet panel and its connectivity component under `canvas`.
GameObject* AddConnectivityPanel(Engine& e, GameObject* canvas);

// Adds the raffle list (cards, details, join, success and banned popups) and the scene's sound
// manager and click sounds under `canvas` of the home scene.
void AddRaffleList(Engine& e, GameObject* canvas);

// Adds the navigation bar along the bottom of `canvas` (the bottom 84 units): buttons to the home,
// tickets, missions, winners, wallet and profile scenes and the mini-game launcher. Returns the
// bar's buttonScript so that the scene can wire its popups to the same copy.
buttonScript* AddNavigationBar(Engine& e, GameObject* canvas);

}  // namespace kestrova::scenes
