// Raffle list in both shapes, entry counts, joins, images and concurrent spending.
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/backend/backend_fixture.h"
#include "tests/backend/json_texts.h"

namespace kestrova::backend::testing {
namespace {

// A limit of 0 means that there is none. Start and end are not set here, so a test that depends on
// them sets them on the result.
NewRaffle Raffle(std::string name, int64_t cost, int64_t maxEntries = 0, int64_t maxUsers = 0) {
  NewRaffle r;
  r.name = std::move(name);
  r.ticket_cost = cost;
  r.max_entries = maxEntries;
  r.max_users = maxUsers;
  return r;
}

class RaffleTest : public BackendTest {
 public:
  // The tickets are the amount to spend, not the number of entries: at a cost of 3, "6" buys two
  // entries. They are passed as text so that a test can also send something that is not a number.
  Reply JoinRaffle(int64_t raffle, const std::string& tickets, const std::string& lid) {
    return Post("join_raffle.php", {{"raffle_id", std::to_string(raffle)}, {"tickets", tickets}, {"lid", lid}});
  }
  json List() { return Get("get_active_raffles.php").Json(); }
  // Returns a pointer into the given list, or null when the id is not there. Keep the list in a
  // variable while the pointer is used; with a temporary it would dangle. The list must have a
  // "raffles" member, since a const json cannot add a missing one.
  const json* Find(const json& list, int64_t id) {
    for (const json& r : list["raffles"])
      if (r["id"] == id) return &r;
    return nullptr;
  }
};

TEST_F(RaffleTest, ListedRecordsHaveEveryMemberWithExactTypes) {
  UserRecord a = AddUser("a@example.com", "pw", 100), b = AddUser("b@example.com", "pw", 100);
  NewRaffle r = Raffle("Gold", 2, 10, 5);
  // The dash is not ASCII and must come back unchanged in the reply.
  r.description = "Win – big";
  r.min_ticket_required = 4;
  r.recurrence_rule = 0;
  r.image = "gold.png";
  r.end_at = ParseUtc("2027-03-12 18:30:00").value();
  // Given out of rank order on purpose: the reply must sort them by rank. Amounts are stored in
  // millionths, so 12500000 is sent as 12.5 and 250000 as 0.25.
  r.prizes = {{2, 5000000, "usdt"}, {1, 12500000, "usdt"}, {3, 250000, "ticket"}};
  int64_t id = AddRaffle(r);
  // Entries go straight into the store, without the checks and payment of a join. Three rows of 3,
  // 1 and 2 entries make total_entries 6, while total_users is 2 because the first user counts
  // once.
  ASSERT_TRUE(server_->store().AddEntry(id, a.lid, 3, 6, now_));
  ASSERT_TRUE(server_->store().AddEntry(id, a.lid, 1, 2, now_));
  ASSERT_TRUE(server_->store().AddEntry(id, b.lid, 2, 4, now_));

  json list = List();
  EXPECT_EQ(list["status"], "success");
  ASSERT_TRUE(list["raffles"].is_array());
  const json* g = Find(list, id);
  ASSERT_NE(g, nullptr) << list.dump();
  // Image addresses are absolute, and the port differs between servers, so the expected prefix is
  // built from the running one.
  const std::string base = "http://127.0.0.1:" + std::to_string(server_->port()) + "/kestrova/";
  json expected = {{"id", id},
                   {"name", "Gold"},
                   {"description", "Win – big"},
                   {"end_time", "2027-03-12 18:30:00"},
                   {"entry_type", "ticket"},
                   {"ticket_cost", 2},
                   {"min_ticket_required", 4},
                   {"max_entries", 10},
                   {"max_users", 5},
                   {"total_entries", 6},
                   {"recurrence_rule", 0},
                   {"total_users", 2},
                   {"image_url", base + "images/gold.png"},
                   {"prizes",
                    {{{"prize_rank", 1}, {"prize_amount", 12.5}, {"prize_type", "usdt"}},
                     {{"prize_rank", 2}, {"prize_amount", 5.0}, {"prize_type", "usdt"}},
                     {{"prize_rank", 3}, {"prize_amount", 0.25}, {"prize_type", "ticket"}}}}};
  // Whole objects are compared, so an extra member fails the test just as a missing one does.
  EXPECT_EQ(*g, expected);
  // The comparison above accepts 2.0 for 2, so the integer members are checked for their type as
  // well.
  for (const char* intMember : {"id", "ticket_cost", "min_ticket_required", "max_entries", "max_users",
                                "total_entries", "recurrence_rule", "total_users"})
    EXPECT_TRUE((*g)[intMember].is_number_integer()) << intMember;

  json entries = Get("get_raffle_entries.php").Json();
  EXPECT_EQ(entries["status"], "success");
  ASSERT_EQ(entries["entries"].size(), 1u);
  // The counts must agree with those in the raffle list; this shorter reply carries only the
  // members needed to refresh them.
  EXPECT_EQ(entries["entries"][0],
            json({{"id", id}, {"total_entries", 6}, {"total_users", 2}, {"max_users", 5}}));
}

// The keyed list is written without a json tree; its bytes are the ones nlohmann prints for the
// same document. The public address needs escaping too.
class RaffleListBytesTest : public RaffleTest {
  // A quote, a non-ASCII letter and a backslash in the address: all three end up inside image_url,
  // where the first and last must be escaped and the letter must survive.
  void Configure(ServerOptions& o) override { o.public_base_url = "https://host.test/\"İ\\/"; }
};

// The expected document uses ordered_json, which keeps members in the order they are added. Plain
// json sorts them by name, so it could not check the bytes of a reply with a fixed member order.
TEST_F(RaffleListBytesTest, KeyedListIsNlohmannsDumpOfTheSameDocument) {
  using ojson = nlohmann::ordered_json;
  const std::vector<std::string>& texts = TrickyTexts();
  const std::vector<int64_t>& amounts = TrickyAmountsMicro();
  // Only gold.png and b.JPEG get an address. The empty name, the text file, the hidden file and
  // the name with a space must all give an empty image_url.
  const char* images[] = {"gold.png", "", "notes.txt", "b.JPEG", ".hidden.png", "a b.png"};
  ojson expected = ojson::array();
  // Runs two past the texts so that a couple of raffles have plain names. The other text fields
  // wrap around with different offsets, so one raffle shows several texts at once.
  for (size_t i = 0; i < texts.size() + 2; ++i) {
    NewRaffle r = Raffle(i < texts.size() ? texts[i] : "Raffle " + std::to_string(i), static_cast<int64_t>(i) + 1,
                         static_cast<int64_t>(i) * 3, -static_cast<int64_t>(i));
    r.description = texts[(i + 1) % texts.size()];
    r.entry_type = i % 2 ? "free" : texts[(i + 2) % texts.size()];
    // From i = 3 on, the product passes the 32-bit range: 3 * 1000000007 is 3000000021. A writer
    // that narrowed the number would print something else.
    r.min_ticket_required = static_cast<int64_t>(i) * 1000000007;
    // Steps of 3607 seconds, an hour and seven seconds, change both the hours and the seconds of
    // end_time from one raffle to the next.
    r.end_at = now_ + 86400 + static_cast<int64_t>(i) * 3607;
    r.image = images[i % std::size(images)];
    // No prizes in every third raffle; else up to five, the amounts and types taken in turn.
    for (size_t j = 0; i % 3 != 0 && j < 1 + i % 5; ++j)
      r.prizes.push_back({static_cast<int>(j) + 1, amounts[(i + j) % amounts.size()], texts[(i + j) % texts.size()]});
    r.start_at = now_ - 3600;
    const int64_t id = server_->store().AddRaffle(r).value_or(0);  // the name may be empty

    ojson prizes = ojson::array();
    for (const NewPrize& p : r.prizes)
      prizes.push_back({{"prize_rank", p.rank},
                        {"prize_amount", static_cast<double>(p.amount_micro) / 1e6},
                        {"prize_type", p.type}});
    // Written out by hand and not taken from server code, so the rule for servable names is
    // checked independently.
    const bool served = r.image == "gold.png" || r.image == "b.JPEG";
    expected.push_back({{"id", id},
                        {"name", r.name},
                        {"description", r.description},
                        {"end_time", FormatUtc(r.end_at)},
                        {"entry_type", r.entry_type},
                        {"ticket_cost", r.ticket_cost},
                        {"min_ticket_required", r.min_ticket_required},
                        {"max_entries", r.max_entries},
                        {"max_users", r.max_users},
                        {"total_entries", 0},
                        {"recurrence_rule", 0},
                        {"total_users", 0},
                        {"image_url", served ? "https://host.test/\"İ\\/images/" + r.image : ""},
                        {"prizes", prizes}});
  }
  Reply reply = Get("get_active_raffles.php");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.content_type, "application/json");
  // Compares the complete text, so spacing, escaping, number format and member order all have to
  // match, not just the parsed values.
  EXPECT_EQ(reply.body, NlohmannReply({{"status", "success"}, {"raffles", expected}}));

