// A signed-in user joins the demo daily raffle from the periodic panel, the draw command ends and
// draws it, and the user finds the result in my raffles and the winner in the winner lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "backend/cli.h"
#include "backend/secrets.h"
#include "backend/server.h"
#include "tests/journeys/backend_journey.h"

namespace kestrova::testing {
namespace {

namespace fs = std::filesystem;

// The demo account with 150 tickets.
constexpr const char* kEmail = "mert@demo.kestrova.test";
constexpr const char* kLid = "7c2e5b9a14d06f38e2b1c9d4";

class PeriodicJourney : public BackendJourney {
 protected:
  PeriodicJourney() {
    dir = fs::temp_directory_path() / ("kestrova-periodic-journey-" + backend::RandomHexToken(6));
    fs::create_directories(dir);
    backend::ServerOptions o;
    o.db_path = (dir / "backend.sqlite").string();
    o.seed_path = DemoSeed();
    // The server's clock follows the phone's, so the demo raffles end relative to it.
    o.clock = [this] { return clock.UtcMicros() / 1000000; };
    StartBackend(o);
    prefs().SetString("email", kEmail);
    prefs().SetString("lid", kLid);
  }
  ~PeriodicJourney() override {
    if (backend) backend->Stop();
    backend.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Opens the periodic panel from home and waits until it has loaded.
  void OpenPanel() {
    ASSERT_TRUE(Press("Canvas/PeriodicRafflesButton"));
    ASSERT_TRUE(RunUntil([&] { return Shown(kPanel + "RafflePanel") && !Shown(kPanel + "LoadingPanel"); }));
    ASSERT_TRUE(Settle());
    Step();
  }
  // The rows (or cards) of a list, each as its labels' texts joined by "|".
  std::vector<std::string> Rows(const std::string& content, std::initializer_list<const char*> names) const {
    std::vector<std::string> out;
    GameObject* c = Object(content);
    if (!c) return out;
    for (GameObject* row : c->children()) {
      if (!row->alive()) continue;
      std::string line;
      for (const char* n : names) line += (line.empty() ? "" : "|") + row->FindChild(n)->GetComponent<Text>()->text;
      out.push_back(line);
    }
    return out;
  }

  fs::path dir;
  const std::string kPanel = "Canvas/PeriodicRaffles/";
};

TEST_F(PeriodicJourney, AUserFollowsADailyRaffleFromJoinToDrawToResult) {
  LoadScene("BootScene");
  ASSERT_TRUE(RunUntil([&] { return engine->activeSceneName() == "MainScene"; }));
  ASSERT_TRUE(Settle());
  // The start-up sync stored the demo's current periodic raffles.
  const std::string dailyId = prefs().GetString("raffle_daily_id");
  ASSERT_FALSE(dailyId.empty());
  EXPECT_FALSE(prefs().GetString("raffle_weekly_id").empty());
  EXPECT_FALSE(prefs().GetString("raffle_monthly_id").empty());

  // The panel opens: the demo has more than a hundred users.
  const std::string panel = "Canvas/PeriodicRaffles/";
  ASSERT_NO_FATAL_FAILURE(OpenPanel());
  EXPECT_FALSE(Shown(panel + "LockedPanel"));
  EXPECT_TRUE(Shown(panel + "RafflePanel/DailyRow/TimerTxt"));
  EXPECT_EQ(TextOf(panel + "RafflePanel/DailyRow/EntryTxt"), "(0 participated)");

  // Join with three tickets.
  ASSERT_TRUE(Press(panel + "RafflePanel/DailyRow/JoinBtn"));
  ASSERT_TRUE(Shown(panel + "JoinPopup"));
  EXPECT_EQ(TextOf(panel + "JoinPopup/Box/TicketBalanceTxt"), "150 Tickets");
  EXPECT_FALSE(Get<Button>(panel + "JoinPopup/Box/ParticipateBtn")->IsInteractable());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Press(panel + "JoinPopup/Box/PlusBtn"));
  ASSERT_TRUE(Press(panel + "JoinPopup/Box/ParticipateBtn"));
  EXPECT_EQ(TextOf(panel + "ConfirmPopup/Box/ConfirmTxt"),
            "Bu çekilişe 3 ticket ile katılmak üzeresin. Onaylıyor musun?");
  ASSERT_TRUE(Press(panel + "ConfirmPopup/Box/ConfirmBtn"));
  ASSERT_TRUE(RunUntil([&] { return Shown(panel + "ResultBox"); }));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TextOf(panel + "ResultBox/Box/ResultTxt"), "Joined Raffle Successfully!");
  EXPECT_EQ(backend->UserTickets(kLid), 147);
  EXPECT_EQ(TextOf("Canvas/Header/TicketText"), "147");
  EXPECT_EQ(TextOf(panel + "RafflePanel/DailyRow/EntryTxt"), "(3 participated)");
  ASSERT_TRUE(Press(panel + "ResultBox/Box/OkBtn"));

