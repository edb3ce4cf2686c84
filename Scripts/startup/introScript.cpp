/*
 * Waits delayInSeconds after Start, then routes on whether the email and lid keys both exist;
 * their values are not read.
 */
#include "Scripts/startup/introScript.h"

#include "platform/services.h"

namespace kestrova {

void introScript::Start() { Invoke("LoadNextScene", delayInSeconds, [this] { LoadNextScene(); }); }

void introScript::LoadNextScene() {
  if (Prefs().HasKey("email") && Prefs().HasKey("lid"))
    engine().LoadSceneAsync("MainScene");
  else
    engine().LoadSceneAsync("infoScene");
}

void introScript::deletePrefs() { Prefs().DeleteAll(); }

}  // namespace kestrova
