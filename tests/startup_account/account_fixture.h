// The fixture of the onboarding, sign-in and navigation tests: the app fixture pointed at a
// scripted server, with the stand-in Android bridge installed.
#pragma once

#include <string>

#include "platform/standins/android_bridge.h"
#include "tests/support/app_fixture.h"
#include "tests/support/fake_device.h"
#include "tests/support/script_server.h"

namespace kestrova::testing {

inline const std::string kCheckEmail = "/kestrova/check_email.php";
inline const std::string kLogin = "/kestrova/login.php";
inline const std::string kCheckRefCode = "/kestrova/check_ref_code.php";
inline const std::string kRandomRefCode = "/kestrova/get_random_refcode.php";
inline const std::string kRegister = "/kestrova/register_user.php";
inline const std::string kConsent = "/kestrova/update_privacy_terms.php";

class AccountTest : public AppFixture {
 protected:
  AccountTest() {
    UseBackend(server.base());
    android.SetSecureSetting("android_id", "a1b2c3d4e5f60718");
    Platform().android = &android;
  }

  // Loads `name` and runs the frames until its components have started.
  void Open(const std::string& name) {
    LoadScene(name);
    Step();
  }
  // Frames until a background scene load has been applied.
  void LetSceneLoad() {
    Step();
    Step();
  }
  std::string Scene() const { return engine->activeSceneName(); }

  ScriptServer server;
  StandinAndroidBridge android;
};

}  // namespace kestrova::testing