  // My raffles: still being drawn.
  ASSERT_TRUE(Press("Canvas/NavigationBar/TicketButton"));
  ASSERT_TRUE(RunUntil([&] { return engine->activeSceneName() == "ticketScene"; }));
  ASSERT_TRUE(Settle());
  Step();
  // Among the seed's other entries of the account, the daily raffle is still being drawn.
  auto mine = Rows("Canvas/MyRaffles/ListView/Content", {"RaffleTxt", "EntriesTxt", "ResultTxt"});
  EXPECT_NE(std::find(mine.begin(), mine.end(), "Daily Ticket Raffle|3|Processing..."), mine.end())
      << ::testing::PrintToString(mine);

  // The draw command ends today's daily raffle now and draws it.
  std::string error;
  auto draw = backend::ParseDrawCommand({"--db", (dir / "backend.sqlite").string(), "--end", "daily"}, error);
  ASSERT_TRUE(draw) << error;
  std::FILE* out = std::tmpfile();
  ASSERT_EQ(backend::RunDrawCommand(*draw, clock.UtcMicros() / 1000000, out, stderr), 0);
  std::fclose(out);

  // Back on the tickets scene: the one entry took the first prize.
  ASSERT_TRUE(Press("Canvas/NavigationBar/WinnersButton"));
  ASSERT_TRUE(RunUntil([&] { return engine->activeSceneName() == "winnerScene"; }));
  ASSERT_TRUE(Settle());
  Step();
  auto cards = Rows("Canvas/LatestWinners/ListView/Content", {"RaffleTxt", "EmailTxt", "PrizeTxt"});
  EXPECT_NE(std::find(cards.begin(), cards.end(), "Daily Ticket Raffle|me***@demo.kestrova.test|10 USDT"), cards.end())
      << ::testing::PrintToString(cards);
  ASSERT_TRUE(Press("Canvas/LatestWinners/WinnersPanelButton"));
  ASSERT_TRUE(Settle());
  Step();
  auto rows = Rows("Canvas/WinnersPanel/ListView/Content", {"EmailTxt", "PrizeTxt"});
  EXPECT_NE(std::find(rows.begin(), rows.end(), "me***@demo.kestrova.test|10 USDT"), rows.end())
      << ::testing::PrintToString(rows);
  for (const std::string& row : rows) EXPECT_NE(row.find("***@"), std::string::npos) << row;

  ASSERT_TRUE(Press("Canvas/NavigationBar/TicketButton"));
  ASSERT_TRUE(RunUntil([&] { return engine->activeSceneName() == "ticketScene"; }));
  ASSERT_TRUE(Settle());
  Step();
  mine = Rows("Canvas/MyRaffles/ListView/Content", {"RaffleTxt", "EntriesTxt", "ResultTxt"});
  EXPECT_NE(std::find(mine.begin(), mine.end(), "Daily Ticket Raffle|3|You Win!"), mine.end())
      << ::testing::PrintToString(mine);

