/*
 * Checks how build settings are made from JSON text plus a map of overrides. The file's members
 * are read by name, overrides are laid on top, and required members are checked on the outcome;
 * the result holds either settings or a one-line error that starts with the file name. The last
 * test does the same through a file on disk, and the app key must not show up in an error.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/settings.h"

namespace kestrova {
namespace {

using Overrides = std::map<std::string, std::string>;

// Long and distinctive, so finding it in an error message cannot be chance.
const char* kKey = "AppKeyNeverInErrors0123456789ab";

// Builds the smallest text that parses, with the three required members. The extra part goes in
// just before the closing brace, so it must start with a comma, as in , "api_level": 34.
std::string Minimal(const std::string& more = "") {
  return std::string(R"({"backend_base_url": "https://api.example/kestrova/", "app_key": ")") + kKey +
         R"(", "app_version": "1.0.0")" + more + "}";
}

TEST(BuildSettingsFile, ReadsMembersByName) {
  // Members without a field of their own, here the three starting with ads_, are collected in
  // extra as text.
  auto r = ParseBuildSettings(
      R"({
  "backend_base_url": "https://api.example/kestrova/",
  "app_key": "k",
  "probe_url": "https://probe.example/",
  "store_url": "https://store.example/app",
  "app_version": 2,
  "interstitial_ad_unit": 1.5,
  "rewarded_ad_unit": true,
  "culture": "tr-TR",
  "api_level": 30,
  "airplane_mode": true,
  "android_id": "a1",
  "ads_fill_rate": 0.5,
  "ads_mode": "fail",
  "ads_flags": {"x": [1, 2]}
})",
      "settings.json", {});
  ASSERT_TRUE(r.settings) << r.error;
  const BuildSettings& s = *r.settings;
  EXPECT_EQ(s.backend_base_url, "https://api.example/kestrova/");
  EXPECT_EQ(s.app_key, "k");
  EXPECT_EQ(s.probe_url, "https://probe.example/");
  EXPECT_EQ(s.store_url, "https://store.example/app");
  EXPECT_EQ(s.app_version, "2");  // numbers and booleans by their literal text
  EXPECT_EQ(s.interstitial_ad_unit, "1.5");
  EXPECT_EQ(s.rewarded_ad_unit, "true");
  EXPECT_EQ(s.culture, "tr-TR");
  EXPECT_EQ(s.api_level, 30);
  EXPECT_TRUE(s.airplane_mode);
  EXPECT_EQ(s.android_id, "a1");
  // Nested values are written out again without spaces, so {"x": [1, 2]} is stored as {"x":[1,2]}.
  EXPECT_EQ(s.extra, (Overrides{{"ads_fill_rate", "0.5"}, {"ads_mode", "fail"}, {"ads_flags", R"({"x":[1,2]})"}}));
  EXPECT_TRUE(r.error.empty());
}

TEST(BuildSettingsFile, DefaultsAndOverridesAfterTheFile) {
  // With no override and no member in the file, the optional settings take built-in defaults.
  auto plain = ParseBuildSettings(Minimal(), "settings.json", {});
  ASSERT_TRUE(plain.settings) << plain.error;
  EXPECT_EQ(plain.settings->culture, "invariant");
  EXPECT_EQ(plain.settings->api_level, 34);
  EXPECT_FALSE(plain.settings->airplane_mode);

  // Overrides are text and are converted to the type of the setting: "-1" replaces the file's 34
  // as the integer -1. A name without its own field, such as ads_mode, ends up in extra.
  auto r = ParseBuildSettings(Minimal(R"(, "api_level": 34)"), "settings.json",
                              {{"app_version", "9.9"}, {"api_level", "-1"}, {"airplane_mode", "true"},
                               {"ads_mode", "none"}, {"backend_base_url", "http://127.0.0.1:1/kestrova/"}});
  ASSERT_TRUE(r.settings) << r.error;
  EXPECT_EQ(r.settings->app_version, "9.9");
  EXPECT_EQ(r.settings->api_level, -1);
  EXPECT_TRUE(r.settings->airplane_mode);
  EXPECT_EQ(r.settings->extra.at("ads_mode"), "none");
  EXPECT_EQ(r.settings->backend_base_url, "http://127.0.0.1:1/kestrova/");

  // An override can supply a required member the file lacks.
  auto filled = ParseBuildSettings(R"({"backend_base_url": "https://a/kestrova/", "app_version": "1"})", "s.json",
                                   {{"app_key", "from-command-line"}});
  ASSERT_TRUE(filled.settings) << filled.error;
  EXPECT_EQ(filled.settings->app_key, "from-command-line");
}

TEST(BuildSettingsFile, ErrorsNameTheFileAndTheProblem) {
  struct Case {
    std::string text;
    Overrides overrides;
    const char* error;
  };
  // Lines and columns count from 1 and point at the character that broke the parse. In the first
  // case the third line has two spaces, "x" in columns 3 to 5 and a space, so the stray 2 is in
  // column 7. With tru the parser notices at the line end, column 11. A required member that is
  // present but empty counts as missing, also when an override empties it.
  const Case cases[] = {
      {"{\n  \"app_key\": \"k\",\n  \"x\" 2\n}", {}, "settings.json: not valid JSON (line 3, column 7)"},
      {"", {}, "settings.json: not valid JSON (line 1, column 1)"},
      {"{\"a\": 1,}", {}, "settings.json: not valid JSON (line 1, column 9)"},
      {"{\n  \"a\": tru\n}", {}, "settings.json: not valid JSON (line 2, column 11)"},
      {"[1, 2]", {}, "settings.json: not a JSON object"},
      {"\"text\"", {}, "settings.json: not a JSON object"},
      {Minimal(R"(, "api_level": "34")"), {}, "settings.json: member api_level must be an integer"},
      {Minimal(R"(, "api_level": 34.5)"), {}, "settings.json: member api_level must be an integer"},
      {Minimal(R"(, "api_level": 99999999999)"), {}, "settings.json: member api_level must be an integer"},
      {Minimal(R"(, "airplane_mode": "yes")"), {}, "settings.json: member airplane_mode must be true or false"},
      {Minimal(R"(, "probe_url": {"a": 1})"), {}, "settings.json: member probe_url must be a string"},
      {Minimal(R"(, "store_url": null)"), {}, "settings.json: member store_url must be a string"},
      {R"({"app_key": "k", "app_version": "1"})", {}, "settings.json: backend_base_url is required"},
      {R"({"backend_base_url": "https://a/", "app_version": "1"})", {}, "settings.json: app_key is required"},
      {R"({"backend_base_url": "https://a/", "app_key": "k", "app_version": ""})", {}, "settings.json: app_version is required"},
      {Minimal(), {{"api_level", "abc"}}, "settings.json: override api_level must be an integer"},
      {Minimal(), {{"api_level", "30x"}}, "settings.json: override api_level must be an integer"},
      {Minimal(), {{"airplane_mode", "maybe"}}, "settings.json: override airplane_mode must be true or false"},
      {Minimal(), {{"app_key", ""}}, "settings.json: app_key is required"},
  };
  for (const Case& c : cases) {
    auto r = ParseBuildSettings(c.text, "settings.json", c.overrides);
    EXPECT_FALSE(r.settings) << c.text;
    EXPECT_EQ(r.error, c.error) << c.text;
    // A single line, even when the text that caused it has several.
    EXPECT_EQ(r.error.find('\n'), std::string::npos);
  }
}

TEST(BuildSettingsFile, TheKeyNeverAppearsInAnError) {
  // The texts break inside the key, right after it, at it, and later in the object, since a parser
  // message may quote whatever it has just read.
  const std::string broken[] = {
      std::string(R"({"app_key": ")") + kKey,                              // unterminated string
      std::string(R"({"app_key": ")") + kKey + "\x01\"}",                  // control character
      std::string(R"({"app_key": )") + kKey + "}",                          // bare word
      std::string(R"({"backend_base_url": "https://a/", "app_key": ")") + kKey + R"(", "app_version": 1, })",
  };
  for (const std::string& text : broken) {
    auto r = ParseBuildSettings(text, "settings.json", {});
    EXPECT_FALSE(r.settings);
    EXPECT_EQ(r.error.find(kKey), std::string::npos) << r.error;
    // Looks for the start of the key as well, because a message could quote a shortened piece.
    EXPECT_EQ(r.error.find("AppKey"), std::string::npos) << r.error;
  }
}

TEST(BuildSettingsFile, LoadsFromDisk) {
  auto missing = LoadBuildSettings("/nonexistent/kestrova/settings.json", {});
  EXPECT_FALSE(missing.settings);
  EXPECT_EQ(missing.error, "/nonexistent/kestrova/settings.json: cannot read file");

  auto path = std::filesystem::temp_directory_path() / ("kestrova-settings-" + std::to_string(::getpid()) + ".json");
  // The temporary stream closes at the end of this statement, so the text is on disk before it is
  // loaded.
  std::ofstream(path) << Minimal();
  auto r = LoadBuildSettings(path.string(), {{"culture", "de-DE"}});
  // Removed before the checks, because a failing ASSERT returns at once and would leave the file
  // behind.
  std::filesystem::remove(path);
  ASSERT_TRUE(r.settings) << r.error;
  EXPECT_EQ(r.settings->app_key, kKey);
  EXPECT_EQ(r.settings->culture, "de-DE");
}

}  // namespace
}  // namespace kestrova
