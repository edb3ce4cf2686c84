// get_notifications.php: the list that phones schedule.
#include <filesystem>

#include "backend/seed.h"
#include "tests/backend/backend_fixture.h"

namespace kestrova::backend::testing {
namespace {

class NotificationsTest : public BackendTest {
 protected:
  // With id 0 the store picks the id, which is returned here. The repeat is in minutes, and 0
  // means the notification fires once.
  int64_t Add(const std::string& message, int64_t fireAt, int64_t repeat = 0, bool active = true, int64_t id = 0) {
    std::string error;
    auto added = server_->store().AddNotification({id, "Title " + message, message, fireAt, repeat, active}, &error);
    // EXPECT and not ASSERT, because the ASSERT macros can only be used in functions that return
    // void. A failed insert is reported here and the test goes on with id 0.
    EXPECT_TRUE(added) << error;
    return added.value_or(0);
  }
  // Keeps the order of the list, so a comparison checks sorting as well as content. An entry
  // without a message shows up as "?" and fails the comparison.
  std::vector<std::string> Messages(const json& list) {
    std::vector<std::string> out;
    for (const json& n : list) out.push_back(n.value("message", "?"));
    return out;
  }
};

TEST_F(NotificationsTest, ABareListOfWhatIsStillToCome) {
  Add("future one-off", now_ + 3600);
  // Its first time is three days back, but a repeat of 1440 minutes, one day, means that it still
  // has firings to come.
  int64_t daily = Add("past but repeating", now_ - 86400 * 3, 1440);
  Add("past one-off", now_ - 60);
  Add("exactly now", now_);
  Add("switched off", now_ + 60, 0, false);
  Add("earlier future", now_ + 60);

  // Three of the six entries drop out: the past one-off, the one due exactly now, since a single
  // firing must lie in the future, and the inactive one.
  Reply r = Get("get_notifications.php");
  ASSERT_EQ(r.status, 200);
  json list = r.Json();
  ASSERT_TRUE(list.is_array()) << r.body;
  // Sorted by stored fire time and not by insertion: the daily one began three days ago and comes
  // first, and the one due in a minute precedes the one due in an hour, which was added first.
  EXPECT_EQ(Messages(list), (std::vector<std::string>{"past but repeating", "earlier future", "future one-off"}));
  const json& first = list[0];
  EXPECT_EQ(first["id"], daily);
  EXPECT_EQ(first["title"], "Title past but repeating");
  // The time sent is the stored first firing, not the next one. The reader has to work out later
  // firings from repeat_minutes.
  EXPECT_EQ(first["fire_time_utc"], FormatUtc(now_ - 86400 * 3));
  EXPECT_EQ(first["repeat_minutes"], 1440);
}

TEST_F(NotificationsTest, NothingActiveIsAnEmptyList) {
  Add("gone", now_ - 1);
  Reply r = Get("get_notifications.php");
  EXPECT_EQ(r.status, 200);
  // Compared as text, so neither null nor a wrapping object would pass.
  EXPECT_EQ(r.body, "[]");
}

TEST_F(NotificationsTest, AWrongOrMissingKeyIsRefused) {
  Add("secret", now_ + 60);
  for (Key k : {Key::Missing, Key::Wrong}) {
    Reply r = Get("get_notifications.php", k);
    EXPECT_EQ(r.status, 401);
    // A refusal must not give away the content of a notification either.
    EXPECT_EQ(r.body.find("secret"), std::string::npos);
  }
}

TEST_F(NotificationsTest, IdsAndMinutesStayWithinWhatPhonesRead) {
  std::string error;
  Store& store = server_->store();
  // 2147483647 is the largest signed 32-bit value. Ids and repeats one above it are refused, and
  // the largest id itself is accepted below.
  EXPECT_FALSE(store.AddNotification({2147483648LL, "", "too big", now_, 0, true}, &error));
  EXPECT_FALSE(store.AddNotification({0, "", "negative repeat", now_, -5, true}, &error));
  EXPECT_FALSE(store.AddNotification({0, "", "huge repeat", now_, 2147483648LL, true}, &error));
  EXPECT_TRUE(store.AddNotification({2147483647LL, "", "largest id", now_ + 1, 0, true}, &error)) << error;
  // The id was taken by the line before. A duplicate is refused and does not replace the existing
  // entry.
  EXPECT_FALSE(store.AddNotification({2147483647LL, "", "taken", now_ + 1, 0, true}, &error));
}

TEST_F(NotificationsTest, TheDemoSeedHasARepeatingNotification) {
  Store& store = server_->store();
  // Three parent_path steps lead from this source file through tests/backend and tests to the
  // directory that holds backend/seed. Moving the file to another depth breaks the path.
  SeedResult seeded = ApplySeedFile(store, std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().string() + "/backend/seed/demo.json", 1000, now_);
  ASSERT_TRUE(seeded.status.ok) << seeded.status.error;
  Reply r = Get("get_notifications.php");
  json list = r.Json();
  ASSERT_TRUE(list.is_array());
  ASSERT_GE(list.size(), 2u);
  bool repeating = false, oneOff = false;
  // The conditional picks which of the two flags is assigned, so each entry sets exactly one of
  // them.
  for (const json& n : list) (n["repeat_minutes"].get<int64_t>() > 0 ? repeating : oneOff) = true;
  EXPECT_TRUE(repeating);
  EXPECT_TRUE(oneOff);
}

}  // namespace
}  // namespace kestrova::backend::testing
