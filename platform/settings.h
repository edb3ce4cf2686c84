// The build settings and what the phone reports of itself, read from one JSON settings file with
// command-line overrides. Shared by the app and the stand-in backend.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace kestrova {

struct BuildSettings {
  std::string backend_base_url;  // ends with "/kestrova/"
  std::string app_key;           // application key: X-Auth-Key and mini-game signing key
  std::string probe_url;         // public web address probed for connectivity
  std::string website_url;       // root of the product web site; its pages have fixed names
  std::string store_url;         // store page of com.brackwell.kestrova
  std::string referral_site;     // root of the referral site; links are <root>/ref/<code>
  std::string qr_service_url;    // QR-code image service root
  std::string interstitial_ad_unit;
  std::string rewarded_ad_unit;
  std::string minigame_rewarded_ad_unit;
  std::string app_version;
  std::string ca_file;  // extra trust anchors for HTTPS (a local backend's CA); "" = system only

  // What the phone reports of itself.
  std::string culture = "invariant";
  int api_level = 34;
  bool airplane_mode = false;
  std::string android_id;

  // Anything else in the file, for stand-ins that take their own settings (ads, audio, ...).
  std::map<std::string, std::string> extra;
};

struct SettingsResult {
  std::optional<BuildSettings> settings;
  std::string error;  // one line naming the file and the problem when settings is empty
};

// Reads `path` (JSON object; string members, numbers and booleans allowed), then applies each
// "KEY=VALUE" override in order. Unknown keys go to `extra`.
SettingsResult LoadBuildSettings(const std::string& path, const std::map<std::string, std::string>& overrides);
SettingsResult ParseBuildSettings(const std::string& jsonText, const std::string& nameForErrors,
                                  const std::map<std::string, std::string>& overrides);

}  // namespace kestrova
