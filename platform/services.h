// The platform services a component reaches, the way a phone's engine offers them as globals.
// The app fills them once at start; each test fixture fills them with its own instances.
#pragma once

#include "platform/android.h"
#include "platform/clock.h"
#include "platform/culture.h"
#include "platform/device.h"
#include "platform/http.h"
#include "platform/notifications.h"
#include "platform/prefs.h"
#include "platform/settings.h"

namespace kestrova {

struct Services {
  ClockSource* clock = nullptr;
  HttpClient* http = nullptr;
  PrefStore* prefs = nullptr;
  DeviceInfo* device = nullptr;
  const BuildSettings* settings = nullptr;
  const Culture* culture = nullptr;  // the device culture; invariant when unset
  AndroidBridge* android = nullptr;  // none off Android unless a stand-in is installed
  LocalNotifications* notifications = nullptr;  // none unless a service (or stand-in) is installed
};

Services& Platform();

// Shorthands; each expects its service to be set.
inline PrefStore& Prefs() { return *Platform().prefs; }
inline HttpClient& Http() { return *Platform().http; }
inline DeviceInfo& Device() { return *Platform().device; }
inline const BuildSettings& Settings() { return *Platform().settings; }
// May be nullptr: callers handle a platform without the bridge.
inline AndroidBridge* Android() { return Platform().android; }
inline const Culture& DeviceCulture() { return Platform().culture ? *Platform().culture : Culture::Invariant(); }

}  // namespace kestrova