  // With nothing listed.
  now_ += 400 * 86400;
  // All the raffles ended long before this time. The array must still be there, empty.
  EXPECT_EQ(Get("get_active_raffles.php").body, R"({"status":"success","raffles":[]})");
}

TEST_F(RaffleTest, ListShowsOpenAndRecentlyEndedRafflesOnly) {
  NewRaffle open = Raffle("Open", 1);
  NewRaffle ended = Raffle("Ended", 1);
  // An hour past its end a raffle is still listed, while the one below that ended ten days ago is
  // not.
  ended.start_at = now_ - 10 * 86400;
  ended.end_at = now_ - 3600;
  NewRaffle old = Raffle("Long gone", 1);
  old.start_at = now_ - 30 * 86400;
  old.end_at = now_ - 10 * 86400;
  // Drawn is enough to leave the list, even with no end time set here that would close it.
  NewRaffle drawn = Raffle("Drawn", 1);
  drawn.drawn = true;
  NewRaffle future = Raffle("Later", 1);
  future.start_at = now_ + 3600;
  future.end_at = now_ + 7200;
  NewRaffle noImage = Raffle("No image", 1);
  // The initialisers of one declaration run from left to right, so the ids are handed out in the
  // order that the expected list uses.
  int64_t openId = AddRaffle(open), endedId = AddRaffle(ended), noImageId = AddRaffle(noImage);
  AddRaffle(old);
  AddRaffle(drawn);
  AddRaffle(future);
  json list = List();
  std::vector<int64_t> ids;
  for (const json& r : list["raffles"]) ids.push_back(r["id"]);
  // Insertion order and not end time: the ended raffle stands second although its end comes first.
  EXPECT_EQ(ids, (std::vector<int64_t>{openId, endedId, noImageId}));
  // A raffle without an image or prizes keeps both members, as an empty string and an empty array.
  EXPECT_EQ((*Find(list, noImageId))["image_url"], "");
  EXPECT_EQ((*Find(list, openId))["prizes"], json::array());
}

TEST_F(RaffleTest, WithoutAnyKeyTheListIsKeyedByPeriod) {
  // The rule selects the member name: 1 is listed as daily and 3 as monthly. The raffle that does
  // not recur has no period and must not appear in the keyed form.
  NewRaffle daily = Raffle("Daily", 1), monthly = Raffle("Monthly", 10), once = Raffle("Once", 1);
  daily.recurrence_rule = 1;
  daily.end_at = ParseUtc("2027-03-11 00:00:00").value();
  monthly.recurrence_rule = 3;
  monthly.end_at = ParseUtc("2027-04-01 00:00:00").value();
  int64_t dailyId = AddRaffle(daily), monthlyId = AddRaffle(monthly);
  AddRaffle(once);

  Reply r = Get("get_active_raffles.php", Key::Missing);
  ASSERT_EQ(r.status, 200);
  json j = r.Json();
  EXPECT_EQ(j["status"], "success");
  ASSERT_TRUE(j["raffles"].is_object()) << r.body;
  EXPECT_EQ(j["raffles"].size(), 2u);  // no weekly raffle exists
  EXPECT_EQ(j["raffles"]["daily"]["id"], dailyId);
  EXPECT_EQ(j["raffles"]["daily"]["end_time"], "2027-03-11 00:00:00");
  EXPECT_EQ(j["raffles"]["monthly"]["id"], monthlyId);
  EXPECT_TRUE(j["raffles"]["monthly"]["id"].is_number_integer());

  // With a wrong key there is no fallback to the keyed form.
  EXPECT_EQ(Get("get_active_raffles.php", Key::Wrong).status, 401);

  // After the daily raffle ends, the next one runs to the following midnight and is listed at once.
  now_ = ParseUtc("2027-03-11 00:00:05").value();
  // Five seconds after the end, this request already gets the successor, under a new id. The
  // monthly raffle has not ended and keeps its own.
  json next = Get("get_active_raffles.php", Key::Missing).Json();
  EXPECT_NE(next["raffles"]["daily"]["id"], dailyId);
  EXPECT_EQ(next["raffles"]["daily"]["end_time"], "2027-03-12 00:00:00");
  EXPECT_EQ(next["raffles"]["monthly"]["id"], monthlyId);
  // The ended one stays on the array list, closed.
  json list = List();
  // The successor is a new raffle and not a changed old one, so the old id can still be found.
  EXPECT_NE(Find(list, dailyId), nullptr);
  // A second read gives the same raffle again; reading the list must not create another successor
  // each time.
  EXPECT_EQ(Get("get_active_raffles.php", Key::Missing).Json()["raffles"]["daily"],
            next["raffles"]["daily"]);  // rotated once only
}

TEST_F(RaffleTest, JoinSpendsTicketsAndWritesTheEntry) {
  UserRecord u = AddUser("joiner@example.com", "pw", 10);
  int64_t id = AddRaffle(Raffle("Three each", 3));
  // Six tickets at a cost of 3 make two entries, and the balance falls from 10 to 4.
  Reply r = JoinRaffle(id, "6", u.lid);
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.Json(), json({{"status", "success"}, {"message", "Joined"}}));
  EXPECT_EQ(server_->UserTickets(u.lid), 4);
  EXPECT_EQ(server_->CountEntries(id), 2);
  EXPECT_EQ(Get("get_raffle_entries.php").Json()["entries"][0]["total_entries"], 2);
  // The profile shows the spent tickets at once.
  EXPECT_EQ(Post("get_user_data.php", {{"email", u.email}, {"lid", u.lid}}).Json()["ticket"], 4);
}

