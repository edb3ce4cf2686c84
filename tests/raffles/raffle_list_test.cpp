/*
 * Runs the raffle list against a scripted test server and reads the result off the cards, the
 * title, the status text, the log and the popups. A test sets its routes first, builds the screen,
 * and lets Settle or Advance carry the replies and timers through before it checks anything. Cards
 * are looked up by title, since each fetch shuffles the raffles. Loops that need a new screen per
 * case destroy the scene's roots and step one frame before they build again. The later tests cover
 * image downloads and the step from a card's join button, with or without an advertisement, to the
 * join popup.
 */
#include <map>
#include <random>
#include <set>

#include <stb_image_write.h>

#include "Scripts/ads/InterstitialAdManager.h"
#include "platform/standins/ads_sdk.h"
#include "tests/raffles/raffle_screen.h"

namespace kestrova::testing {
namespace {

// Builds one element of a raffle's prize list. The amount is a double, so fractions and values
// past seven digits can be given.
json Prize(int rank, double amount, const std::string& type) {
  return {{"prize_rank", rank}, {"prize_amount", amount}, {"prize_type", type}};
}

// Each case lays its members over the default raffle, which has a prize of 100 USDT, 12 entries
// and a cost of 3. The prize shown is the largest amount, and the first of equals wins. A user
// limit above zero switches the count from entries to users. Only the exact text "free" makes a
// raffle free, and a cost too large for an integer reads as 0.
TEST_F(RaffleScreenTest, CardTextsFollowTheRaffleRecord) {
  struct Case {
    const char* name;
    json extra;
    const char* prize;
    const char* entries;
    const char* cost;
  } cases[] = {
      {"no user limit", {{"max_users", 0}, {"total_entries", 12}}, "100 USDT", "12 Entries", "3 Tickets to Join"},
      {"negative user limit", {{"max_users", -1}, {"total_entries", 7}}, "100 USDT", "7 Entries", "3 Tickets to Join"},
      {"user limit", {{"max_users", 5}, {"total_users", 3}}, "100 USDT", "3/5 Users", "3 Tickets to Join"},
      {"free", {{"entry_type", "free"}}, "100 USDT", "12 Entries", "FREE TO JOIN"},
      {"free in other case", {{"entry_type", "Free"}, {"ticket_cost", 4}}, "100 USDT", "12 Entries", "4 Tickets to Join"},
      {"no prizes", {{"prizes", json::array()}}, "No Prize", "12 Entries", "3 Tickets to Join"},
      {"prizes missing", {{"prizes", nullptr}}, "No Prize", "12 Entries", "3 Tickets to Join"},
      {"first of two equal tops",
       {{"prizes", {Prize(1, 100, "a"), Prize(2, 250, "first"), Prize(3, 250, "second")}}},
       "250 FIRST", "12 Entries", "3 Tickets to Join"},
      {"lower-case type", {{"prizes", {Prize(1, 12.5, "ticket")}}}, "12,5 TICKET", "12 Entries", "3 Tickets to Join"},
      {"seven digits", {{"prizes", {Prize(1, 1234567.8, "usdt")}}}, "1234568 USDT", "12 Entries", "3 Tickets to Join"},
      {"ten million", {{"prizes", {Prize(1, 1e7, "usdt")}}}, "1E+07 USDT", "12 Entries", "3 Tickets to Join"},
      {"a tenth", {{"prizes", {Prize(1, 0.1, "usdt")}}}, "0,1 USDT", "12 Entries", "3 Tickets to Join"},
      {"huge cost", {{"ticket_cost", 1e30}}, "100 USDT", "12 Entries", "0 Tickets to Join"},
      // Members of another type keep their defaults instead of stopping the card build.
      {"wrong types",
       {{"ticket_cost", "3"}, {"total_entries", "12"}, {"max_users", true},
        {"prizes", json::array({{{"prize_amount", "100"}, {"prize_type", 5}}, "gold"})}},
       "0 ", "0 Entries", "0 Tickets to Join"},
  };
  // A Turkish phone: its decimal comma applies, its casing rules must not turn "ticket" into
  // "TİCKET".
  Platform().culture = Culture::Find("tr-TR");
  json raffles = json::array();
  int id = 1;
  // The name doubles as the card's title, so the names must differ for the lookup below.
  for (const Case& c : cases) raffles.push_back(Raffle(id++, c.name, c.extra));
  Open(ListReply(raffles));
  EXPECT_EQ(TextOf("Canvas/RaffleList/ListTitle"), "RAFFLES (" + std::to_string(std::size(cases)) + ")");
  EXPECT_EQ(Cards().size(), std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* card = Card(c.name);
    EXPECT_EQ(Child(card, "PrizeTxt"), c.prize);
    EXPECT_EQ(Child(card, "EntriesTxt"), c.entries);
    EXPECT_EQ(Child(card, "CostTxt"), c.cost);
  }
}

// The counterpart of the Turkish case above: with no culture chosen by the test, the decimal sign
// is a point.
TEST_F(RaffleScreenTest, PrizeAmountsUseTheDeviceNumberFormat) {
  Open(ListReply(json::array({Raffle(1, "Point", {{"prizes", {Prize(1, 12.5, "usdt")}}})})));
  EXPECT_EQ(Child(Card("Point"), "PrizeTxt"), "12.5 USDT");
}

// The checks run in a fixed order and the first that applies names the reason: the end time, then
// the entry limit, then the user limit. An end equal to the present moment counts as over, and so
// does one that cannot be read. A limit of 0 is no limit, while 19 of 20 entries leaves the card
// open.
TEST_F(RaffleScreenTest, ClosedCardsAreDecidedWhenBuilt) {
  struct Case {
    const char* name;
    json extra;
    const char* line1;  // nullptr: open
  } cases[] = {
      {"ended and full", {{"end_time", EndIn(-60)}, {"max_entries", 5}, {"total_entries", 5}}, "Raffle Ended"},
      {"full both ways", {{"max_entries", 5}, {"total_entries", 6}, {"max_users", 2}, {"total_users", 2}}, "Entries Full"},
      {"users only", {{"max_users", 4}, {"total_users", 4}}, "Users Limit"},
      {"ends now", {{"end_time", EndIn(0)}}, "Raffle Ended"},
      {"unreadable end", {{"end_time", "soon"}}, "Raffle Ended"},
      {"no entry limit", {{"max_entries", 0}, {"total_entries", 100000}}, nullptr},
      {"one place left", {{"max_entries", 20}, {"total_entries", 19}, {"max_users", 3}, {"total_users", 2}}, nullptr},
  };
  json raffles = json::array();
  int id = 1;
  for (const Case& c : cases) raffles.push_back(Raffle(id++, c.name, c.extra));
  Open(ListReply(raffles));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* card = Card(c.name);
    const bool open = c.line1 == nullptr;
    EXPECT_EQ(ChildShown(card, "JoinBtn"), open);
    EXPECT_EQ(ChildShown(card, "TimerTxt"), open);
    // An open card has empty status lines, so no text of the card template shows through.
    EXPECT_EQ(Child(card, "StatusLine1"), open ? "" : c.line1);
    EXPECT_EQ(Child(card, "StatusLine2"), open ? "" : "Results Soon");
  }
}

TEST_F(RaffleScreenTest, AnOpenCardEmptiesItsOptionalStatusText) {
  // The route has to exist before the list is built, because the list asks for its raffles when it
  // starts.
  server.On("GET", kRaffleList,
            Reply::Json(ListReply(json::array({Raffle(1, "Open"), Raffle(2, "Closed", {{"end_time", EndIn(-1)}})}))));
  engine->Build([&] {
    GameObject* canvas = scenekit::Panel(*engine, nullptr, "Canvas", {0, 0, 540, 960}, Color::Black());
    scenes::AddRaffleList(*engine, canvas);
  });
  // The same card with the optional status label.
  Template card = list()->raffleCardPrefab;
  // Wraps the template with a function that adds the label. The old template is captured by value,
  // since the field it came from is being overwritten. This must happen before the reply arrives,
  // because cards are made from whatever the field holds then.
  list()->raffleCardPrefab = [card](Engine& e, GameObject* parent) {
    GameObject* root = card(e, parent);
    e.CreateObject("StatusTxt", root)->AddComponent<Text>()->text = "Opening soon";
    return root;
  };
  Step(0);
  ASSERT_TRUE(Settle());
  // The label is emptied on the open card only; the closed one keeps the text it was created with.
  EXPECT_EQ(Child(Card("Open"), "StatusTxt"), "");
  EXPECT_EQ(Child(Card("Closed"), "StatusTxt"), "Opening soon");
}

// The timer reads days, hours, minutes and seconds, with parts of a second dropped: 0.4 s left
// shows zeros, and one second later the raffle counts as in progress. Days are not limited to two
// digits, and a full day rolls over to 00:23:59:59.
TEST_F(RaffleScreenTest, CountdownsTickEverySecondUntilTheEnd) {
  struct Case {
    const char* name;
    double left;
    const char* now;
    const char* afterOneSecond;
  } cases[] = {
      {"long", 123 * 86400 + 4 * 3600 + 5 * 60 + 6, "123:04:05:06", "123:04:05:05"},
      {"a minute", 59, "00:00:00:59", "00:00:00:58"},
      {"a blink", 0.4, "00:00:00:00", "Raffle In Progress"},
      {"a day", 86400, "01:00:00:00", "00:23:59:59"},
  };
  // End times to the millisecond, as a server may write them.
  auto endIn = [&](double seconds) {
    const int64_t at = clock.UtcMicros() + static_cast<int64_t>(seconds * 1e6);
    // Pads the milliseconds to three digits: 7 ms gives 1007, and dropping the first digit leaves
    // "007". Without the zeros ".7" would mean 700 ms.
    const std::string millis = std::to_string(1000 + at % 1000000 / 1000).substr(1);
    return FormatUtc(at, "yyyy-MM-dd HH:mm:ss") + "." + millis;
  };
  json raffles = json::array();
  int id = 1;
  for (const Case& c : cases) raffles.push_back(Raffle(id++, c.name, {{"end_time", endIn(c.left)}}));
  Open(ListReply(raffles));
  for (const Case& c : cases) EXPECT_EQ(Child(Card(c.name), "TimerTxt"), c.now) << c.name;
  Advance(1);
  for (const Case& c : cases) EXPECT_EQ(Child(Card(c.name), "TimerTxt"), c.afterOneSecond) << c.name;
}

TEST_F(RaffleScreenTest, ACountdownThatEndsLeavesTheJoinButton) {
  Open(ListReply(json::array({Raffle(1, "Soon", {{"end_time", EndIn(3)}})})));
  GameObject* card = Card("Soon");
  EXPECT_EQ(Child(card, "TimerTxt"), "00:00:00:03");
  Advance(4.1);  // ticks at 1, 2, 3 (a hair before the end) and 4 s
  EXPECT_EQ(Child(card, "TimerTxt"), "Raffle In Progress");
  // Unlike a raffle already over when its card is built, one that runs out on screen keeps its
  // button and timer text.
  EXPECT_TRUE(ChildShown(card, "JoinBtn"));
  EXPECT_TRUE(ChildShown(card, "TimerTxt"));
  // A countdown that kept running would stay in the engine's task list after its work was done.
  EXPECT_EQ(engine->RunningTaskCount(), 0u) << "the countdown task has ended";
}

TEST_F(RaffleScreenTest, BadRepliesLeaveNoCardsAndHideTheLoadingPanel) {
  struct Case {
    const char* what;
    Reply reply;
    const char* log;  // error line prefix
    const char* title;
  } cases[] = {
      {"server refusal", Reply::Json(R"({"status":"error","raffles":[]})"), "Server error: error", "RAFFLES"},
      {"html page", Reply::Text("<html><body>Bad gateway</body></html>"), "Server error: ", "RAFFLES"},
      {"empty body", Reply::Text(""), "Server error: ", "RAFFLES"},
      {"status of another type", Reply::Json(R"({"status":1,"raffles":[]})"), "Server error: ", "RAFFLES"},
      {"http error", Reply::Text("no", 503), "Raffle list API error: ", "RAFFLES"},
      {"no connection", Reply::Dropped(), "Raffle list API error: ", "RAFFLES"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (GameObject* root : engine->Roots()) engine->Destroy(root);
    Step();
    ClearLogs();
    server.ClearRoutes();
    server.On("GET", kRaffleList, c.reply);
    BuildScreen();
    // Checked before any reply is handled, to show that the panel was up and that the reply took
    // it down.
    EXPECT_TRUE(Shown("Canvas/RaffleList/LoadingPanel"));
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(Shown("Canvas/RaffleList/LoadingPanel"));
    EXPECT_TRUE(HasLine(LogLevel::Error, c.log));
    // The title carries a number only after a successful reply, so a refused list is not presented
    // as one with zero raffles.
    EXPECT_EQ(TextOf("Canvas/RaffleList/ListTitle"), c.title);
    EXPECT_TRUE(Cards().empty());
    // The list says what went wrong, in the log's words.
    EXPECT_EQ(TextOf("Canvas/RaffleList/ListStatusTxt").rfind(c.log, 0), 0u) << TextOf("Canvas/RaffleList/ListStatusTxt");
  }
}

// A readable reply whose raffles are not an array counts as an empty list and not as an error.
// Inside an array each element gets a card, even a number or a text, which is why {}, 7 and "x"
// make three.
TEST_F(RaffleScreenTest, OddButReadableListsBuildWhatTheyHold) {
  struct Case {
    const char* what;
    std::string body;
    size_t cards;
  } cases[] = {
      {"empty list", R"({"status":"success","raffles":[]})", 0},
      {"keyed by period", R"({"status":"success","raffles":{"daily":{"id":1,"end_time":"2030-01-01 00:00:00"}}})", 0},
      {"not a list", R"({"status":"success","raffles":"none"})", 0},
      {"no members", R"({"status":"success","raffles":[{}, 7, "x"]})", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (GameObject* root : engine->Roots()) engine->Destroy(root);
    Step();
    server.ClearRoutes();
    Open(c.body);
    EXPECT_EQ(TextOf("Canvas/RaffleList/ListTitle"), "RAFFLES (" + std::to_string(c.cards) + ")");
    EXPECT_EQ(Cards().size(), c.cards);
  }
  // Records without members are closed cards with defaults.
  GameObject* blank = Cards().front();
  EXPECT_EQ(Child(blank, "TitleTxt"), "");
  EXPECT_EQ(Child(blank, "PrizeTxt"), "No Prize");
  EXPECT_EQ(Child(blank, "StatusLine1"), "Raffle Ended");
}

TEST_F(RaffleScreenTest, AnAbsurdlyLongListIsCut) {
  json raffles = json::array();
  // These records have no end time, so their cards are closed and no countdowns run for them.
  for (int i = 1; i <= 2000; ++i) raffles.push_back({{"id", i}, {"name", "R"}});
  Open(ListReply(raffles));
  // The title counts the cards shown, not the raffles received; the full number appears only in
  // the warning.
  EXPECT_EQ(Cards().size(), RaffleListManager::kMaxRaffles);
  EXPECT_EQ(TextOf("Canvas/RaffleList/ListTitle"), "RAFFLES (500)");
  EXPECT_TRUE(Logged(LogLevel::Warning, "Raffle list: showing 500 of 2000 raffles"));
}

TEST_F(RaffleScreenTest, TheShuffleIsAnUnbiasedFisherYates) {
  // A seeded generator makes the order reproducible...
  std::vector<int> a{1, 2, 3, 4, 5, 6, 7, 8}, b = a;
  // Two generators with one seed, because a single one would have moved on after the first
  // shuffle.
  std::mt19937 g1(2024), g2(2024);
  RaffleListManager::ShuffleList(a, g1);
  RaffleListManager::ShuffleList(b, g2);
  EXPECT_EQ(a, b);
  // Compared as multisets, which ignores order: the shuffle may move elements but must not lose or
  // repeat one.
  EXPECT_EQ(std::multiset<int>(a.begin(), a.end()), (std::multiset<int>{1, 2, 3, 4, 5, 6, 7, 8}));

  // ...and every order of three equally likely (a shuffle that swaps with any of n is not).
  std::mt19937 rng(7);
  std::map<std::vector<int>, int> seen;
  constexpr int kRounds = 60000;
  for (int i = 0; i < kRounds; ++i) {
    std::vector<int> v{0, 1, 2};
    RaffleListManager::ShuffleList(v, rng);
    ++seen[v];
  }
  ASSERT_EQ(seen.size(), 6u);
  // Each order should come up about 10000 times, give or take 1000. Swapping with any of the three
  // at each step has 27 equal paths for 6 orders, so an order gets 4 or 5 of them, about 8889 or
  // 11111 times, outside the limit.
  for (const auto& [order, count] : seen) EXPECT_NEAR(count, kRounds / 6, kRounds / 60);

  std::vector<int> one{42}, none;
  // Lists of one and of no elements must pass through without an index running below zero.
  RaffleListManager::ShuffleList(one, rng);
  RaffleListManager::ShuffleList(none, rng);
  EXPECT_EQ(one, std::vector<int>{42});
}

TEST_F(RaffleScreenTest, EachFetchShufflesAnew) {
  json raffles = json::array();
  for (int i = 1; i <= 8; ++i) raffles.push_back(Raffle(i, "R" + std::to_string(i)));
  server.On("GET", kRaffleList, Reply::Json(ListReply(raffles)));
  std::set<std::vector<std::string>> orders;
  // Rebuilds the whole screen for each visit, so the five orders come from five separate fetches
  // of the same reply.
  for (int visit = 0; visit < 5; ++visit) {
    for (GameObject* root : engine->Roots()) engine->Destroy(root);
    Step();
    BuildScreen();
    ASSERT_TRUE(Settle());
    std::vector<std::string> order;
    for (GameObject* card : Cards()) order.push_back(Child(card, "TitleTxt"));
    EXPECT_EQ(order.size(), 8u);
    orders.insert(order);
  }
  // Eight raffles have 40320 orders, so five equal ones in a row would mean that the shuffle
  // repeats itself.
  EXPECT_GT(orders.size(), 1u);
}

TEST_F(RaffleScreenTest, TheDetailsPopupShowsTheWholeRecord) {
  // Two byte sequences the popup has to clean up: in the expected text the first becomes a plain
  // space and the second disappears, while the genuine dash later in the description stays.
  const std::string mangledSpace = "\xC3\xA2\xE2\x82\xAC\xC2\xAF", mangledDash = "\xC3\xA2\xE2\x82\xAC\xE2\x80\x9C";
  // The end time carries an offset, so the popup has to show 12:00 UTC for 15:00 at +03:00.
  json gold = Raffle(1, "Gold", {{"end_time", "2027-03-05T15:00:00+03:00"},
                                 {"description", "Win" + mangledSpace + "big" + mangledDash + " now \xE2\x80\x93 today"},
                                 {"ticket_cost", 3},
                                 {"min_ticket_required", 0},
                                 {"max_entries", 0},
                                 {"max_users", -1},
                                 {"total_entries", 12},
                                 {"recurrence_rule", 2},
                                 {"prizes", {Prize(1, 500, "usdt"), Prize(2, 50.5, "ticket")}}});
  json free = Raffle(2, "Free", {{"entry_type", "free"},
                                 {"min_ticket_required", 4},
                                 {"max_entries", 20},
                                 {"max_users", 0},
                                 {"recurrence_rule", 4},
                                 {"prizes", {Prize(7, 1, "usdt")}}});
  Open(ListReply(json::array({gold, free})));
  ASSERT_FALSE(Shown("Canvas/DetailsPopup"));
  const std::string box = "Canvas/DetailsPopup/Box/";

  ASSERT_TRUE(PressChild(Card("Gold"), "DetailsBtn"));
  EXPECT_TRUE(Logged(LogLevel::Info, "DETAILS clicked for raffle: Gold"));
  EXPECT_TRUE(Shown("Canvas/DetailsPopup"));
  EXPECT_EQ(TextOf(box + "TitleTxt"), "Gold");
  EXPECT_EQ(TextOf(box + "EndsTxt"), "Ends on: 2027-03-05 12:00");
  EXPECT_EQ(TextOf(box + "LongDescTxt"), "Win big now \xE2\x80\x93 today");
  EXPECT_EQ(TextOf(box + "EntryTypeTxt"), "3 Tickets per Entry");
  EXPECT_TRUE(Shown(box + "RecurrenceTxt"));
  EXPECT_EQ(TextOf(box + "RecurrenceTxt"), "(Weekly)");
  // For the minimum and for both limits 0 means unlimited. Other values are shown as they are, so
  // a user limit of -1 reads "-1" here, although the card treats it as no limit.
  EXPECT_EQ(TextOf(box + "MinTicketTxt"), "Min Ticket: Unlimited");
  EXPECT_EQ(TextOf(box + "MaxEntriesTxt"), "Max Entries: Unlimited");
  EXPECT_EQ(TextOf(box + "MaxUsersTxt"), "Max Users: -1");
  EXPECT_EQ(TextOf(box + "TotalEntriesTxt"), "12 entries so far");
  // Skips rows that are already destroyed, because they can remain among the children until the
  // frame ends.
  auto rows = [&] {
    std::vector<std::pair<std::string, std::string>> out;
    for (GameObject* row : Object(box + "PrizeList/Content")->children())
      if (row->alive()) out.push_back({Child(row, "PrizeRankTxt"), Child(row, "PrizeAmountTxt")});
    return out;
  };
  EXPECT_EQ(rows(), (std::vector<std::pair<std::string, std::string>>{{"1. Prize", "500 USDT"}, {"2. Prize", "50.5 TICKET"}}));

  ASSERT_TRUE(Press(box + "CloseBtn"));
  EXPECT_FALSE(Shown("Canvas/DetailsPopup"));

  ASSERT_TRUE(PressChild(Card("Free"), "DetailsBtn"));
  // Opening the popup for a second raffle reuses it, so the rows, the recurrence label and the
  // limits must all be replaced and not added to.
  Step();  // the previous rows go at the end of the frame
  EXPECT_EQ(TextOf(box + "EntryTypeTxt"), "FREE TO JOIN");
  EXPECT_FALSE(Shown(box + "RecurrenceTxt"));
  EXPECT_EQ(TextOf(box + "MinTicketTxt"), "Min Ticket: 4");
  EXPECT_EQ(TextOf(box + "MaxEntriesTxt"), "Max Entries: 20");
  EXPECT_EQ(TextOf(box + "MaxUsersTxt"), "Max Users: Unlimited");
  // The single prize has rank 7, yet its label carries no number.
  EXPECT_EQ(rows(), (std::vector<std::pair<std::string, std::string>>{{"Raffle Prize", "1 USDT"}}));
}

// Rules outside 1 to 3 give an empty text; the details popup hides its label for such a raffle.
TEST_F(RaffleScreenTest, RecurrenceLabels) {
  const std::pair<int, const char*> cases[] = {{0, ""}, {1, "Daily"}, {2, "Weekly"}, {3, "Monthly"}, {4, ""}, {-1, ""}};
  for (const auto& [rule, text] : cases) EXPECT_EQ(RaffleListManager::GetRecurrenceText(rule), text) << rule;
}

TEST_F(RaffleScreenTest, EntryCountsFindTheirCardByRaffleId) {
  // Two raffles of one name: each keeps its own count.
  Open(ListReply(json::array({Raffle(1, "Twin", {{"total_entries", 1}}), Raffle(2, "Twin", {{"total_entries", 2}}),
                              Raffle(3, "Users", {{"max_users", 10}, {"total_users", 1}}),
                              Raffle(4, "Closed", {{"end_time", EndIn(-5)}, {"total_entries", 9}})})));
  // Titles cannot tell the twins apart, so their starting counts do: the card showing "1 Entries"
  // is raffle 1 and the other is raffle 2. The pointers remain valid through the refresh because
  // it updates cards in place.
  std::map<int, GameObject*> byId;
  for (GameObject* card : Cards()) {
    const std::string count = Child(card, "EntriesTxt");
    if (Child(card, "TitleTxt") == "Twin") byId[count == "1 Entries" ? 1 : 2] = card;
  }
  ASSERT_EQ(byId.size(), 2u);
  // Besides the plain numbers this reply holds numbers written as text, counts that cannot be
  // read, an id with no card and an element that is no object. The last two must be passed over
  // without stopping the rest.
  server.On("GET", kRaffleEntries, Reply::Json(R"({"status":"success","entries":[
      {"id":1,"total_entries":10,"total_users":5,"max_users":0},
      {"id":2,"total_entries":20,"total_users":5,"max_users":0},
      {"id":3,"total_entries":"8","total_users":"3","max_users":"10"},
      {"id":4,"total_entries":"x","total_users":null,"max_users":0},
      {"id":99,"total_entries":1000,"total_users":1,"max_users":0},
      "junk"]})"));
  list()->RefreshTotalEntriesOnly();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Child(byId[1], "EntriesTxt"), "10 Entries");
  EXPECT_EQ(Child(byId[2], "EntriesTxt"), "20 Entries");
  // The user limit arrives as the text "10" and still switches the card to counting users.
  EXPECT_EQ(Child(Card("Users"), "EntriesTxt"), "3/10 Users");
  GameObject* closed = Card("Closed");
  EXPECT_EQ(Child(closed, "EntriesTxt"), "0 Entries") << "unreadable counts read as 0";
  EXPECT_EQ(Child(closed, "StatusLine1"), "Raffle Ended") << "the closed state stays";
  EXPECT_EQ(server.RequestsTo(kRaffleEntries)[0].Header("X-Auth-Key"), settings.app_key);

  // The details show the refreshed record.
  ASSERT_TRUE(PressChild(byId[2], "DetailsBtn"));
  // The refresh must update the stored raffle as well as the label, because the popup reads the
  // record and not the card.
  EXPECT_EQ(TextOf("Canvas/DetailsPopup/Box/TotalEntriesTxt"), "20 entries so far");
}

TEST_F(RaffleScreenTest, AFailedEntryRefreshChangesNothing) {
  struct Case {
    const char* what;
    Reply reply;
    const char* log;  // an error line prefix; nullptr: nothing to log
  } cases[] = {
      {"refused", Reply::Json(R"({"status":"error","entries":[{"id":1,"total_entries":50}]})"),
       "Entry update failed: error"},
      {"status of another type", Reply::Json(R"({"status":1,"entries":[{"id":1,"total_entries":50}]})"),
       "Entry update failed: 1"},
      {"html page", Reply::Text("<html>oops</html>"), "Entry update failed: "},
      {"empty body", Reply::Text(""), "Entry update failed: "},
      {"http error", Reply::Text("", 500), "Entry update error: "},
      {"entries not a list", Reply::Json(R"({"status":"success","entries":{"id":1,"total_entries":50}})"), nullptr},
      {"entries a text", Reply::Json(R"({"status":"success","entries":"all"})"), nullptr},
  };
  // Opened once for all cases, so the count of 5 has to survive each failure in turn. The refused
  // replies offer 50, which would show at once if it were applied.
  Open(ListReply(json::array({Raffle(1, "Gold", {{"total_entries", 5}})})));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.ClearRoutes();
    server.On("GET", kRaffleEntries, c.reply);
    ClearLogs();
    list()->RefreshTotalEntriesOnly();
    ASSERT_TRUE(Settle());
    // The two cases without a log line have a successful status but no array of entries; they are
    // treated as nothing to update.
    if (c.log) {
      EXPECT_TRUE(HasLine(LogLevel::Error, c.log));
    }
    EXPECT_EQ(Child(Card("Gold"), "EntriesTxt"), "5 Entries");
  }
}

