// What every backend request shares: the base path, the application-key header, the form body
// and the transfer-success test. Each component builds its own requests from these.
#pragma once

#include <string>
#include <string_view>

#include "platform/http.h"

namespace kestrova {

inline constexpr std::string_view kAuthKeyHeader = "X-Auth-Key";
inline constexpr std::string_view kApiKeyHeader = "X-API-KEY";

// The backend base path (ending in "/kestrova/") followed by the endpoint's file name.
std::string BackendUrl(std::string_view file);

// GET with no query and no body; the X-Auth-Key header unless `withAppKey` is false.
HttpRequest BackendGet(std::string url, bool withAppKey = true);
// POST of a url-encoded form with the X-Auth-Key header.
HttpRequest BackendPostForm(std::string url, const Form& form);
// POST of a url-encoded form with no key header, or with the headers given.
HttpRequest PostForm(std::string url, const Form& form,
                     std::vector<std::pair<std::string, std::string>> headers = {});

}  // namespace kestrova