  // The profile's "My draws" lists the same raffles.
  ASSERT_TRUE(Press("Canvas/NavigationBar/ProfileButton"));
  ASSERT_TRUE(RunUntil([&] { return engine->activeSceneName() == "profileScene"; }));
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(Press("Canvas/MyDrawsButton"));
  Step();
  ASSERT_TRUE(Shown("Canvas/MyDrawsPopup/MyDrawsList/MyRaffles/ListView"));
  auto draws = Rows("Canvas/MyDrawsPopup/MyDrawsList/MyRaffles/ListView/Content", {"RaffleTxt", "EntriesTxt", "ResultTxt"});
  EXPECT_EQ(draws, mine);

  // Home again: the next daily raffle is stored and counts down.
  ASSERT_TRUE(Press("Canvas/NavigationBar/HomeButton"));
  ASSERT_TRUE(RunUntil([&] { return engine->activeSceneName() == "mainScene"; }));
  ASSERT_TRUE(Settle());
  EXPECT_NE(prefs().GetString("raffle_daily_id"), dailyId);
  ASSERT_NO_FATAL_FAILURE(OpenPanel());
  EXPECT_TRUE(Shown(panel + "RafflePanel/DailyRow/TimerTxt"));
  EXPECT_EQ(TextOf(panel + "RafflePanel/DailyRow/EntryTxt"), "(0 participated)");
}

// The user closes the periodic panel while it waits, first for the user count, then for a join,
// and opens it again: the panel loads, and the join's result and tickets are there.
TEST_F(PeriodicJourney, ThePanelClosedWhileItWaitsWorksWhenOpenedAgain) {
  LoadScene("BootScene");
  ASSERT_TRUE(RunUntil([&] { return engine->activeSceneName() == "MainScene"; }));
  ASSERT_TRUE(Settle());
  const std::string panel = "Canvas/PeriodicRaffles/";

  // Closed in the frame that asked for the user count: its reply comes to a closed panel.
  ASSERT_TRUE(Press("Canvas/PeriodicRafflesButton"));
  Step();
  ASSERT_TRUE(Press(panel + "CloseBtn"));
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(Object(panel + "LoadingPanel")->activeSelf());
  ASSERT_NO_FATAL_FAILURE(OpenPanel());
  EXPECT_TRUE(Shown(panel + "RafflePanel/DailyRow/TimerTxt"));
  EXPECT_EQ(TextOf(panel + "RafflePanel/DailyRow/EntryTxt"), "(0 participated)");

  // Closed right after confirming a join of two tickets.
  ASSERT_TRUE(Press(panel + "RafflePanel/DailyRow/JoinBtn"));
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(Press(panel + "JoinPopup/Box/PlusBtn"));
  ASSERT_TRUE(Press(panel + "JoinPopup/Box/ParticipateBtn"));
  ASSERT_TRUE(Press(panel + "ConfirmPopup/Box/ConfirmBtn"));
  ASSERT_TRUE(Press(panel + "CloseBtn"));
  ASSERT_TRUE(RunUntil([&] { return TextOf("Canvas/Header/TicketText") == "148"; }));
  EXPECT_EQ(backend->UserTickets(kLid), 148);
  ASSERT_TRUE(Press("Canvas/PeriodicRafflesButton"));
  ASSERT_TRUE(Settle());
  Step();
  EXPECT_TRUE(Shown(panel + "ResultBox"));
  EXPECT_EQ(TextOf(panel + "ResultBox/Box/ResultTxt"), "Joined Raffle Successfully!");
  EXPECT_EQ(TextOf(panel + "RafflePanel/DailyRow/EntryTxt"), "(2 participated)");
}

}  // namespace
}  // namespace kestrova::testing