// Fractions are cut, so 3.7 reads as 3, and whole numbers written as text are accepted. A value
// outside 32 bits becomes 0 instead of wrapping or stopping at the limit: 2147483647 is kept,
// 9999999999 is not. Booleans, null and nested values also read as 0.
TEST_F(RaffleScreenTest, EntryCountsReadOddNumbersAsWholeNumbersOrZero) {
  struct Case {
    const char* what;
    json value;  // the element's `total_entries`
    const char* entries;
  } cases[] = {
      {"number", 7, "7 Entries"},
      {"numeric text", "8", "8 Entries"},
      {"fraction", 3.7, "3 Entries"},
      {"negative", -2, "-2 Entries"},
      {"largest", 2147483647, "2147483647 Entries"},
      {"past 32 bits", 9999999999LL, "0 Entries"},
      {"far below", -9999999999LL, "0 Entries"},
      {"huge float", 1e300, "0 Entries"},
      {"text past 32 bits", "99999999999", "0 Entries"},
      {"boolean", true, "0 Entries"},
      {"null", nullptr, "0 Entries"},
      {"word", "many", "0 Entries"},
      {"empty text", "", "0 Entries"},
      {"list", json::array({5}), "0 Entries"},
      {"object", {{"n", 5}}, "0 Entries"},
  };
  json raffles = json::array(), entries = json::array();
  int id = 1;
  for (const Case& c : cases) {
    // Each card starts at 1, a count no case expects, so a card the refresh failed to reach cannot
    // pass.
    raffles.push_back(Raffle(id, c.what, {{"total_entries", 1}}));
    // The id moves on here, after the raffle above has used it, so both records of a case carry
    // the same one.
    entries.push_back({{"id", id++}, {"total_entries", c.value}, {"total_users", 0}, {"max_users", 0}});
  }
  Open(ListReply(raffles));
  server.On("GET", kRaffleEntries, Reply::Json(json{{"status", "success"}, {"entries", entries}}.dump()));
  list()->RefreshTotalEntriesOnly();
  ASSERT_TRUE(Settle());
  for (const Case& c : cases) EXPECT_EQ(Child(Card(c.what), "EntriesTxt"), c.entries) << c.what;
}