TEST_F(RaffleTest, JoinRefusalsAreHttp200WithAStatus) {
  UserRecord u = AddUser("user@example.com", "pw", 10);
  UserRecord banned = AddUser("banned@example.com", "pw", 50, {}, true);
  // This account is not banned itself. Only its device is, in the next statement, so its refusal
  // shows that devices are looked up too.
  UserRecord onBannedDevice = AddUser("dev@example.com", "pw", 50, {{kDeviceId, "bad-dev"}});
  ASSERT_TRUE(server_->store().SetDeviceBanned(kDeviceId, "bad-dev", true));
  int64_t open = AddRaffle(Raffle("Open", 2));
  NewRaffle endedR = Raffle("Ended", 1);
  endedR.end_at = now_;  // ends exactly now: closed
  int64_t ended = AddRaffle(endedR);
  NewRaffle drawnR = Raffle("Drawn", 1);
  drawnR.drawn = true;
  int64_t drawn = AddRaffle(drawnR);
  int64_t zeroCost = AddRaffle(Raffle("Zero cost", 0));
  NewRaffle minR = Raffle("Min four", 1);
  // Three tickets would be valid for the cost of 1 and lie within the balance, so the minimum of 4
  // is what refuses them.
  minR.min_ticket_required = 4;
  int64_t min4 = AddRaffle(minR);

  // Each case breaks one rule while the rest would allow the join: the banned accounts have 50
  // tickets to spend, and 12 is a multiple of the cost of 2 but more than the balance of 10.
  struct Case {
    const char* why;
    int64_t raffle;
    const char* tickets;
    std::string lid;
    const char* status;
  } cases[] = {
      {"banned user", open, "2", banned.lid, "banned"},
      {"banned device", open, "2", onBannedDevice.lid, "banned"},
      {"empty lid", open, "2", "", "error"},
      {"unknown lid", open, "2", "no-such-lid", "error"},
      {"no such raffle", 9999, "2", u.lid, "error"},
      {"ended", ended, "1", u.lid, "error"},
      {"drawn", drawn, "1", u.lid, "error"},
      {"not a multiple of the cost", open, "3", u.lid, "error"},
      {"zero tickets", open, "0", u.lid, "error"},
      {"negative tickets", open, "-2", u.lid, "error"},
      {"cost 0", zeroCost, "1", u.lid, "error"},
      {"below the minimum", min4, "3", u.lid, "error"},
      {"more than the balance", open, "12", u.lid, "error"},
  };
  for (const Case& c : cases) {
    Reply r = JoinRaffle(c.raffle, c.tickets, c.lid);
    EXPECT_EQ(r.status, 200) << c.why;
    json j = r.Json();
    EXPECT_EQ(j["status"], c.status) << c.why << ": " << r.body;
    EXPECT_TRUE(j["message"].is_string()) << c.why;
  }
  // Checked once after the whole table: a single refused join that still took tickets or left an
  // entry would show here.
  EXPECT_EQ(server_->UserTickets(u.lid), 10);
  EXPECT_EQ(server_->UserTickets(banned.lid), 50);
  EXPECT_EQ(server_->CountEntries(open), 0);
  // Requests that cannot be read get 400: tickets that are not a number, or no lid field at all.
  // An empty lid, as in the table, is readable and gets 200 with an error status.
  EXPECT_EQ(JoinRaffle(open, "two", u.lid).status, 400);
  EXPECT_EQ(Post("join_raffle.php", {{"raffle_id", std::to_string(open)}, {"tickets", "2"}}).status, 400);
}

