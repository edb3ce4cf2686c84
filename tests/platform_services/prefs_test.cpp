/*
 * Checks the SQLite preference store from both sides: through its typed getters and setters, and
 * by reading the database file directly. Ordinary keys become rows of key, kind and value, while
 * the api_key goes to a separate secret store and must leave no trace in the folder. Each test
 * gets its own folder, secret store and log list from the fixture, and stores opened one after
 * another in a test share them, which is how reopening is tested.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "platform/linux/prefs_sqlite.h"
#include "platform/log.h"

namespace kestrova {
namespace {

class PrefsTest : public ::testing::Test {
 protected:
  // The process id and a random number keep parallel runs out of each other's folders. The sink
  // writes into the logs member, so tests can tell whether the store complained.
  PrefsTest() {
    dir = std::filesystem::temp_directory_path() /
          ("kestrova-prefs-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(dir);
    path = SqlitePrefStore::PathInFolder(dir.string());
    previous = SetLogSink([this](LogLevel, std::string_view t) { logs.emplace_back(t); });
  }
  // The old sink goes back first, because the installed lambda uses this object and must not
  // outlive it.
  ~PrefsTest() override {
    SetLogSink(previous);
    std::filesystem::remove_all(dir);
  }

  // Every byte of every file of the store (the database and any journal beside it).
  std::string FolderBytes() const {
    // Raw bytes are compared rather than rows, since SQLite can leave deleted text in unused parts
    // of a page.
    std::string all;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      std::ifstream in(e.path(), std::ios::binary);
      all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return all;
  }

  // Rows as the sqlite3 tool shows them: key|kind|typeof(value)|value.
  std::vector<std::string> Rows() const {
    // A separate read-only connection shows what has reached the database, not what the store
    // under test may hold in memory.
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT key || '|' || kind || '|' || typeof(value) || '|' || value FROM prefs ORDER BY key", -1,
                       &st, nullptr);
    std::vector<std::string> rows;
    while (st && sqlite3_step(st) == SQLITE_ROW) rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    // The statement is finalized before the close, because sqlite3_close refuses to close a
    // connection that still has one.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
  }

  std::filesystem::path dir;
  std::string path;
  // Outlives the stores opened inside a test, so a secret saved by one is there for the next.
  MemorySecretStore secrets;
  LogSink previous;
  std::vector<std::string> logs;
};

TEST_F(PrefsTest, TypedValuesAndDefaultsOnMissingOrOtherKind) {
  SqlitePrefStore p(path, secrets);
  ASSERT_TRUE(p.ok()) << p.error();
  p.SetInt("ticket", 7);
  p.SetFloat("balance", 12.5f);
  p.SetString("email", "zoë+1@example.com");
  p.SetString("empty", "");

  EXPECT_EQ(p.GetInt("ticket"), 7);
  EXPECT_EQ(p.GetFloat("balance"), 12.5f);
  EXPECT_EQ(p.GetString("email"), "zoë+1@example.com");
  EXPECT_TRUE(p.HasKey("empty"));  // existence, not emptiness
  EXPECT_EQ(p.GetString("empty", "d"), "");

  struct Case {
    const char* key;
    int asInt;
    float asFloat;
    const char* asString;
  };
  // Each key is read as all three kinds; a getter of the wrong kind gives its default and does not
  // convert, so ticket 7 read as a string is "d".
  const Case cases[] = {
      {"ticket", 7, -1.f, "d"},
      {"balance", -1, 12.5f, "d"},
      {"email", -1, -1.f, "zoë+1@example.com"},
      {"missing", -1, -1.f, "d"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(p.GetInt(c.key, -1), c.asInt) << c.key;
    EXPECT_EQ(p.GetFloat(c.key, -1.f), c.asFloat) << c.key;
    EXPECT_EQ(p.GetString(c.key, "d"), c.asString) << c.key;
  }

  p.SetString("ticket", "now text");  // a write may change the kind
  EXPECT_EQ(p.GetInt("ticket", -1), -1);
  EXPECT_EQ(p.GetString("ticket"), "now text");
  p.SetInt("limits", INT32_MIN);
  EXPECT_EQ(p.GetInt("limits"), INT32_MIN);
  p.SetFloat("tiny", 0.123456f);
  EXPECT_EQ(p.GetFloat("tiny"), 0.123456f);  // exact float round trip

  p.DeleteKey("email");
  EXPECT_FALSE(p.HasKey("email"));
  p.DeleteKey("never-there");
  EXPECT_TRUE(logs.empty());
}

// The inner block closes the store before the file is inspected. Rows come back in byte order,
// where capitals sort before small letters, so musicVolume is last.
TEST_F(PrefsTest, FileIsReadableRowsOfKeyKindValue) {
  {
    SqlitePrefStore p(path, secrets);
    p.SetInt("SoundEffectEnabled", 1);
    p.SetFloat("musicVolume", 0.25f);
    p.SetString("NextAdRewardTime", "2027-01-01T00:00:00.0000000Z");
  }
  EXPECT_EQ(Rows(), (std::vector<std::string>{"NextAdRewardTime|string|text|2027-01-01T00:00:00.0000000Z",
                                              "SoundEffectEnabled|int|integer|1", "musicVolume|float|real|0.25"}));
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::others_read, std::filesystem::perms::none);
}

TEST_F(PrefsTest, KeysAndValuesAreDataNotSql) {
  SqlitePrefStore p(path, secrets);
  const std::string key = "x'); DROP TABLE prefs; --";
  const std::string value = "'; DELETE FROM prefs; --";
  p.SetString(key, value);
  p.SetInt("other", 1);
  EXPECT_EQ(p.GetString(key), value);
  EXPECT_EQ(p.GetInt("other"), 1);
  // The explicit length of 3 keeps the zero byte and the b after it; a plain C string would end at
  // "a".
  const std::string withNul("a\0b", 3);
  p.SetString("nul", withNul);
  EXPECT_EQ(p.GetString("nul"), withNul);
}

TEST_F(PrefsTest, EveryWriteSurvivesACrashWithoutSave) {
  // The child works on its own copy of memory, so what it writes reaches the parent through the
  // database file alone.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SqlitePrefStore p(path, secrets);
    p.SetString("email", "ann@example.com");
    p.SetString("lid", "L1");
    p.SetInt("ticket", 3);
    // Leaving this way also skips the child's fixture destructor, which would delete the folder
    // the parent is about to read.
    _exit(0);  // no destructors, no Save(): as if the app were killed
  }
  int status = 0;
  // Waiting here makes sure the child's writes are finished before the file is opened again.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));

  SqlitePrefStore reopened(path, secrets);
  EXPECT_EQ(reopened.GetString("email"), "ann@example.com");
  EXPECT_EQ(reopened.GetString("lid"), "L1");
  EXPECT_EQ(reopened.GetInt("ticket"), 3);
}

TEST_F(PrefsTest, WritesAreSeenByAnotherConnectionAtOnce) {
  SqlitePrefStore a(path, secrets);
  a.SetString("lid", "L1");
  SqlitePrefStore b(path, secrets);
  EXPECT_EQ(b.GetString("lid"), "L1");
  // Store a was opened before this write, so it must look in the database again rather than answer
  // from values read earlier.
  b.SetInt("ticket", 9);
  EXPECT_EQ(a.GetInt("ticket"), 9);
}

TEST_F(PrefsTest, ApiKeyLivesInTheSecretStoreOnly) {
  const std::string key = "k-7f3a9c1e5b2d4e6f8a0b1c2d3e4f5a6b";
  {
    SqlitePrefStore p(path, secrets);
    EXPECT_FALSE(p.HasKey("api_key"));
    p.SetString("api_key", key);
    p.SetString("email", "ann@example.com");
    EXPECT_TRUE(p.HasKey("api_key"));
    EXPECT_EQ(p.GetString("api_key"), key);
    EXPECT_EQ(secrets.Get("api_key"), key);
    // The attempt is dropped, not converted: the old text stays and an int read still gives the
    // default.
    p.SetInt("api_key", 5);  // secrets hold text only
    EXPECT_EQ(p.GetString("api_key"), key);
    EXPECT_EQ(p.GetInt("api_key", -1), -1);
  }
  EXPECT_EQ(Rows(), (std::vector<std::string>{"email|string|text|ann@example.com"}));
  EXPECT_EQ(FolderBytes().find(key), std::string::npos);

  SqlitePrefStore p(path, secrets);
  p.DeleteKey("api_key");
  EXPECT_FALSE(p.HasKey("api_key"));
  EXPECT_FALSE(secrets.Get("api_key"));
}

TEST_F(PrefsTest, AKeyStoredInTheClearByAnOlderFileMovesOut) {
  {
    // The table is built with plain SQLite calls, so the api_key row lands in the file without
    // passing through the store.
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value);"
                 "INSERT INTO prefs VALUES ('api_key', 'string', 'old-secret-4242'), ('lid', 'string', 'L1');",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  SqlitePrefStore p(path, secrets);
  EXPECT_EQ(p.GetString("api_key"), "old-secret-4242");
  // The key was still readable above, so it has been moved, not lost; the ordinary lid row stays
  // where it was.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"lid|string|text|L1"}));
  EXPECT_EQ(FolderBytes().find("old-secret-4242"), std::string::npos);
}

TEST_F(PrefsTest, DeleteAllClearsValuesAndSecrets) {
  SqlitePrefStore p(path, secrets);
  p.SetString("email", "ann@example.com");
  p.SetInt("ticket", 3);
  p.SetString("api_key", "k");
  // Has to clear both places, since api_key has no row in the table.
  p.DeleteAll();
  for (const char* key : {"email", "ticket", "api_key"}) EXPECT_FALSE(p.HasKey(key)) << key;
  EXPECT_FALSE(secrets.Get("api_key"));
  EXPECT_TRUE(Rows().empty());
  p.SetInt("ticket", 1);  // still usable
  EXPECT_EQ(p.GetInt("ticket"), 1);
}

TEST_F(PrefsTest, InMemoryStoreAndOpenFailure) {
  SqlitePrefStore mem(":memory:", secrets);
  ASSERT_TRUE(mem.ok());
  mem.SetString("k", "v");
  EXPECT_EQ(mem.GetString("k"), "v");

  // SQLite creates a missing file but not missing folders, so this open fails.
  SqlitePrefStore broken((dir / "no" / "such" / "prefs.sqlite").string(), secrets);
  EXPECT_FALSE(broken.ok());
  EXPECT_FALSE(broken.error().empty());
  // On a store that failed to open, a write is dropped and a read gives the default, so 11 comes
  // back and not 3; the trouble shows in the log.
  broken.SetInt("ticket", 3);
  EXPECT_EQ(broken.GetInt("ticket", 11), 11);
  EXPECT_FALSE(broken.HasKey("ticket"));
  EXPECT_FALSE(logs.empty());
}

TEST(SecretPrefKeys, OnlyTheApiKey) {
  EXPECT_TRUE(IsSecretPrefKey("api_key"));
  // The match is exact: a change of case or a trailing space makes an ordinary key.
  for (const char* key : {"API_KEY", "api_key ", "email", "lid", "ad_challenge_token", ""}) EXPECT_FALSE(IsSecretPrefKey(key)) << key;
}

}  // namespace
}  // namespace kestrova
