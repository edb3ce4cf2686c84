/*
 * Builds the backend's addresses and requests without sending them. BackendPostForm goes through
 * PostForm, so the body's encoding and its content type are set in one place.
 */
#include "Scripts/session/BackendRequests.h"

#include "platform/services.h"

namespace kestrova {

std::string BackendUrl(std::string_view file) {
  std::string base = Settings().backend_base_url;
  // A missing slash is added, so the base "a/b" and the file "x.php" give "a/b/x.php"; an empty
  // base leaves the bare file name.
  if (!base.empty() && base.back() != '/') base += '/';
  return base + std::string(file);
}

HttpRequest BackendGet(std::string url, bool withAppKey) {
  HttpRequest r;
  r.method = "GET";
  r.url = std::move(url);
  if (withAppKey) r.headers.emplace_back(kAuthKeyHeader, Settings().app_key);
  return r;
}

HttpRequest PostForm(std::string url, const Form& form, std::vector<std::pair<std::string, std::string>> headers) {
  HttpRequest r;
  r.method = "POST";
  r.url = std::move(url);
  r.headers = std::move(headers);
  r.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  r.body = form.Encode();
  return r;
}

HttpRequest BackendPostForm(std::string url, const Form& form) {
  return PostForm(std::move(url), form, {{std::string(kAuthKeyHeader), Settings().app_key}});
}

}  // namespace kestrova