// Encodes a picture of one even grey with three channels. The callback appends because an encoder
// may deliver its output in several pieces.
std::string Encode(bool png, int w, int h) {
  std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 3, 200);
  std::string out;
  auto sink = [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); };
  if (png)
    stbi_write_png_to_func(sink, &out, w, h, 3, pixels.data(), w * 3);
  else
    stbi_write_jpg_to_func(sink, &out, w, h, 3, pixels.data(), 90);
  return out;
}

// Takes the bytes by value and moves them into the body; being a std::string, it keeps zero bytes
// inside the image data.
Reply ImageReply(std::string bytes, const char* type) {
  Reply r;
  r.body = std::move(bytes);
  r.contentType = type;
  return r;
}

// No route is set for gone.png, so that request is answered with 404. The broken file starts like
// a PNG and fails later in decoding, while the HTML page fails as an image from its first byte.
TEST_F(RaffleScreenTest, CardImagesAreDownloadedWithoutKeyAndDecoded) {
  server.On("GET", "/img/a.png", ImageReply(Encode(true, 6, 4), "image/png"));
  server.On("GET", "/img/b.jpg", ImageReply(Encode(false, 8, 8), "image/jpeg"));
  server.On("GET", "/img/broken.png", ImageReply("\x89PNG\r\n\x1a\nnot really", "image/png"));
  server.On("GET", "/img/html.png", Reply::Text("<html>moved</html>"));
  const std::string base = server.base() + "img/";
  Open(ListReply(json::array({Raffle(1, "Png", {{"image_url", base + "a.png"}}),
                              Raffle(2, "Jpeg", {{"image_url", base + "b.jpg"}}),
                              Raffle(3, "Broken", {{"image_url", base + "broken.png"}}),
                              Raffle(4, "Html", {{"image_url", base + "html.png"}}),
                              Raffle(5, "Missing", {{"image_url", base + "gone.png"}}),
                              Raffle(6, "None", {{"image_url", ""}})})));
  auto sprite = [&](const char* title) {
    GameObject* card = Card(title);
    return card ? card->FindChild("IconImg")->GetComponent<Image>()->sprite : nullptr;
  };
  ASSERT_NE(sprite("Png"), nullptr);
  // Both pictures are smaller than the icon, and they keep their own size instead of being
  // enlarged.
  EXPECT_EQ(sprite("Png")->texture->width, 6);
  EXPECT_EQ(sprite("Png")->texture->height, 4);
  EXPECT_EQ(sprite("Png")->texture->rgba.size(), 6u * 4 * 4);
  ASSERT_NE(sprite("Jpeg"), nullptr);
  EXPECT_EQ(sprite("Jpeg")->texture->width, 8);
  for (const char* title : {"Broken", "Html", "Missing", "None"}) EXPECT_EQ(sprite(title), nullptr) << title;
  EXPECT_TRUE(HasLine(LogLevel::Error, "Image load error: HTTP/1.1 404"));
  EXPECT_TRUE(HasLine(LogLevel::Error, "Image load error: unreadable image"));
  // Image addresses come out of the raffle data and may point at other hosts, so the app key must
  // not travel with these requests.
  for (const auto& r : server.Requests()) {
    if (r.path.starts_with("/img/")) {
      EXPECT_FALSE(r.HasHeader("X-Auth-Key")) << r.path;
    }
  }
  // A failed download is tried once and not repeated.
  EXPECT_EQ(server.RequestsTo("/img/gone.png").size(), 1u);
}

