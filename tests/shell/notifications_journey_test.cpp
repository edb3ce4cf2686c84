// The notification schedule across runs of the real app: `kestrova` starts against the stand-in
// backend, schedules the server's list in its data folder, shows a notification that falls due
// while it runs (on the desktop's notification service, or in the log where none answers), and
// after a restart whose fetch fails the schedule is still there. The test reads the schedule
// from the data folder directly. Runs under the virtual display with the other window journeys.
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backend/server.h"
#include "platform/shell/window.h"

namespace kestrova::shell {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAppKey = "NotificationJourneyKey0123456789ab";

void Sleep(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

bool WaitFor(const std::function<bool()>& done, double seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    Sleep(0.1);
  }
  return done();
}

// Rows of a query on the app's notification file, each row's columns joined by '|'.
std::vector<std::string> Query(const fs::path& file, const char* sql) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return rows;
  }
  sqlite3_busy_timeout(db, 2000);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        if (i) row += '|';
        const unsigned char* t = sqlite3_column_text(st, i);
        row += t ? reinterpret_cast<const char*>(t) : "NULL";
      }
      rows.push_back(row);
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

bool Contains(const std::vector<std::string>& rows, const std::string& part) {
  for (const std::string& r : rows)
    if (r.find(part) != std::string::npos) return true;
  return false;
}

class AppWindowJourneyNotifications : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!DisplayAnnounced()) GTEST_SKIP() << "no display; the window journeys run under xvfb-run";
    root = fs::temp_directory_path() / ("kestrova-notification-journey-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "data");
    StartBackend();
  }

  void TearDown() override {
    if (app > 0) {
      ::kill(app, SIGKILL);
      ::waitpid(app, nullptr, 0);
    }
    if (server) server->Stop();
    if (HasFailure() && fs::exists(root / "app.log")) std::fprintf(stderr, "--- app log ---\n%s\n", Log().c_str());
    if (!HasFailure()) fs::remove_all(root);
  }

  void StartBackend() {
    backend::ServerOptions o;
    o.app_key = kAppKey;
    o.seed_path = std::string(KESTROVA_SOURCE_DIR) + "/backend/seed/demo.json";
    o.password_iterations = 1000;
    o.log = [](const std::string&) {};
    server = std::make_unique<backend::Server>(o);
    ASSERT_TRUE(server->Start()) << "backend did not start";
    const std::string base = "http://127.0.0.1:" + std::to_string(server->port()) + "/";
    std::ofstream(root / "settings.json") << "{\n"
        << "  \"backend_base_url\": \"" << base << "kestrova/\",\n"
        << "  \"app_key\": \"" << kAppKey << "\",\n"
        << "  \"probe_url\": \"" << base << "probe\",\n"
        << "  \"website_url\": \"" << base << "\",\n"
        << "  \"app_version\": \"1.0.0\",\n"
        << "  \"culture\": \"en-US\"\n"
        << "}\n";
  }

  void StartApp() {
    app = ::fork();
    if (app == 0) {
      int fd = ::open((root / "app.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      std::string settings = (root / "settings.json").string(), data = (root / "data").string();
      ::execl(KESTROVA_APP_BINARY, "kestrova", "--settings", settings.c_str(), "--data-dir", data.c_str(), nullptr);
      ::_exit(127);
    }
    ASSERT_GT(app, 0);
  }

  // Ends the app as Ctrl+C does and waits for it.
  void StopApp() {
    ::kill(app, SIGTERM);
    int status = -1;
    ASSERT_TRUE(WaitFor([&] { return ::waitpid(app, &status, WNOHANG) == app; }, 10)) << "the app did not end";
    app = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  std::string Log() const {
    std::ifstream in(root / "app.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path Schedule() const { return root / "data" / "notifications.sqlite"; }
  std::vector<std::string> Pending() const {
    return Query(Schedule(), "SELECT text, repeat_minutes FROM scheduled ORDER BY fire_time_utc, id");
  }

  fs::path root;
  std::unique_ptr<backend::Server> server;
  pid_t app = 0;
};

TEST_F(AppWindowJourneyNotifications, TheScheduleSurvivesARestartAndADueNotificationIsShown) {
  std::string error;
  ASSERT_TRUE(server->store().AddNotification({0, "Soon", "Due a second later", std::time(nullptr) + 2, 0, true}, &error))
      << error;

  StartApp();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitFor([&] { return Contains(Pending(), "Weekend bonus"); }, 15)) << "nothing was scheduled";
  auto first = Pending();
  EXPECT_TRUE(Contains(first, "A new daily raffle has started!|1440"));
  EXPECT_TRUE(Contains(first, "Your daily missions are waiting|NULL"));

  // Due while the app runs: shown (or logged where no desktop service answers), noted, and gone
  // from the schedule.
  ASSERT_TRUE(WaitFor([&] { return Contains(Query(Schedule(), "SELECT title, text FROM delivered"), "Soon|Due a second later"); }, 15));
  EXPECT_FALSE(Contains(Pending(), "Due a second later"));
  EXPECT_TRUE(WaitFor([&] { return Log().find(": Soon: Due a second later") != std::string::npos; }, 5));
  StopApp();
  ASSERT_FALSE(HasFatalFailure());
  auto afterRun = Pending();

  // The next start cannot reach the server: the fetch fails and the schedule stays as it was.
  server->Stop();
  StartApp();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(WaitFor([&] { return Log().find("error: Notification fetch failed: ") != std::string::npos; }, 20));
  EXPECT_EQ(Pending(), afterRun);
  EXPECT_EQ(afterRun.size(), 3u);
  StopApp();
}

}  // namespace
}  // namespace kestrova::shell
