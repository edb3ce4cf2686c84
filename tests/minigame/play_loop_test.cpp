// The player, the scorekeeper, the three scoring triggers and the scene buttons.
#include "Scripts/miniGame1/GameManager.h"
#include "Scripts/miniGame1/MoveObject.h"
#include "tests/minigame/minigame_fixture.h"

namespace kestrova::testing {
namespace {

using PlayLoop = MiniGameTest;

// A flap sets the velocity to (0, 6). Starting from (3, -7) makes this visible: adding the flap
// would give (3, -1).
TEST_F(PlayLoop, AFlapReplacesTheVelocityAndHoldingTheKeyDoesNotFlapAgain) {
  BuildField({0, -9.81f});
  rb->set_velocity({3, -7});
  engine->input().PressKey(Key::Space);
  Step();
  EXPECT_EQ(rb->velocity(), (Vec2{0, 6}));
  EXPECT_EQ(Count("flap"), 1);
  for (int i = 0; i < 10; ++i) Step();  // still held
  EXPECT_EQ(Count("flap"), 1);
  EXPECT_LT(rb->velocity().y, 6);
  // The key is released first, so the second flap can only come from the tap.
  engine->input().ReleaseKey(Key::Space);
  engine->input().PointerDown(100, 100);  // a tap flaps too
  Step();
  EXPECT_EQ(rb->velocity(), (Vec2{0, 6}));
  EXPECT_EQ(Count("flap"), 2);
}

// The flap is handled and the floor check still applies in the same frame. A floor death plays
// "die" at once, with no "hit" before it.
TEST_F(PlayLoop, ATapInTheFrameThePlayerIsBelowTheFloorFlapsAndStillEndsTheRun) {
  BuildField();
  player->localPosition = {0, -5.01f, 0};
  engine->input().PressKey(Key::Space);
  Step();
  EXPECT_EQ(rb->velocity(), (Vec2{0, 6}));
  EXPECT_TRUE(movement->isDead);
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"flap", "die"}));
  // Exactly at the floor the player survives: the test is strict.
  BuildField();
  // The second BuildField has pointed `player` and `movement` at a new, living player. Gravity is
  // zero, so it stays exactly at -5.
  player->localPosition = {0, -5, 0};
  Step();
  EXPECT_FALSE(movement->isDead);
}

TEST_F(PlayLoop, APipeHitFollowedByAFallEndsTheRunOnce) {
  Advance(6);  // past the panel's first submission spacing
  BuildField({0, -9.81f});
  // The pipe's left edge is at 0.4 and the player's right edge at 0.3. At 4 units a second the gap
  // of 0.1 closes in 0.025 s, well inside the loop's 20 steps.
  PipeAt({0.9f, 0, 0});
  rb->set_velocity({4, 0});
  for (int i = 0; i < 20 && !movement->isDead; ++i) Step();
  ASSERT_TRUE(movement->isDead);
  EXPECT_EQ(animator->speed, 0);
  EXPECT_EQ(rb->gravityScale(), 2);
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"hit"}));
  Advance(0.25);
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"hit", "die"}));  // 0.2 s after the hit
  // It drops below the floor meanwhile, which must not end the run a second time.
  Advance(1.5);
  // With the gravity scale at 2 it falls at 19.62, about 22 units in 1.5 s, far past the floor.
  EXPECT_LT(player->position().y, -5);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Count("die"), 1);
  // A run without pickups still reports its zero counts along with the run itself.
  EXPECT_EQ(Reports(), (std::vector<std::string>{"Coin=0", "Gem=0", "Play Minigame=1"}));
  EXPECT_TRUE(over->gameOverPanel->activeSelf());
  Advance(3);
  ASSERT_TRUE(Settle());
  // Still three after another three seconds: the floor did not send a second set.
  EXPECT_EQ(server.RequestsTo(kProgress).size(), 3u);
}

TEST_F(PlayLoop, ThreeZonesTwoCoinsAndADiamondMake123AndThePanelGetsThem) {
  Advance(6);
  BuildField();
  server.On("POST", kScoreSubmit, Reply::Json(R"({"status":"success"})"));
  // Each pickup is placed on the player in turn; the next step's contact collects it.
  std::vector<GameObject*> collected;
  for (int i = 0; i < 3; ++i) {
    collected.push_back(ZoneAt({0, 0, 0}));
    Step();
    // A zone stays in play after scoring, unlike a coin, so it is put away before the next one is
    // laid in the same spot.
    collected.back()->SetActive(false);
  }
  for (int i = 0; i < 2; ++i) {
    CoinAt({0, 0, 0});
    Step();
  }
  DiamondAt({0, 0, 0});
  Step();
  // Three zones at 1, two coins at 10 and one diamond at 100: 3 + 20 + 100.
  EXPECT_EQ(scores->score, 123);
  EXPECT_EQ(scores->coins, 2);
  EXPECT_EQ(scores->gems, 1);
  EXPECT_EQ(scores->scoreText->text, "123");
  EXPECT_EQ(engine->FindObjectsOfType<CoinTrigger>().size(), 0u) << "collected coins leave play";
  player->localPosition = {0, -6, 0};
  // Long enough to cover the wait between the death and the opening of the panel.
  Advance(1.6);
  EXPECT_EQ(over->scoreText->text, "123");
  EXPECT_EQ(over->ticketText->text, "1");
  EXPECT_EQ(over->collectedText->text, "Collected:2 Coins /1 Gems");
}

