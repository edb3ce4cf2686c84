#include "platform/standins/desktop_notifier.h"

#include <libnotify/notify.h>

#include <cstdlib>

#include "platform/log.h"

namespace kestrova {

DesktopNotifier::DesktopNotifier(std::string appName) : appName_(std::move(appName)) {
  worker_ = std::thread([this] { Run(); });
}

DesktopNotifier::~DesktopNotifier() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  worker_.join();
}

void DesktopNotifier::Present(const std::string& title, const std::string& text, const std::string& icon) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    todo_.push_back({title, text, icon, false, ""});
  }
  cv_.notify_all();
}

void DesktopNotifier::Poll() {
  std::deque<Item> done;
  {
    std::lock_guard<std::mutex> lock(mu_);
    done.swap(done_);
  }
  for (const Item& item : done) {
    if (item.shown)
      LogInfo("Notification shown: " + item.title + ": " + item.text);
    else
      LogInfo("Notification (" + item.why + "): " + item.title + ": " + item.text);
  }
}

void DesktopNotifier::Run() {
  bool initialised = false;
  bool unavailable = false;
  std::string unavailableWhy;
  for (;;) {
    Item item;
    {
      std::unique_lock<std::mutex> lock(mu_);
      cv_.wait(lock, [&] { return stop_ || !todo_.empty(); });
      if (stop_) break;
      item = std::move(todo_.front());
      todo_.pop_front();
    }
    if (!initialised && !unavailable) {
      // Without a session bus GLib would try to start one; there is no desktop to show on then.
      const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
      if (!bus || !*bus) {
        unavailable = true;
        unavailableWhy = "no desktop notification service";
      } else if (!notify_init(appName_.c_str())) {
        unavailable = true;
        unavailableWhy = "no desktop notification service";
      } else {
        initialised = true;
      }
    }
    if (unavailable) {
      item.why = unavailableWhy;
    } else {
      // An icon name the desktop does not know is simply not drawn.
      // Desktops read the body as markup: the server's text is shown as text, never as links or images.
      gchar* body = g_markup_escape_text(item.text.c_str(), -1);
      NotifyNotification* n = notify_notification_new(item.title.c_str(), body, item.icon.c_str());
      g_free(body);
      GError* error = nullptr;
      item.shown = notify_notification_show(n, &error);
      if (!item.shown) item.why = error && error->message ? error->message : "the desktop refused it";
      if (error) g_error_free(error);
      g_object_unref(G_OBJECT(n));
    }
    std::lock_guard<std::mutex> lock(mu_);
    done_.push_back(std::move(item));
  }
  if (initialised) notify_uninit();
}

}  // namespace kestrova
