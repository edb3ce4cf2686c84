// The scene builders and the build list.
//
// Build list (build index: scene name):
//   0: "BootScene"  the boot controller and its panels, with the connectivity panel
//   1: "infoScene"  onboarding
//   2: "loginScene" sign-in and registration
//   3: "MainScene"  the home scene with the profile
#pragma once

#include "platform/engine.h"

namespace kestrova::scenes {

inline constexpr const char* kBootScene = "BootScene";

void BuildBootScene(Engine& e);
void BuildInfoScene(Engine& e);
void BuildLoginScene(Engine& e);
void BuildMainScene(Engine& e);

// Registers every scene in build-list order; the first is the one the app opens.
void RegisterScenes(Engine& e);

// Adds the no-internet panel and its connectivity component under `canvas`.
void AddConnectivityPanel(Engine& e, GameObject* canvas);

}  // namespace kestrova::scenes