TEST_F(RaffleTest, EntryAndUserLimitsHold) {
  UserRecord a = AddUser("a@example.com", "pw", 100), b = AddUser("b@example.com", "pw", 100),
             c = AddUser("c@example.com", "pw", 100);
  int64_t entries = AddRaffle(Raffle("Twenty", 1, 20));
  // Fills 19 of the 20 places directly, so the limit can be tested from both sides with small
  // joins.
  ASSERT_TRUE(server_->store().AddEntry(entries, b.lid, 19, 19, now_));
  EXPECT_EQ(JoinRaffle(entries, "2", a.lid).Json()["status"], "error");    // 21 > 20
  EXPECT_EQ(JoinRaffle(entries, "1", a.lid).Json()["status"], "success");  // exactly full
  EXPECT_EQ(JoinRaffle(entries, "1", c.lid).Json()["status"], "error");
  EXPECT_EQ(server_->CountEntries(entries), 20);

  // No limit on entries here, so only the number of different users can refuse a join.
  int64_t users = AddRaffle(Raffle("Two users", 1, 0, 2));
  EXPECT_EQ(JoinRaffle(users, "1", a.lid).Json()["status"], "success");
  EXPECT_EQ(JoinRaffle(users, "1", b.lid).Json()["status"], "success");
  EXPECT_EQ(JoinRaffle(users, "1", c.lid).Json()["status"], "error");     // a third user
  EXPECT_EQ(JoinRaffle(users, "5", a.lid).Json()["status"], "success");   // a joined user again
  // Refused joins spend nothing; seeded entries were not paid from the balance.
  EXPECT_EQ(server_->UserTickets(a.lid), 93);
  // The first user paid 1 in the full raffle and 1 + 5 here, which leaves 93. The second paid only
  // 1, because the 19 seeded entries cost nothing.
  EXPECT_EQ(server_->UserTickets(b.lid), 99);
  EXPECT_EQ(server_->UserTickets(c.lid), 100);
}

