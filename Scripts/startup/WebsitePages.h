// Pages of the product web site. Only the site's root is a build setting; the page names are the
// site's own and fixed.
#pragma once

#include <string>
#include <string_view>

#include "platform/services.h"

namespace kestrova {

// The root of the product web site followed by `page` ("privacy_policy.html").
inline std::string WebsitePage(std::string_view page) {
  std::string root = Settings().website_url;
  if (!root.empty() && root.back() != '/') root += '/';
  return root + std::string(page);
}

}  // namespace kestrova
