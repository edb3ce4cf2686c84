// The kestrova executable: settings errors stop it with one line and exit code 2; SIGINT and
// SIGTERM end it cleanly with the store saved.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Outcome {
  // Keeps -1 when the process had to be killed, so such a run does not match an expected exit
  // code.
  int exitCode = -1;
  std::string err;
};

// Runs the app in a child process with its stderr on a pipe. Call Finish once: it reaps the child,
// reads the pipe to its end and closes it.
class AppProcess {
 public:
  explicit AppProcess(std::vector<std::string> args) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], STDERR_FILENO);
      close(fds[0]);
      close(fds[1]);
      std::vector<char*> argv;
      static std::string binary = KESTROVA_APP_BINARY;
      argv.push_back(binary.data());
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      // Done in the child only, so the app finds no display to open a window on while the test's
      // own environment stays as it was.
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      execv(binary.c_str(), argv.data());
      // Reached only if execv fails. _exit skips the test program's exit handlers, which the
      // forked copy must not run as well.
      _exit(127);
    }
    // If the parent kept its write end open, the read loop in Finish would never see the end of
    // the pipe.
    close(fds[1]);
    errFd_ = fds[0];
  }
  void Signal(int sig) { kill(pid_, sig); }
  // Waits up to `seconds` for the exit; kills it after that.
  Outcome Finish(double seconds = 10) {
    Outcome r;
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        r.err = "(killed: did not exit)";
        return r;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    char buf[4096];
    for (ssize_t n; (n = read(errFd_, buf, sizeof buf)) > 0;) r.err.append(buf, n);
    close(errFd_);
    // A death by signal is reported as shells do, for example 128 + 15 = 143 for SIGTERM, so it
    // cannot pass for a normal exit with 0 or 2.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
  }

 private:
  pid_t pid_ = -1;
  int errFd_ = -1;
};

class AppCli : public ::testing::Test {
 protected:
  // The process id in the name keeps test programs running at the same time out of each other's
  // files.
  AppCli() : dir_(fs::temp_directory_path() / ("kestrova-cli-" + std::to_string(getpid()))) {
    fs::create_directories(dir_);
  }
  ~AppCli() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
    return (dir_ / name).string();
  }
  fs::path dir_;
};

const char* kGoodSettings = R"({"backend_base_url":"http://127.0.0.1:9/kestrova/","app_key":"k","app_version":"1.0.0",
  "probe_url":"http://127.0.0.1:9/probe","airplane_mode":true})";

TEST_F(AppCli, SettingsProblemsStopWithOneLineAndCodeTwo) {
  struct Case {
    const char* name;
    const char* text;  // nullptr: the file does not exist
    const char* mentions;
  };
  const Case cases[] = {
      {"missing.json", nullptr, "missing.json"},
      {"broken.json", "{\"backend_base_url\": ", "broken.json"},
      {"array.json", "[1,2]", "array.json"},
      {"nokey.json", R"({"backend_base_url":"http://x/kestrova/","app_version":"1"})", "app_key"},
      {"badlevel.json", R"({"backend_base_url":"http://x/kestrova/","app_key":"k","app_version":"1","api_level":"high"})", "api_level"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = c.text ? Write(c.name, c.text) : (dir_ / c.name).string();
    AppProcess app({"--settings", path, "--data-dir", (dir_ / "data").string(), "--headless"});
    Outcome r = app.Finish();
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
  }
}

TEST_F(AppCli, BadOverrideAndUnknownFlag) {
  std::string settings = Write("s.json", kGoodSettings);
  // The cases are a value that is not a number, a --set without an equals sign, and an unknown
  // flag.
  for (std::vector<std::string> args : {std::vector<std::string>{"--settings", settings, "--set", "api_level=abc"},
                                        std::vector<std::string>{"--settings", settings, "--set", "novalue"},
                                        std::vector<std::string>{"--bogus"}}) {
    AppProcess app(args);
    EXPECT_EQ(app.Finish().exitCode, 2);
  }
}

TEST_F(AppCli, SignalsEndTheRunWithTheStoreSaved) {
  std::string settings = Write("s.json", kGoodSettings);
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    // A directory per signal: with a shared one the second run would find the first run's
    // prefs.sqlite and end the wait below at once.
    fs::path data = dir_ / ("data" + std::to_string(sig));
    AppProcess app({"--settings", settings, "--data-dir", data.string(), "--headless"});
    for (int i = 0; i < 250 && !fs::exists(data / "prefs.sqlite"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The file shows that the store has been created, not that the boot has finished; the extra
    // second gives the expected log lines time to come.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    app.Signal(sig);
    Outcome r = app.Finish();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("info: Kestrova stopped; preferences saved."), std::string::npos) << r.err;
    // Airplane mode: the boot controller logs and stops before any request.
    EXPECT_NE(r.err.find("warning: İnternet bağlantısı yok, API çağrısı yapılmayacak."), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(data / "prefs.sqlite"));
  }
}

}  // namespace