// The zone moves and the player rests. At x 3 they are clear of each other and at 0 they overlap,
// so the four positions make two entries, of which only the first scores.
TEST_F(PlayLoop, AZoneScoresOnceUntilItIsShownAgain) {
  BuildField();
  GameObject* zone = ZoneAt({3, 0, 0});
  // Back and forth through the zone.
  for (float x : {3.f, 0.f, 3.f, 0.f}) {
    zone->localPosition = {x, 0, 0};
    Step();
  }
  EXPECT_EQ(scores->score, 1);
  EXPECT_EQ(Count("pipe"), 1);
  zone->SetActive(false);
  zone->localPosition = {0, 0, 0};
  // Enabling the zone again clears its mark, which is what lets a pooled pipe score on each
  // showing.
  zone->SetActive(true);
  Step();
  EXPECT_EQ(scores->score, 2);
}

TEST_F(PlayLoop, NothingScoresAfterDeath) {
  BuildField();
  player->localPosition = {0, -6, 0};
  Step();
  ASSERT_TRUE(movement->isDead);
  // With no gravity the dead player stays at -6, so all three lie right on it and do make contact.
  ZoneAt({0, -6, 0});
  CoinAt({0, -6, 0});
  DiamondAt({0, -6, 0});
  Step();
  Step();
  EXPECT_EQ(scores->score, 0);
  EXPECT_EQ(scores->coins + scores->gems, 0);
  EXPECT_EQ(engine->FindObjectsOfType<CoinTrigger>().size(), 1u) << "the coin stays in play";
  // And nothing but the player counts: a coin under another object is left alone.
  GameObject* stone = engine->CreateObject("Stone");
  stone->localPosition = {5, 5, 0};
  engine->Build([&] { stone->AddComponent<CircleCollider2D>()->radius = 0.3f; });
  CoinAt({5, 5, 0});
  Step();
  // The coin left on the dead player and the one under the stone.
  EXPECT_EQ(engine->FindObjectsOfType<CoinTrigger>().size(), 2u);
}

TEST_F(PlayLoop, TheFirstLiveScorekeeperCountsAndShowsZeroAtStart) {
  BuildField();
  EXPECT_EQ(scores->scoreText->text, "0");
  ScoreManager* second = nullptr;
  // Made after the first has claimed Instance, so it must neither replace it nor receive any
  // score.
  engine->Build([&] { second = engine->CreateObject("Second")->AddComponent<ScoreManager>(); });
  Step();
  EXPECT_EQ(ScoreManager::Instance.get(), scores);
  CoinAt({0, 0, 0});
  Step();
  EXPECT_EQ(scores->score, 10);
  EXPECT_EQ(second->score, 0);
  // A scorekeeper without a label still counts.
  scores->scoreText = nullptr;
  // 10 from the coin and 5 here; only the writing of the label is skipped.
  scores->AddScore(5);
  EXPECT_EQ(scores->score, 15);
}

TEST_F(PlayLoop, GameOverFreezesTheWorldAndTheDyingWaitUntilAButtonSetsTheScaleBack) {
  int built = 0;
  // Registered first, so this scene has build index 0, where MainMenu goes when no earlier scene
  // is stored.
  engine->RegisterScene("Home", [&](Engine&) { ++built; });
  engine->RegisterScene("Play", [&](Engine&) {});
  BuildField({0, -9.81f});
  GameManager* gm = nullptr;
  GameObject* mover = nullptr;
  engine->Build([&] {
    gm = engine->CreateObject("GameManager")->AddComponent<GameManager>();
    gm->gameOverPanel = engine->CreateObject("StoppedPanel");
    gm->gameOverPanel->SetActive(false);
    mover = engine->CreateObject("Mover");
    mover->AddComponent<MoveObject>();
  });
  player->localPosition = {0, -6, 0};
  Step();
  ASSERT_TRUE(movement->isDead);
  // Called by hand while the dying wait is still running; it sets the time scale to 0, which stops
  // that wait too.
  gm->GameOver();
  EXPECT_TRUE(gm->gameOverPanel->activeSelf());
  EXPECT_EQ(engine->timeScale(), 0);
  const Vec3 at = mover->position(), playerAt = player->position();
  // Far longer than the dying wait takes at normal speed, so an unfrozen wait would have finished.
  Advance(5);
  EXPECT_EQ(mover->position(), at);
  EXPECT_EQ(player->position(), playerAt);
  EXPECT_FALSE(over->gameOverHandled) << "the dying wait is frozen";
  // Back with no stored scene: build index 0.
  ASSERT_FALSE(prefs().HasKey("PreviousSceneIndex"));
  // The scale is back to 1 as soon as this returns, while the scene itself changes during the next
  // step. Without the reset the new scene would start frozen.
  gm->MainMenu();
  EXPECT_EQ(engine->timeScale(), 1);
  Step();
  EXPECT_EQ(engine->activeSceneIndex(), 0);
  EXPECT_EQ(built, 1);
}

}  // namespace
}  // namespace kestrova::testing