TEST_F(RaffleScreenTest, JoinOpensThePopupAtOnceWithoutAGate) {
  prefs().SetInt("ticket", 9);
  Open(ListReply(json::array({Raffle(1, "Gold")})));
  // Confirms the starting point: with no ad manager in the scene, the join button has nothing to
  // wait for and only logs a warning.
  ASSERT_FALSE(InterstitialAdManager::Instance);
  ASSERT_TRUE(PressChild(Card("Gold"), "JoinBtn"));
  EXPECT_TRUE(Logged(LogLevel::Warning, "InterstitialAdManager bulunamadı, reklamsız devam ediliyor."));
  EXPECT_TRUE(Shown("Canvas/JoinPopup"));
  EXPECT_EQ(TextOf("Canvas/JoinPopup/Box/TitleTxt"), "Gold");
}

TEST_F(RaffleScreenTest, JoinWithoutAJoinPopupOnlyLogs) {
  Open(ListReply(json::array({Raffle(1, "Gold")})));
  // Removes the object that carries the component; the popup panel stays in the scene, so the last
  // check can show that it was not opened.
  engine->Destroy(&engine->FindObjectOfType<JoinPopupManager>()->gameObject());
  Step();
  ASSERT_TRUE(PressChild(Card("Gold"), "JoinBtn"));
  EXPECT_TRUE(Logged(LogLevel::Error, "❌ JoinPopupManager scene’de bulunamadı!"));
  EXPECT_FALSE(Shown("Canvas/JoinPopup"));
}

