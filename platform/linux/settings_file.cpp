// Build settings from one JSON file plus overrides. Error texts name the file and the member, never
// a value: the file holds the application key.
#include <charconv>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/json.h"
#include "platform/settings.h"

namespace kestrova {
namespace {

// Ties a JSON member name to the BuildSettings field it fills, so the file and the overrides share
// one table.
struct StringField {
  const char* name;
  std::string BuildSettings::*member;
};

// A name missing from this table is not an error: its value ends up in `extra`. api_level and
// airplane_mode are handled separately because they are not text.
const StringField kStringFields[] = {
    {"backend_base_url", &BuildSettings::backend_base_url},
    {"app_key", &BuildSettings::app_key},
    {"probe_url", &BuildSettings::probe_url},
    {"website_url", &BuildSettings::website_url},
    {"store_url", &BuildSettings::store_url},
    {"referral_site", &BuildSettings::referral_site},
    {"qr_service_url", &BuildSettings::qr_service_url},
    {"interstitial_ad_unit", &BuildSettings::interstitial_ad_unit},
    {"rewarded_ad_unit", &BuildSettings::rewarded_ad_unit},
    {"minigame_rewarded_ad_unit", &BuildSettings::minigame_rewarded_ad_unit},
    {"app_version", &BuildSettings::app_version},
    {"ca_file", &BuildSettings::ca_file},
    {"culture", &BuildSettings::culture},
    {"android_id", &BuildSettings::android_id},
};

// Each name here must also be in kStringFields, because the final check uses the result of
// FindStringField() without testing for nullptr.
const char* const kRequired[] = {"backend_base_url", "app_key", "app_version"};

const StringField* FindStringField(const std::string& name) {
  for (const StringField& f : kStringFields)
    if (name == f.name) return &f;
  return nullptr;
}

// Validates JSON without building a tree, keeping where the first error is. nlohmann's own message
// quotes the text it choked on, which may be a piece of the key, so only the position is kept.
class ErrorFinder final : public nlohmann::json_sax<Json> {
 public:
  // Returning true tells the parser to go on, so these handlers accept everything and only a
  // syntax error stops the run.
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
    failed = true;
    end = position;
    // Ends the parse, so `end` keeps the position of the first error.
    return false;
  }

  bool failed = false;
  size_t end = 0;  // bytes read up to and including the offending token
};

// "line L, column C" (1-based, columns in bytes) of the last byte before `end`.
std::string LineColumn(std::string_view text, size_t end) {
  size_t at = end > 0 ? end - 1 : 0;
  size_t line = 1, lineStart = 0;
  for (size_t i = 0; i < at && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(at - lineStart + 1);
}

std::optional<int> ParseInt(std::string_view s) {
  int v = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text has to be one decimal number: "-5" passes, while "12a", " 12", "+12", an empty
  // text and values beyond int are refused.
  if (res.ec != std::errc() || res.ptr != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

std::optional<bool> ParseBool(std::string_view s) {
  if (s == "true" || s == "1") return true;
  if (s == "false" || s == "0") return false;
  return std::nullopt;
}

SettingsResult Fail(const std::string& name, const std::string& problem) {
  SettingsResult r;
  r.error = name + ": " + problem;
  return r;
}

}  // namespace

SettingsResult ParseBuildSettings(const std::string& jsonText, const std::string& nameForErrors,
                                  const std::map<std::string, std::string>& overrides) {
  const std::string& name = nameForErrors;
  std::optional<Json> root = ParseJson(jsonText);
  if (!root) {
    // Read again, without a tree, only to say where the text breaks.
    ErrorFinder finder;
    // Strict like the first parse, so text after the closing brace counts as an error here too.
    Json::sax_parse(jsonText, &finder, Json::input_format_t::json, /*strict=*/true);
    if (!finder.failed) return Fail(name, "not valid JSON");
    return Fail(name, "not valid JSON (" + LineColumn(jsonText, finder.end) + ")");
  }
  if (!root->is_object()) return Fail(name, "not a JSON object");

  BuildSettings s;
  // The first bad member ends the call, and the half-filled `s` is dropped with it.
  for (const auto& [key, value] : root->items()) {
    if (const StringField* f = FindStringField(key)) {
      // Numbers and booleans are taken as text: an unquoted 1.5 becomes "1.5". An unquoted 1.10
      // becomes "1.1", so a value whose trailing zero matters needs quotes. Null, arrays and
      // objects are refused.
      if (value.is_string() || value.is_number() || value.is_boolean())
        s.*(f->member) = JsonNodeText(value);
      else
        return Fail(name, "member " + key + " must be a string");
    } else if (key == "api_level") {
      bool ok = false;
      // Unsigned numbers come first because is_number_integer() is true for them as well.
      // 2147483648 fails the bound, and a float such as 30.0 matches neither branch and is
      // refused.
      if (value.is_number_unsigned()) {
        uint64_t u = value.get<uint64_t>();
        ok = u <= static_cast<uint64_t>(INT32_MAX);
        if (ok) s.api_level = static_cast<int>(u);
      } else if (value.is_number_integer()) {
        int64_t i = value.get<int64_t>();
        ok = i >= INT32_MIN && i <= INT32_MAX;
        if (ok) s.api_level = static_cast<int>(i);
      }
      if (!ok) return Fail(name, "member api_level must be an integer");
    } else if (key == "airplane_mode") {
      if (!value.is_boolean()) return Fail(name, "member airplane_mode must be true or false");
      s.airplane_mode = value.get<bool>();
    } else {
      // Unknown members are kept instead of refused. Scalars become plain text; null, arrays and
      // objects keep their JSON form, so [1, 2] is stored as "[1,2]".
      s.extra[key] = value.is_string() || value.is_number() || value.is_boolean() ? JsonNodeText(value) : value.dump();
    }
  }

  // Applied after the file, so an override wins over the same member there. Its value is text, so
  // numbers and flags are parsed from it; airplane_mode accepts "1" and "0" here, which the file
  // does not.
  for (const auto& [key, value] : overrides) {
    if (const StringField* f = FindStringField(key)) {
      s.*(f->member) = value;
    } else if (key == "api_level") {
      auto v = ParseInt(value);
      if (!v) return Fail(name, "override api_level must be an integer");
      s.api_level = *v;
    } else if (key == "airplane_mode") {
      auto v = ParseBool(value);
      if (!v) return Fail(name, "override airplane_mode must be true or false");
      s.airplane_mode = *v;
    } else {
      s.extra[key] = value;
    }
  }

  // Checked after the overrides, so one of them can supply a value the file lacks, and an empty
  // override of a required field fails as well.
  for (const char* required : kRequired)
    if ((s.*(FindStringField(required)->member)).empty()) return Fail(name, std::string(required) + " is required");

  SettingsResult r;
  r.settings = std::move(s);
  return r;
}

SettingsResult LoadBuildSettings(const std::string& path, const std::map<std::string, std::string>& overrides) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(path, "cannot read file");
  std::ostringstream text;
  // An empty file leaves the text empty and is reported as invalid JSON, not as unreadable.
  text << in.rdbuf();
  if (in.bad()) return Fail(path, "cannot read file");
  // The path doubles as the name in error texts, including those about overrides.
  return ParseBuildSettings(text.str(), path, overrides);
}

}  // namespace kestrova
