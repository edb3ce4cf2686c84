// Requests shaped to slip past a check: a key with a NUL tail, a forged Host, sign-in guesses
// meant to lock someone else out or to fill the limiter's memory.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "backend/api_common.h"
#include "tests/backend/backend_fixture.h"

namespace kestrova::backend::testing {
namespace {

// Sends raw bytes and returns the whole reply (the request asks the server to close).
std::string RawExchange(int port, const std::string& bytes) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  std::string out;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    char buf[4096];
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, 3000) > 0) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  return out;
}

std::string StatusLine(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }

TEST_F(BackendTest, AKeyHeaderWithANulIsRefused) {
  const std::string body = "email=a%40b.com&device_id=d1&android_id=a1";
  auto request = [&](const std::string& key) {
    return "POST /kestrova/check_email.php HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\nX-Auth-Key: " +
           key + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  EXPECT_EQ(StatusLine(RawExchange(server_->port(), request(key_))), "HTTP/1.1 200 OK");
  std::string withNul = key_ + std::string(1, '\0') + "junk";
  EXPECT_EQ(StatusLine(RawExchange(server_->port(), request(withNul))), "HTTP/1.1 400 Bad Request");
}

TEST_F(BackendTest, ImageAddressesIgnoreTheRequestsHost) {
  NewRaffle r;
  r.image = "gold.png";
  AddRaffle(r);
  auto c = Client();
  httplib::Headers h = KeyHeaders(Key::Good);
  h.emplace("Host", "evil.example.com");
  auto res = c->Get("/kestrova/get_active_raffles.php", h);
  ASSERT_TRUE(res);
  json j = json::parse(res->body, nullptr, false);
  ASSERT_TRUE(j["raffles"].is_array() && !j["raffles"].empty()) << res->body;
  EXPECT_EQ(j["raffles"][0]["image_url"],
            "http://127.0.0.1:" + std::to_string(server_->port()) + "/kestrova/images/gold.png");
}

class ConfiguredBaseTest : public BackendTest {
  void Configure(ServerOptions& o) override { o.public_base_url = "https://cdn.example.com/kestrova/"; }
};

TEST_F(ConfiguredBaseTest, ImageAddressesUseTheConfiguredBase) {
  NewRaffle r;
  r.image = "gold.png";
  AddRaffle(r);
  json j = Get("get_active_raffles.php").Json();
  ASSERT_FALSE(j["raffles"].empty());
  EXPECT_EQ(j["raffles"][0]["image_url"], "https://cdn.example.com/kestrova/images/gold.png");
}

// The limiter on its own: addresses, the window and the bounded table.
TEST(LoginLimiterTest, GuessesFromOneAddressDoNotLockTheOwnerElsewhere) {
  LoginLimiter limiter;
  const int64_t t = 1000;
  for (size_t i = 0; i < LoginLimiter::kMaxFailures; ++i) {
    auto a = limiter.Begin("owner@x.com", "10.0.0.66", t);
    ASSERT_TRUE(a);
    a->Failed(t);
  }
  EXPECT_FALSE(limiter.Begin("owner@x.com", "10.0.0.66", t));
  EXPECT_TRUE(limiter.Begin("owner@x.com", "10.0.0.1", t));
  // The lock lasts no longer than the window, however often the guesser keeps trying.
  for (int64_t s = 1; s < LoginLimiter::kWindowSeconds; s += 60)
    EXPECT_FALSE(limiter.Begin("owner@x.com", "10.0.0.66", t + s));
  EXPECT_TRUE(limiter.Begin("owner@x.com", "10.0.0.66", t + LoginLimiter::kWindowSeconds));
}

TEST(LoginLimiterTest, OneAddressCannotSprayGuessesOverManyEmails) {
  LoginLimiter limiter;
  size_t allowed = 0;
  for (int i = 0; i < 200; ++i) {
    auto a = limiter.Begin("user" + std::to_string(i) + "@x.com", "10.0.0.66", 1000);
    if (!a) continue;
    ++allowed;
    a->Failed(1000);
  }
  EXPECT_EQ(allowed, LoginLimiter::kMaxAddressFailures);
  EXPECT_TRUE(limiter.Begin("user1@x.com", "10.0.0.2", 1000));
}

TEST(LoginLimiterTest, AFullTableEvictsTheOldestEntriesAndKeepsRecentCounts) {
  LoginLimiter limiter(64);
  auto fail = [&](const std::string& email, const std::string& address, int64_t at) {
    if (auto a = limiter.Begin(email, address, at)) a->Failed(at);
  };
  // A locked pair, touched last of all below, keeps its lock while a flood fills the table.
  for (size_t i = 0; i < LoginLimiter::kMaxFailures; ++i) fail("victim@x.com", "10.0.0.9", 1000);
  for (int i = 0; i < 1000; ++i) {
    fail("flood" + std::to_string(i) + "@x.com", "10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250), 1001);
    if (i % 10 == 0) {
      EXPECT_FALSE(limiter.Begin("victim@x.com", "10.0.0.9", 1001));
    }
  }
  EXPECT_LE(limiter.size(), 64u);
}

// The database holds api keys and password hashes: it, its WAL and its shared memory are the
// owner's only, also when an earlier run left the database world-readable.
TEST(DatabaseFiles, AreReadableByTheOwnerOnly) {
  auto dir = std::filesystem::temp_directory_path() / ("kestrova-db-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "backend.sqlite").string();
  auto mode = [](const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
  };
  for (int run = 0; run < 2; ++run) {
    Store store;
    ASSERT_TRUE(store.Open(path));
    ASSERT_TRUE(store.MarkSeeded());
    for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_EQ(mode(path + suffix), 0600) << suffix << " run " << run;
    for (const char* suffix : {"", "-wal", "-shm"}) ::chmod((path + suffix).c_str(), 0644);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kestrova::backend::testing