TEST_F(RaffleTest, FreeRaffleGivesOneEntryAndSpendsNothing) {
  UserRecord u = AddUser("free@example.com", "pw", 7);
  NewRaffle r = Raffle("Free", 1);
  r.entry_type = "free";
  int64_t id = AddRaffle(r);
  // The 5 tickets asked for do not matter in a free raffle: one entry is written and the balance
  // stays at 7.
  EXPECT_EQ(JoinRaffle(id, "5", u.lid).Json()["status"], "success");
  EXPECT_EQ(server_->UserTickets(u.lid), 7);
  // The limit of one entry is per user, so even a request for a single one is refused the second
  // time.
  EXPECT_EQ(JoinRaffle(id, "1", u.lid).Json()["status"], "error");
  EXPECT_EQ(server_->CountEntries(id), 1);
}

// Many joins from one user at once (the join popup can send a second join before the first
// reply) never spend more tickets than the user has, and never overfill a raffle.
TEST_F(RaffleTest, ConcurrentJoinsNeverOverspendOrOverfill) {
  struct Case {
    const char* what;
    int64_t tickets;     // the user's balance
    int64_t maxEntries;  // the raffle's limit, 0 = none
    int64_t expectJoins;
  } cases[] = {
      {"balance runs out", 37, 0, 37},
      {"entries run out", 1000, 20, 20},
  };
  // More threads than either limit allows, so both cases must see refusals: 50 - 37 = 13 and 50 -
  // 20 = 30.
  constexpr int kThreads = 50;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The balance is part of the address, so each case gets an account of its own. Two cases with
    // the same balance would clash.
    UserRecord u = AddUser(std::string("load-") + std::to_string(c.tickets) + "@example.com", "pw", c.tickets);
    int64_t id = AddRaffle(Raffle(c.what, 1, c.maxEntries));
    // All threads count into these, so they must be atomic. Anything but a clean success or error
    // lands in the third counter, which has to stay at 0.
    std::atomic<int> successes{0}, refusals{0}, other{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&] {
        json j = JoinRaffle(id, "1", u.lid).Json();
        // value() throws when the json is not an object, and an exception leaving a thread ends
        // the whole program, so the check comes first.
        std::string s = j.is_object() ? j.value("status", "") : "";
        if (s == "success") ++successes;
        else if (s == "error") ++refusals;
        else ++other;
      });
    }
    // The threads hold references to the user, the id and the counters, so they must finish before
    // the results are read and before this loop step ends.
    for (auto& t : threads) t.join();
    EXPECT_EQ(successes.load(), c.expectJoins);
    EXPECT_EQ(refusals.load(), kThreads - c.expectJoins);
    EXPECT_EQ(other.load(), 0);
    // Balance, entries and recorded spending must all tell the same story. At a cost of 1 they
    // follow from the joins alone: 37 - 37 leaves 0, and 1000 - 20 leaves 980.
    EXPECT_EQ(server_->UserTickets(u.lid), c.tickets - c.expectJoins);
    EXPECT_EQ(server_->CountEntries(id), c.expectJoins);
    EXPECT_EQ(server_->store().TicketsSpentOn(id), c.expectJoins);
  }
}

