// The demo seed, seed errors, re-opening a seeded database, HTTPS and the command line.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "backend/cli.h"
#include "backend/seed.h"
#include "tests/backend/backend_fixture.h"

namespace kestrova::backend::testing {
namespace {

namespace fs = std::filesystem;

// __FILE__ is the path the compiler was given, so the tests must be compiled by absolute path. The
// three parent_path steps drop the file name, then backend, then tests, which leaves the root of
// the tree.
std::string RepoRoot() {
  fs::path p = fs::path(__FILE__).parent_path().parent_path().parent_path();
  return p.string();
}

std::string DemoSeed() { return RepoRoot() + "/backend/seed/demo.json"; }

// The random suffix keeps two runs, or two tests that use the same name, out of each other's
// files. The caller removes the folder.
fs::path TempDir(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("kestrova-backend-" + name + "-" + RandomHexToken(4));
  fs::create_directories(dir);
  return dir;
}

class DemoSeedTest : public BackendTest {
  void Configure(ServerOptions& o) override { o.seed_path = DemoSeed(); }
};

// The figures of the demo accounts' table in backend/README.md, as the first screen shows them.
TEST_F(DemoSeedTest, DemoAccountsSignInAndSeeTheirProfile) {
  // Balances are in units, as the reply shows them, while the store counts micros, a million to
  // the unit: 112.5 here is 112500000 there.
  struct Account {
    const char* email;
    const char* password;
    const char* lid;
    int tickets;
    double balance;
  } accounts[] = {
      {"ayla@demo.kestrova.test", "Ayla2027demo", "a3f19c07d2e84b6f5c1e9a20", 40, 112.5},
      {"mert@demo.kestrova.test", "Mert7demoPass", "7c2e5b9a14d06f38e2b1c9d4", 150, 3},
      {"zeynep@demo.kestrova.test", "Zeynep9demoQ", "e91d4a6c3b7f20858d1e6c5a", 5, 0.1235},
  };
  for (const Account& a : accounts) {
    EXPECT_EQ(Post("login.php", {{"email", a.email}, {"password", a.password}}).Json(),
              json({{"status", "success"}, {"lid", a.lid}}))
        << a.email;
    // The profile is asked for with the same email and lid pair that the login above must have
    // answered.
    json p = Post("get_user_data.php", {{"email", a.email}, {"lid", a.lid}}).Json();
    EXPECT_EQ(p["status"], "success");
    EXPECT_EQ(p["ticket"], a.tickets) << a.email;
    EXPECT_EQ(p["balance"], a.balance) << a.email;
  }
  // Read from the store and not through an endpoint, so the balance is in micros: 1'000'000 is one
  // unit.
  auto banned = server_->store().FindUserByEmail("banned@demo.kestrova.test");
  EXPECT_EQ(banned->tickets, 10);
  EXPECT_EQ(banned->balance_micro, 1'000'000);
  // The banned demo account and the banned demo device.
  EXPECT_EQ(Post("isBanned.php", {{"email", "banned@demo.kestrova.test"},
                                  {"lid", "0b4d7e2a9c6f13e85a2d7c1b"},
                                  {"app_version", "1.0.0"}})
                .Json()["status"],
            "banned");
  // This endpoint answers with a bare word, so the raw body is compared and not a JSON field.
  EXPECT_EQ(Post("check_email.php", {{"email", "fresh@example.com"}, {"device_id", "demo-banned-device"}, {"android_id", ""}})
                .body,
            "banned");
  // A seed names the referrer by a string, but the user row keeps the referrer's id, so the two
  // records are compared by id.
  EXPECT_EQ(server_->store().FindUserByEmail("mert@demo.kestrova.test")->referred_by,
            server_->store().FindUserByEmail("ayla@demo.kestrova.test")->id);
  EXPECT_EQ(Get("version.txt", Key::Missing).body, "1.0.0\n");
  EXPECT_EQ(Get("get_settings.php").Json()["settings"]["maintenance_mode"], false);
}

TEST_F(DemoSeedTest, DemoRafflesCoverOpenNearlyFullEndedAndPeriodic) {
  // The ended raffle was drawn with the seed, before any request ran a draw pass.
  std::vector<WinnerRow> winners = server_->store().LatestWinners(10);
  // Asking for up to ten and requiring exactly one shows that no other raffle was drawn. It is an
  // ASSERT because the lines below index the first element.
  ASSERT_EQ(winners.size(), 1u);
  EXPECT_EQ(winners[0].raffle_name, "New Year Raffle");
  // The mask keeps the first two characters of the name and the whole domain: ayla becomes ay***.
  EXPECT_EQ(winners[0].masked_email, "ay***@demo.kestrova.test");
  EXPECT_EQ(winners[0].amount_micro, 100'000'000);
  // The win is stamped with the fixture's clock at seeding, not with the raffle's own end time,
  // which is checked further down to lie before that clock.
  EXPECT_EQ(winners[0].won_at, now_.load());

  json list = Get("get_active_raffles.php").Json();
  std::map<std::string, json> byName;
  for (const json& r : list["raffles"]) byName[r["name"]] = r;
  // Presence is checked before indexing because operator[] on the map would quietly insert a null
  // raffle for a missing name.
  ASSERT_TRUE(byName.count("Phone Giveaway"));
  // 19 of 20 entries makes this the nearly full raffle, with room for one more.
  EXPECT_EQ(byName["Phone Giveaway"]["total_entries"], 19);
  EXPECT_EQ(byName["Phone Giveaway"]["max_entries"], 20);
  ASSERT_TRUE(byName.count("New Year Raffle"));
  // An ended raffle stays in the list, so clients must tell it from an open one by its end time.
  EXPECT_LT(ParseUtc(byName["New Year Raffle"]["end_time"].get<std::string>()).value(), now_.load());
  EXPECT_EQ(byName["Free Welcome Raffle"]["entry_type"], "free");

  // Without the key the same endpoint answers in another shape: raffles is an object keyed by
  // period instead of an array.
  json keyed = Get("get_active_raffles.php", Key::Missing).Json();
  for (const char* period : {"daily", "weekly", "monthly"}) EXPECT_TRUE(keyed["raffles"].contains(period)) << period;
  EXPECT_EQ(keyed["raffles"]["weekly"]["end_time"], "2027-03-15 00:00:00");  // the next Monday

  // Each image address serves a PNG.
  for (const auto& [name, r] : byName) {
    std::string url = r["image_url"];
    // A raffle may come without a picture, and then its address is empty and there is nothing to
    // fetch.
    if (url.empty()) continue;
    // The address is absolute, so the scheme, host and port are cut off and the path from
    // /kestrova/ on goes to the fixture's own server.
    std::string path = url.substr(url.find("/kestrova/"));
    Reply img = Get(path, Key::Missing);
    EXPECT_EQ(img.status, 200) << url;
    EXPECT_EQ(img.content_type, "image/png") << url;
    // The eight signature bytes that open every PNG. They include a carriage return and line
    // feeds, so they also show that the file is sent as binary, without newline translation.
    EXPECT_EQ(img.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << url;
  }
}

TEST(SeedTest, ErrorsNameTheFileAndTheProblem) {
  // The second field is a piece of text the error must contain, which ties each failure to its own
  // cause. The balance 1.2345678, for example, has seven decimals, one more than micros can hold.
  struct Case {
    const char* json;
    const char* mentions;
  } cases[] = {
      {"[1, 2]", "not a JSON object"},
      {"{\"users\": [{\"email\": \"a@b.c\"}]}", "password"},
      {"{\"users\": [{\"email\": \"a@b.c\", \"password\": \"x\", \"tickets\": \"many\"}]}", "tickets"},
      {"{\"raffles\": [{\"name\": \"R\"}]}", "end time"},
      {"{\"raffles\": [{\"name\": \"R\", \"end_time\": \"tomorrow\"}]}", "end_time"},
      {"{\"users\": [{\"email\": \"a@b.c\", \"password\": \"x\", \"balance\": \"1.2345678\"}]}", "balance"},
      {"{\"users\": [{\"email\": \"a@b.c\", \"password\": \"x\", \"referred_by\": \"NOPE\"}]}", "NOPE"},
      {"{\"raffles\": [{\"name\": \"Lucky\", \"ends_in_seconds\": 60, \"prizes\": [{\"rank\": 1, \"amount\": 1, "
       "\"type\": \"tickets\"}, {\"rank\": 2, \"amount\": 5, \"type\": \"coins\"}]}]}",
       "raffle Lucky: prize 2 has type \"coins\"; a prize type is \"usdt\", \"ticket\" or \"tickets\""},
      {"{\"raffles\": [{\"name\": \"Loud\", \"ends_in_seconds\": 60, \"prizes\": [{\"rank\": 1, \"amount\": 1, "
       "\"type\": \"USDT\"}]}]}",
       "raffle Loud: prize 1 has type \"USDT\""},
  };
  for (const Case& c : cases) {
    // A new in-memory store for each case, so no user or raffle from an earlier seed can cause the
    // error.
    Store store;
    ASSERT_TRUE(store.Open(":memory:"));
    // The seed is handed over as text with the file name beside it, and every error has to repeat
    // that name.
    SeedResult r = ApplySeedText(store, c.json, ".", "my-seed.json", 1000, kTestStart);
    EXPECT_FALSE(r.status.ok) << c.json;
    EXPECT_NE(r.status.error.find("my-seed.json"), std::string::npos) << r.status.error;
    EXPECT_NE(r.status.error.find(c.mentions), std::string::npos) << r.status.error;
  }
}

// An empty optional means the text is refused. At most six decimals fit, so 0.1234567 is refused
// and not rounded; a dot needs digits on both sides, and exponents are not accepted. A minus sign
// is.
TEST(SeedTest, AmountsAreParsedExactly) {
  struct Case {
    const char* text;
    std::optional<int64_t> micros;
  } cases[] = {{"12.5", 12500000}, {"0.05", 50000}, {"3", 3000000}, {"0.123456", 123456},
               {"-1.5", -1500000}, {"1.", std::nullopt}, {".5", std::nullopt}, {"1e3", std::nullopt},
               {"0.1234567", std::nullopt}, {"", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(ParseMicros(c.text), c.micros) << c.text;
}

TEST(SeedTest, ASeededDatabaseIsNotSeededAgain) {
  fs::path dir = TempDir("reseed");
  ServerOptions o;
  o.app_key = "k";
  // A low count keeps hashing the passwords of the seed's many users quick.
  o.password_iterations = 1000;
  o.db_path = (dir / "db.sqlite").string();
  o.seed_path = DemoSeed();
  o.log = [](const std::string&) {};
  {
    // The scope destroys the first server, and its hold on the database, before the second one
    // opens the same file.
    Server s(o);
    ASSERT_TRUE(s.Open());
    auto ayla = s.store().FindUserByEmail("ayla@demo.kestrova.test");
    ASSERT_TRUE(ayla);
    // Ayla is seeded with 40 tickets. Setting 1 leaves a mark that would not survive if the second
    // start wrote the seed again.
    ASSERT_TRUE(s.store().SetTickets(ayla->lid, 1));
  }
  {
    Server s(o);
    Status st = s.Open();
    ASSERT_TRUE(st.ok) << st.error;  // no duplicate-user error from a second seeding
    EXPECT_EQ(s.store().FindUserByEmail("ayla@demo.kestrova.test")->tickets, 1);
    EXPECT_EQ(s.store().UserCount(), 124);  // the four demo accounts and the community users
  }
  fs::remove_all(dir);
}

// The images folder a seed names is served on every start, not only on the one that seeded.
TEST(SeedTest, ASeededDatabaseStillServesTheSeedsImagesFolder) {
  fs::path dir = TempDir("seed-images");
  fs::create_directories(dir / "pics");
  // The temporary stream is closed at the end of the statement, so the file is complete before a
  // server reads it. Four bytes are enough because only the status is checked.
  std::ofstream(dir / "pics" / "a.png", std::ios::binary) << "\x89PNG";
  // The folder is given relative to the seed file, so pics means the one beside seed.json and not
  // one in the working directory.
  std::ofstream(dir / "seed.json") << R"({"images_dir": "pics"})";
  ServerOptions o;
  o.app_key = "k";
  o.password_iterations = 1000;
  o.db_path = (dir / "db.sqlite").string();
  o.seed_path = (dir / "seed.json").string();
  o.log = [](const std::string&) {};
  // Both passes use the same database file: the first finds it new and seeds it, the second finds
  // it filled. The label tells which start failed.
  for (const char* start : {"seeding", "already seeded"}) {
    Server s(o);
    Status st = s.Start();
    ASSERT_TRUE(st.ok) << st.error;
    auto r = httplib::Client("127.0.0.1", s.port()).Get("/kestrova/images/a.png");
    ASSERT_TRUE(r) << start;
    EXPECT_EQ(r->status, 200) << start;
  }
  fs::remove_all(dir);
}

// Options for an HTTPS server with a fresh self-signed certificate in `dir`; false when the
// openssl command is not available.
bool TlsOptions(const fs::path& dir, ServerOptions& o) {
  std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                    "-addext subjectAltName=IP:127.0.0.1 -keyout " +
                    (dir / "key.pem").string() + " -out " + (dir / "cert.pem").string() +
                    " >/dev/null 2>&1";
  // The shell also returns a nonzero status when it cannot find the command, so one test covers a
  // missing openssl and a failed run.
  if (std::system(cmd.c_str()) != 0) return false;
  o.app_key = "k";
  o.tls_cert = (dir / "cert.pem").string();
  o.tls_key = (dir / "key.pem").string();
  o.log = [](const std::string&) {};
  return true;
}

TEST(TlsTest, ServesHttpsWithTheGivenCertificate) {
  fs::path dir = TempDir("tls");
  ServerOptions o;
  if (!TlsOptions(dir, o)) {
    // GTEST_SKIP returns from the test at once, so the folder has to go first.
    fs::remove_all(dir);
    GTEST_SKIP() << "openssl command not available";
  }
  Server s(o);
  Status st = s.Start();
  ASSERT_TRUE(st.ok) << st.error;
  EXPECT_EQ(s.base_url(), "https://127.0.0.1:" + std::to_string(s.port()) + "/kestrova/");
  httplib::SSLClient client("127.0.0.1", s.port());
  // The certificate is self-signed and therefore its own authority. With verification on, the
  // request succeeds only if the server presents a certificate that this file vouches for.
  client.set_ca_cert_path(o.tls_cert.c_str());
  client.enable_server_certificate_verification(true);
  auto r = client.Get("/kestrova/version.txt");
  ASSERT_TRUE(r) << httplib::to_string(r.error());
  EXPECT_EQ(r->status, 200);
  s.Stop();

  // The same options with a key file that does not exist: the start must fail and not fall back to
  // plain HTTP.
  ServerOptions bad = o;
  bad.tls_key = (dir / "missing.pem").string();
  Server broken(bad);
  EXPECT_FALSE(broken.Start().ok);
  fs::remove_all(dir);
}

// The start of the status line ("HTTP/1.1 200") of the reply to `head` (a request line and
// headers) sent over TLS with nothing after it; empty when no reply came within 10 s.
std::string TlsStatusLine(int port, const std::string& head) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Bounds the wait for a server that goes on waiting for the body: the read then fails, the reply
  // stays empty and the case fails instead of hanging.
  timeval wait{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
  std::string reply;
  if (ctx && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    char buf[4096];
    if (SSL_connect(ssl) == 1 && SSL_write(ssl, head.data(), static_cast<int>(head.size())) == static_cast<int>(head.size()))
      if (const int n = SSL_read(ssl, buf, sizeof buf); n > 0) reply.assign(buf, static_cast<size_t>(n));
    // SSL_set_fd leaves the socket with the caller, so freeing the session does not close it and
    // the descriptor is closed separately.
    SSL_free(ssl);
  }
  ::close(fd);
  SSL_CTX_free(ctx);
  // "HTTP/1.1 411" is exactly 12 characters. An empty reply gives an empty string here, as
  // position 0 is valid even then.
  return reply.substr(0, 12);
}

// httplib's own loop (HTTPS) would read a body without a length whole, however long: over HTTPS
// such a body is refused at its headers, before any of it is read. A body with a length is held
// to the limit by that length.
TEST(TlsTest, ABodyWithoutALengthIsRefusedUnread) {
  fs::path dir = TempDir("tls-body");
  ServerOptions o;
  if (!TlsOptions(dir, o)) {
    fs::remove_all(dir);
    GTEST_SKIP() << "openssl command not available";
  }
  Server s(o);
  ASSERT_TRUE(s.Start().ok);
  struct Case {
    const char* what;
    const char* headers;
    const char* status;
  } cases[] = {
      {"chunked", "Transfer-Encoding: chunked\r\n", "HTTP/1.1 411"},
      {"no length", "", "HTTP/1.1 411"},
      {"a length over the limit", "Content-Length: 100000\r\n", "HTTP/1.1 413"},
      {"an empty body", "Content-Length: 0\r\n", "HTTP/1.1 400"},  // the route's own answer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Key and content type are the same in every case, so only the framing of the body decides the
    // status. The last line break ends the headers and no body byte follows, so a 411 or 413 can
    // only come from the headers.
    EXPECT_EQ(TlsStatusLine(s.port(), std::string("POST /kestrova/minigame_score_submit.php HTTP/1.1\r\nHost: x\r\n"
                                                  "X-Auth-Key: k\r\nContent-Type: application/json\r\n") +
                                          c.headers + "\r\n"),
              c.status);
  }
  s.Stop();
  fs::remove_all(dir);
}

TEST(ServerTest, ASecondServerCannotTakeABusyPort) {
  ServerOptions o;
  o.app_key = "k";
  o.log = [](const std::string&) {};
  Server first(o);
  ASSERT_TRUE(first.Start());
  // Asks for the very port the first server is listening on, while that server is still running.
  o.port = first.port();
  Server second(o);
  Status st = second.Start();
  EXPECT_FALSE(st.ok);
  EXPECT_NE(st.error.find(std::to_string(first.port())), std::string::npos) << st.error;
  // Options without an app key: such a server must refuse to start.
  ServerOptions noKey;
  noKey.log = o.log;
  EXPECT_FALSE(Server(noKey).Start().ok);
}

TEST(CliTest, ParsesFlagsAndReadsTheKeyFromTheSettingsFile) {
  fs::path dir = TempDir("cli");
  std::string settings = (dir / "settings.json").string();
  std::ofstream(settings) << R"({"backend_base_url": "http://127.0.0.1:8787/kestrova/", "app_key": "Key31abcdefghijklmnopqrstuvwxyz", "app_version": "1.0.0"})";
  std::string noKey = (dir / "nokey.json").string();
  std::ofstream(noKey) << R"({"backend_base_url": "http://127.0.0.1:8787/kestrova/", "app_version": "1.0.0"})";
  std::string notJson = (dir / "bad.json").string();
  std::ofstream(notJson) << "app_key=1";

  CliResult ok = ParseCommandLine({"--settings", settings});
  // Options are set only when parsing succeeds, so this guards the dereferences below and prints
  // the error otherwise.
  ASSERT_TRUE(ok.options) << ok.error;
  EXPECT_EQ(ok.options->app_key, "Key31abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(ok.options->host, "127.0.0.1");
  EXPECT_EQ(ok.options->port, kDefaultPort);
  EXPECT_EQ(ok.options->db_path, kDefaultDbPath);

  // The brackets separate the colons of an IPv6 address from the one before the port; they are
  // stripped, leaving host ::1 and port 9000.
  CliResult full = ParseCommandLine({"--settings", settings, "--db", "x.sqlite", "--listen", "[::1]:9000",
                                     "--seed", DemoSeed()});
  ASSERT_TRUE(full.options) << full.error;
  EXPECT_EQ(full.options->host, "::1");
  EXPECT_EQ(full.options->port, 9000);
  EXPECT_EQ(full.options->db_path, "x.sqlite");
  EXPECT_EQ(full.options->seed_path, DemoSeed());

  // Each row breaks one rule: localhost has no port, 70000 is above the highest port 65535, and a
  // certificate is given without its key.
  struct Bad {
    std::vector<std::string> args;
    const char* mentions;
  } bad[] = {
      {{}, "--settings"},
      {{"--settings", settings, "--port", "1"}, "--port"},
      {{"--settings"}, "needs a value"},
      {{"--settings", settings, "--listen", "localhost"}, "HOST:PORT"},
      {{"--settings", settings, "--listen", "127.0.0.1:70000"}, "HOST:PORT"},
      {{"--settings", settings, "--tls-cert", settings}, "together"},
      {{"--settings", settings, "--seed", "/no/such/seed.json"}, "/no/such/seed.json"},
      {{"--settings", noKey}, "app_key"},
      {{"--settings", notJson}, "not valid JSON"},
      {{"--settings", "/no/such/settings.json"}, "cannot read"},
  };
  for (const Bad& b : bad) {
    CliResult r = ParseCommandLine(b.args);
    EXPECT_FALSE(r.options);
    // An error has to stay on one line, whatever caused it.
    EXPECT_EQ(r.error.find('\n'), std::string::npos);
    EXPECT_NE(r.error.find(b.mentions), std::string::npos) << r.error;
  }
  // Help is accepted without --settings, although an empty command line is an error.
  EXPECT_TRUE(ParseCommandLine({"--help"}).help);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kestrova::backend::testing
