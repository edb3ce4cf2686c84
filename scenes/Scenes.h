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

#include <functional>

#include "platform/ui.h"

namespace kestrova {
class buttonScript;
class userDataScript;
class CopyToClipboard;
class SoundMusicToggleUI;
class ToastManager;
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

// Adds the rewarded-ad card (status label and watch button), its info and reward popups and
// loading panel under `canvas`, with the scene's rewarded-ad manager wired to `profile`.
void AddRewardedAd(Engine& e, GameObject* canvas, userDataScript* profile);
// Adds the periodic raffles (the panel with its locked, loading and join popups, opened by a
// button beside the raffle list's heading) and their start-up sync under `canvas` of the home
// scene; call after AddRaffleList, so that the panel covers the list.
void AddPeriodicRaffles(Engine& e, GameObject* canvas);

// Adds the navigation bar along the bottom of `canvas` (the bottom 84 units): buttons to the home,
// tickets, missions, winners, wallet and profile scenes and the mini-game launcher. Returns the
// bar's buttonScript so that the scene can wire its popups to the same copy.
buttonScript* AddNavigationBar(Engine& e, GameObject* canvas);

// Adds the won-tickets popup (hidden) and its component under `canvas`: when the scene starts it
// announces the tickets the mini-game won since the last announcement.
void AddTicketPopup(Engine& e, GameObject* canvas);

// Fills the profile's "My referrals" popup (the invite link and the referral list) and adds the
// invite hand-off that presses the profile's referral button; call after the profile is built.
void AddProfileReferrals(Engine& e, GameObject* canvas, buttonScript* buttons);

// Adds the home scene's reward popups (granted rewards, the ad reward) under `canvas`.
void AddRewardPopups(Engine& e, GameObject* canvas);

// Starts what lives for the whole run: the music manager with both areas' music, the
// notification manager and the notification permission check (the first scene calls it).
void AddBackgroundServices(Engine& e);
// The notification permission request without a check first.
void AddNotificationPermissionRequest(Engine& e);

// The settings popup (hidden) under `canvas`, with its close button running `onClose`.
GameObject* AddSettingsPopup(Engine& e, GameObject* canvas, std::function<void()> onClose);
// The scene's toast panel (hidden) and its toast manager; add it last so that it draws on top.
ToastManager* AddToastPanel(Engine& e, GameObject* canvas);
// Makes a label tappable: a tap copies its text and shows the toast.
CopyToClipboard* MakeCopyable(Text* label);
// The "Sound ON"/"Music ON" text buttons side by side in `rect` under `parent`, with a sound
// manager for the scene's popup sounds.
SoundMusicToggleUI* AddSoundMusicButtons(Engine& e, GameObject* parent, UiRect rect);

}  // namespace kestrova::scenes