TEST_F(RaffleTest, ImagesAreServedFromTheImagesFolderOnly) {
  // The port in the name keeps servers running at the same time from sharing a folder.
  auto dir = std::filesystem::temp_directory_path() /
             ("kestrova-images-" + std::to_string(server_->port()));
  std::filesystem::create_directories(dir);
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "fake";
  const std::string jpg = "\xFF\xD8\xFF\xE0jpeg";
  // Each temporary stream closes at the end of its statement, so the files are fully written
  // before the first request.
  std::ofstream(dir / "a.png", std::ios::binary) << png;
  std::ofstream(dir / "b.JPG", std::ios::binary) << jpg;
  // This file does exist in the folder, so the 404 below is due to its type and not to its
  // absence.
  std::ofstream(dir / "notes.txt") << "secret";
  server_->SetImagesDir(dir.string());

  // Images are fetched without a key, unlike the array form of the raffle list.
  Reply a = Get("images/a.png", Key::Missing);
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.content_type, "image/png");
  EXPECT_EQ(a.body, png);
  Reply b = Get("images/b.JPG", Key::Missing);
  EXPECT_EQ(b.status, 200);
  // The content type follows from the extension whatever its letter case.
  EXPECT_EQ(b.content_type, "image/jpeg");
  for (const char* bad : {"images/notes.txt", "images/missing.png", "images/..%2Fa.png", "images/.hidden.png"})
    EXPECT_EQ(Get(bad, Key::Missing).status, 404) << bad;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kestrova::backend::testing
