// The list's rows stay stacked when a reply replaces the cards with as many new ones.
#include <set>

#include "tests/raffles/raffle_screen.h"

namespace kestrova::testing {
namespace {

TEST_F(RaffleScreenTest, ARefreshWithAsManyRaffleCardsStacksTheNewCards) {
  Open(ListReply(json::array({Raffle(1, "A"), Raffle(2, "B"), Raffle(3, "C")})));
  list()->ShowRaffleReply(ListReply(json::array({Raffle(4, "D"), Raffle(5, "E"), Raffle(6, "F")})));
  Step(0);
  std::set<float> tops;
  for (GameObject* card : Cards()) tops.insert(card->rect.y);
  EXPECT_EQ(Cards().size(), 3u);
  EXPECT_EQ(tops.size(), 3u) << "cards drawn over each other";
}

}  // namespace
}  // namespace kestrova::testing