TEST_F(RaffleScreenTest, WithAGateThePopupOpensWhenTheAdHasGone) {
  StandinAdsSettings ads;
  ads.initLatency = 0;
  // Loading takes 0.2 s, so the Advance(0.5) before the list opens leaves an ad ready by the time
  // the button is pressed.
  ads.loadLatency = 0.2;
  ads.showSeconds = 2;
  StandinAdsSdk sdk(ads);
  SetAdsSdk(&sdk);
  engine->Build([&] { engine->CreateObject("Gate")->AddComponent<InterstitialAdManager>(); });
  Advance(0.5);
  Open(ListReply(json::array({Raffle(1, "Gold")})));
  ASSERT_TRUE(PressChild(Card("Gold"), "JoinBtn"));
  Step();
  EXPECT_TRUE(sdk.isShowing());
  // While the ad is showing the popup has to wait; opening it now would put it beneath the ad.
  EXPECT_FALSE(Shown("Canvas/JoinPopup"));
  // Slightly longer than the ad's two seconds, so its closing is also handled before the check.
  Advance(2.2);
  EXPECT_TRUE(Shown("Canvas/JoinPopup"));
  EXPECT_EQ(TextOf("Canvas/JoinPopup/Box/TitleTxt"), "Gold");
  // The SDK is a local of this test and the global pointer would outlive it, so the pointer is
  // cleared before the function returns.
  SetAdsSdk(nullptr);
}

}  // namespace
}  // namespace kestrova::testing
