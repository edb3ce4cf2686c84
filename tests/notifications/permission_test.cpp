/*
 * Checks when two components ask for Android's notification permission, and that a failing bridge
 * stops them without a log line. Both ask from API level 33 on, but NotificationPermission first
 * checks whether the permission is granted, while NotificationPermissionManager asks without
 * checking. Components reach the bridge through Platform().android, so a test sets that pointer
 * before it starts a component and puts the fixture's bridge back at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Scripts/notifications/NotificationPermission.h"
#include "Scripts/notifications/NotificationPermissionManager.h"
#include "platform/standins/android_bridge.h"
#include "tests/support/app_fixture.h"

namespace kestrova::testing {
namespace {

using Request = StandinAndroidBridge::PermissionRequest;
const std::vector<std::string> kPermission = {"android.permission.POST_NOTIFICATIONS"};

class PermissionTest : public AppFixture {
 protected:
  PermissionTest() { Platform().android = &bridge; }

  template <class T>
  void StartComponent() {
    // Building only adds the component; the Step() after it is what lets it start.
    engine->Build([&] { engine->CreateObject("Permission")->AddComponent<T>(); });
    Step();
  }

  StandinAndroidBridge bridge;
};

TEST_F(PermissionTest, ByApiLevelAndPermissionState) {
  struct Case {
    int level;
    bool granted;
    std::vector<Request> checked;  // NotificationPermission's requests
    std::vector<Request> unchecked;  // NotificationPermissionManager's requests
    // Checks made by NotificationPermission: none at level 32, because the level is tested first.
    size_t checks;
  } cases[] = {
      {32, false, {}, {}, 0},
      {33, true, {}, {{"Activity", kPermission, 0}}, 1},
      {33, false, {{"ActivityCompat", kPermission, 1}}, {{"Activity", kPermission, 0}}, 1},
      {34, false, {{"ActivityCompat", kPermission, 1}}, {{"Activity", kPermission, 0}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("API " + std::to_string(c.level) + (c.granted ? " granted" : " not granted"));
    {
      // Each component gets its own bridge, so the counts start from zero.
      StandinAndroidBridge fresh;
      fresh.SetApiLevel(c.level);
      fresh.SetPermissionGranted(kPermission[0], c.granted);
      Platform().android = &fresh;
      StartComponent<NotificationPermission>();
      EXPECT_EQ(fresh.apiLevelReads(), 1);
      EXPECT_EQ(fresh.permissionChecks().size(), c.checks);
      EXPECT_EQ(fresh.permissionRequests(), c.checked);
    }
    {
      StandinAndroidBridge fresh;
      fresh.SetApiLevel(c.level);
      fresh.SetPermissionGranted(kPermission[0], c.granted);
      Platform().android = &fresh;
      StartComponent<NotificationPermissionManager>();
      EXPECT_EQ(fresh.apiLevelReads(), 1);
      EXPECT_TRUE(fresh.permissionChecks().empty());
      EXPECT_EQ(fresh.permissionRequests(), c.unchecked);
    }
    // The row's bridges are gone, so the pointer goes back to one that lives as long as the
    // fixture.
    Platform().android = &bridge;
  }
}

TEST_F(PermissionTest, AFailingBridgeEndsTheStartQuietly) {
  struct Case {
    const char* what;
    bool failLevel;
    bool failActivity;
  } cases[] = {{"the level cannot be read", true, false}, {"no current activity", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StandinAndroidBridge fresh;
    fresh.SetApiLevel(34);
    fresh.FailApiLevel(c.failLevel);
    fresh.FailActivity(c.failActivity);
    Platform().android = &fresh;
    ClearLogs();
    StartComponent<NotificationPermission>();
    StartComponent<NotificationPermissionManager>();
    Step();
    EXPECT_TRUE(fresh.permissionRequests().empty());
    // A failure halfway must still release the references taken before it.
    EXPECT_EQ(fresh.openReferences(), 0);
    EXPECT_TRUE(logs().empty());
  }
  Platform().android = nullptr;
  StartComponent<NotificationPermission>();  // off Android: nothing to ask
  Platform().android = &bridge;
}

TEST_F(PermissionTest, TheUsersAnswerComesFromTheSettings) {
  BuildSettings s;
  s.api_level = 33;
  // Makes the bridge answer the request itself, so the first start leaves the permission granted.
  s.extra["permission_request_answer"] = "grant";
  StandinAndroidBridge answering(s);
  Platform().android = &answering;
  StartComponent<NotificationPermission>();
  EXPECT_EQ(answering.permissionRequests().size(), 1u);
  // The next start finds it granted and asks no more.
  StartComponent<NotificationPermission>();
  EXPECT_EQ(answering.permissionRequests().size(), 1u);
  // Both starts use the same bridge: each makes a check, but only the first makes a request.
  EXPECT_EQ(answering.permissionChecks().size(), 2u);

  BuildSettings g;
  g.extra["notification_permission"] = "granted";
  StandinAndroidBridge granted(g);
  // 0 is Android's PERMISSION_GRANTED.
  EXPECT_EQ(granted.CheckSelfPermission(kPermission[0]), 0);
  Platform().android = &bridge;
}

}  // namespace
}  // namespace kestrova::testing
