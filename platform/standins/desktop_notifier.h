// Shows due notifications through the desktop's notification service (libnotify over D-Bus).
// The D-Bus calls run on a worker thread so that a slow or absent service never holds up the
// main loop; where no service answers (no session bus, as under xvfb), the notification is
// written to the log instead, from the main loop's Poll().
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/standins/local_notifications.h"

namespace kestrova {

class DesktopNotifier final : public NotificationPresenter {
 public:
  explicit DesktopNotifier(std::string appName = "Kestrova");
  ~DesktopNotifier() override;
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  void Present(const std::string& title, const std::string& text, const std::string& icon) override;
  void Poll() override;

 private:
  struct Item {
    std::string title, text, icon;
    bool shown = false;
    std::string why;
  };
  void Run();

  std::string appName_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Item> todo_;
  std::deque<Item> done_;
  bool stop_ = false;
  std::thread worker_;
};

}  // namespace kestrova
