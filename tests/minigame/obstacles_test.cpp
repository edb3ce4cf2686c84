// The pools and their ring, the spawner's timing and draws, the movers, the ground and the two
// scrollers, and the landscape turn.
#include <deque>

#include "Scripts/miniGame1/AutoDisable.h"
#include "Scripts/miniGame1/GrodunManager.h"
#include "Scripts/miniGame1/GrounMover.h"
#include "Scripts/miniGame1/LandscapeOrientation.h"
#include "Scripts/miniGame1/MoveObject.h"
#include "Scripts/miniGame1/ObjectPooler.h"
#include "Scripts/miniGame1/ObstaclePooler.h"
#include "Scripts/miniGame1/backgroundScroller.h"
#include "tests/minigame/minigame_fixture.h"

namespace kestrova::testing {
namespace {

// Hands out the values it was given, in order, then 0.
class ScriptedRandom final : public RandomSource {
 public:
  explicit ScriptedRandom(std::deque<float> values) : values_(std::move(values)) {}
  // Past the end of the script each draw is 0, which is the bottom of a range and passes a chance
  // draw. A test that must prove its script was used up checks left().
  float Value() override {
    if (values_.empty()) return 0;
    float v = values_.front();
    values_.pop_front();
    return v;
  }
  size_t left() const { return values_.size(); }

 private:
  std::deque<float> values_;
};

// The draw that maps to `v` in [a, b].
float Draw(float v, float a, float b) { return (v - a) / (b - a); }

// Counts the times its object is shown.
class ShowCounter : public Component {
 public:
  // The counter belongs to the test and must outlive the component, which writes through the
  // pointer at each enable.
  explicit ShowCounter(int* count) : count_(count) {}
  void OnEnable() override { ++*count_; }

 private:
  int* count_;
};

class Obstacles : public MiniGameTest {
 protected:
  // Every template copy made, and every showing, by tag.
  std::map<std::string, int> made;
  // The counters on the copies hold pointers to these values. A std::map keeps its elements in
  // place when others are added, so the pointers stay good as long as no entry is erased.
  std::map<std::string, int> shows;

  // The tag is captured by value because the template is called later, when the argument may be
  // gone. `this` is captured for the two tallies, so a template may not be used after the fixture
  // ends.
  Template Counted(const std::string& tag, bool withZone = false) {
    return [this, tag, withZone](Engine& e, GameObject* parent) {
      ++made[tag];
      GameObject* o = e.CreateObject(tag, parent);
      o->AddComponent<AutoDisable>();
      o->AddComponent<ShowCounter>(&shows[tag]);
      // The zone is a child, so it is enabled and disabled along with its pipe.
      if (withZone) e.CreateObject("ScoreZone", o)->AddComponent<PipeTrigger>();
      return o;
    };
  }

  // A pooler with rings of the given sizes and a spawner; the player is alive unless killed.
  void BuildSpawner(int pipes, int coins, int diamonds, std::shared_ptr<RandomSource> random = nullptr) {
    BuildField();
    engine->Build([&] {
      GameObject* systems = engine->CreateObject("Systems");
      pooler = systems->AddComponent<ObjectPooler>();
      pooler->pools = {{"Pipe", Counted("Pipe", true), pipes},
                       {"Coin", Counted("Coin"), coins},
                       {"Diamond", Counted("Diamond"), diamonds}};
      spawnPoint = engine->CreateObject("SpawnPoint");
      // The three coordinates differ so that results show where each came from: a pipe takes its z
      // of 7 from here, while pickups lie at z 0.
      spawnPoint->localPosition = {10, 1, 7};
      spawner = systems->AddComponent<ObstaclePooler>();
      spawner->spawnPoint = spawnPoint;
      spawner->playerObject = player;
      // Without a script the spawner keeps the random source it already has.
      if (random) spawner->random = random;
    });
    // The rings are filled during this step, so `made` holds its final numbers when BuildSpawner
    // returns.
    Step(0);
    // The values are set to zero through a reference. Clearing the map instead would leave every
    // ShowCounter with a dangling pointer.
    for (auto& [tag, n] : shows) n = 0;  // the copies were shown once as they were made
  }
  // Only root objects are looked at, which is where the pooled copies live; a copy that is hidden
  // and waiting in its ring is not counted.
  int Active(const std::string& tag) const {
    int n = 0;
    for (GameObject* r : engine->Roots()) n += r->name() == tag && r->activeSelf();
    return n;
  }

  ObjectPooler* pooler = nullptr;
  ObstaclePooler* spawner = nullptr;
  GameObject* spawnPoint = nullptr;
};

// The plan passes 3.5, 4, 7, 8, 18, 21 and 22 s. The 10 s frame gives one pipe and the time beyond
// 4 s is dropped, so the next pipe needs four more seconds, at 22 s. The coin and diamond rings
// are empty, so those draws are made but yield nothing.
TEST_F(Obstacles, TheSpawnerTicksEveryFourSecondsAndALongFrameGivesOnePipe) {
  // Pipe, coin and diamond for every tick (all chance draws below one half).
  BuildSpawner(8, 0, 0, std::make_shared<ScriptedRandom>(std::deque<float>(200, 0.25f)));
  EXPECT_EQ(made["Pipe"], 8);
  struct {
    double step;
    int frames;
    int pipesAfter;
  } plan[] = {{0.5, 7, 0}, {0.5, 1, 1}, {1.0, 3, 1}, {1.0, 1, 2}, {10.0, 1, 3}, {1.0, 3, 3}, {1.0, 1, 4}};
  for (const auto& p : plan) {
    for (int i = 0; i < p.frames; ++i) Step(p.step);
    // Four spawns from a ring of eight show a fresh copy each time, so showings equal spawns.
    EXPECT_EQ(shows["Pipe"], p.pipesAfter) << "at " << engine->time() << " s";
  }
  // After the player's death the timer still runs but nothing comes.
  movement->isDead = true;
  // Eight seconds would have brought two more pipes for a living player.
  for (int i = 0; i < 8; ++i) Step(1.0);
  EXPECT_EQ(shows["Pipe"], 4);
  // A value below 4 after eight seconds shows that the timer is still being reset, not left to
  // grow.
  EXPECT_LT(spawner->timer, 4);
  EXPECT_EQ(made["Pipe"], 8) << "no copy is made during play";
}

// Nine draws make a full spawn: one for the pipe, then chance, distance, side and height for the
// coin, and the same four for the diamond. The first is (0.5 + 1.5) / 4 = 0.5, which puts the pipe
// at 1 + 0.5 = 1.5; the coin's distance is 0.5 of the way from 1 to 2, so x is 10 + 1.5.
TEST_F(Obstacles, EachDrawOfASpawnComesInOrderAndLandsWhereItSays) {
  // r = 0.5; a coin (chance 0.3) with dx 1.5, a side draw of exactly 0.5 (the lower band) and
  // y -3; a diamond (chance 0.2) with dx 2.5, the upper band and y 4.
  auto random = std::make_shared<ScriptedRandom>(std::deque<float>{
      Draw(0.5f, -1.5f, 2.5f), 0.3f, Draw(1.5f, 1, 2), 0.5f, Draw(-3, -4, -2.5f), 0.2f, Draw(2.5f, 2, 3), 0.9f,
      Draw(4, 3.5f, 4.5f)});
  BuildSpawner(2, 2, 2, random);
  spawner->SpawnPipe();
  EXPECT_EQ(random->left(), 0u);
  // Gives the position of the shown copy, or a point no spawn can reach, so a missing copy fails
  // the comparison.
  auto find = [&](const char* tag) {
    for (GameObject* r : engine->Roots())
      if (r->name() == tag && r->activeSelf()) return r->position();
    return Vec3{-99, -99, -99};
  };
  EXPECT_EQ(find("Pipe"), (Vec3{10, 1.5f, 7}));
  EXPECT_EQ(find("Coin"), (Vec3{11.5f, -3, 0}));
  EXPECT_EQ(find("Diamond"), (Vec3{12.5f, 4, 0}));

  // A chance draw of exactly one half spawns nothing; the draws stop there for that pickup.
  auto ties = std::make_shared<ScriptedRandom>(std::deque<float>{0.f, 0.5f, 0.5f});
  // The first draw places the pipe and the other two are the failed chances. A coin that did
  // appear would take further draws for its place.
  spawner->random = ties;
  // The first spawn's pickups are still active, so the check compares with these counts and not
  // with zero.
  const int coins = Active("Coin"), diamonds = Active("Diamond");
  spawner->SpawnPipe();
  EXPECT_EQ(ties->left(), 0u);
  EXPECT_EQ(Active("Coin"), coins);
  EXPECT_EQ(Active("Diamond"), diamonds);
}

// Coins keep to 2.5 to 4 and diamonds to 3.5 to 4.5, above or below the middle. These are fixed
// heights, not offsets from the spawn point; only x follows it.
TEST_F(Obstacles, PickupHeightsStayInTheirBandsWhateverThePipeAndTheSpawnPoint) {
  BuildSpawner(1, 1, 1, std::make_shared<SeededRandom>(12345));
  for (int i = 0; i < 2000; ++i) {
    // The height runs through -3 to 3 and the depth through 0 to 2. Seven and three share no
    // factor, so all 21 pairs come up.
    spawnPoint->localPosition = {10, static_cast<float>(i % 7) - 3, static_cast<float>(i % 3)};
    Vec3 c = spawner->GetChallengingCoinPosition(), d = spawner->GetHarderDiamondPosition();
    ASSERT_TRUE(c.y <= -2.5f || c.y >= 2.5f) << c.y;
    ASSERT_TRUE(c.y >= -4 && c.y <= 4) << c.y;
    ASSERT_TRUE(d.y <= -3.5f || d.y >= 3.5f) << d.y;
    ASSERT_TRUE(d.y >= -4.5f && d.y <= 4.5f) << d.y;
    ASSERT_TRUE(c.x >= 11 && c.x <= 12 && d.x >= 12 && d.x <= 13);
    ASSERT_EQ(c.z, 0);
    ASSERT_EQ(d.z, 0);
  }
}

// The ring hands out its copies in turn. When the turn falls on a destroyed copy, that call gives
// null and the copy is dropped, so the next call moves on to the one behind it.
TEST_F(Obstacles, ACollectedCopyShrinksItsRingForGood) {
  BuildSpawner(1, 2, 0);
  std::vector<GameObject*> handed;
  for (int i = 0; i < 2; ++i) handed.push_back(pooler->SpawnFromPool("Coin", {0, 0, 0}));
  ASSERT_NE(handed[0], handed[1]);
  engine->Destroy(handed[0]);  // collected
  Step();
  EXPECT_EQ(pooler->SpawnFromPool("Coin", {1, 0, 0}), nullptr) << "its turn yields nothing";
  EXPECT_EQ(pooler->SpawnFromPool("Coin", {1, 0, 0}), handed[1]);
  EXPECT_EQ(pooler->SpawnFromPool("Coin", {1, 0, 0}), handed[1]) << "the ring is one long now";
  engine->Destroy(handed[1]);
  Step();
  // The first call drops the last dead copy; the other two find the ring empty. No replacement is
  // made, so `made` stays at two.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pooler->SpawnFromPool("Coin", {1, 0, 0}), nullptr);
  EXPECT_EQ(made["Coin"], 2);
}

TEST_F(Obstacles, AnEmptyRingIsSilentAndAnUnknownTagIsLogged) {
  BuildSpawner(1, 0, 0);
  // Whatever building the field logged is cleared, so the check sees only the spawn call.
  ClearLogs();
  EXPECT_EQ(pooler->SpawnFromPool("Coin", {}), nullptr);
  EXPECT_TRUE(logs().empty());
  EXPECT_EQ(pooler->SpawnFromPool("Star", {}), nullptr);
  EXPECT_TRUE(Logged(LogLevel::Warning, "Pool with tag Star doesn't exist."));
}

// With a ring of one, each spawn returns the same pipe. Spawning it while active only moves it:
// its zone is not reset and its 7 s of life keep running from the first showing.
TEST_F(Obstacles, ACopyStillInPlayIsMovedWithoutBeingShownAgain) {
  BuildSpawner(1, 0, 0);
  GameObject* pipe = pooler->SpawnFromPool("Pipe", {5, 0, 0});
  auto* zone = pipe->FindChild("ScoreZone")->GetComponent<PipeTrigger>();
  // Set by hand as a marker: the zone clears it when enabled, so it tells a move from a new
  // showing.
  zone->hasScored = true;
  Advance(3);
  EXPECT_EQ(pooler->SpawnFromPool("Pipe", {9, 1, 0}), pipe);
  EXPECT_EQ(pipe->position(), (Vec3{9, 1, 0}));
  EXPECT_TRUE(zone->hasScored) << "not enabled again";
  // 3 s before the move and 4.1 s after it make 7.1 s.
  Advance(4.1);  // 7 s after the first showing, not after the move
  EXPECT_FALSE(pipe->activeSelf());
  EXPECT_EQ(pooler->SpawnFromPool("Pipe", {9, 1, 0}), pipe);
  EXPECT_FALSE(zone->hasScored) << "shown again: scores again";
  Advance(6.9);
  EXPECT_TRUE(pipe->activeSelf());
  Advance(0.2);
  EXPECT_FALSE(pipe->activeSelf());
}

TEST_F(Obstacles, MoversNeverStopAndEverythingStopsAtTimeScaleZero) {
  BuildField();
  GameObject* mover = nullptr;
  GameObject *ground = nullptr, *sky = nullptr;
  engine->Build([&] {
    mover = engine->CreateObject("Mover");
    mover->AddComponent<MoveObject>();
    ground = engine->CreateObject("Ground");
    ground->AddComponent<SpriteRenderer>();
    ground->AddComponent<GrounMover>();
    sky = engine->CreateObject("Sky");
    sky->AddComponent<SpriteRenderer>();
    sky->AddComponent<backgroundScroller>()->scrollSpeed = 0.25f;
  });
  Step(0);
  movement->isDead = true;
  Advance(2);
  // Two units a second to the left, for two seconds, although the player is dead.
  EXPECT_NEAR(mover->position().x, -4, 1e-4);
  // The ground's texture shifts by 0.1 a second and the sky's by its own scrollSpeed, 0.25 x 2 =
  // 0.5.
  EXPECT_NEAR(ground->GetComponent<SpriteRenderer>()->material().offsetX, 0.2f, 1e-5);
  EXPECT_NEAR(sky->GetComponent<backgroundScroller>()->offset.x, 0.5f, 1e-5);
  EXPECT_EQ(sky->GetComponent<backgroundScroller>()->offset.y, 0);
  EXPECT_FALSE(sky->GetComponent<SpriteRenderer>()->sharedMaterial) << "the scroller moves its own copy";
  engine->set_timeScale(0);
  Advance(2);
  EXPECT_NEAR(mover->position().x, -4, 1e-4);
  EXPECT_NEAR(sky->GetComponent<backgroundScroller>()->offset.x, 0.5f, 1e-5);
}

TEST_F(Obstacles, GroundPiecesAreLaidTenApartEveryTwoSecondsAndLiveFive) {
  int laid = 0;
  engine->Build([&] {
    auto* g = engine->CreateObject("Ground")->AddComponent<GrodunManager>();
    g->groundPrefab = [&laid](Engine& e, GameObject* parent) {
      ++laid;
      return e.CreateObject("Piece", parent);
    };
  });
  auto pieces = [&] {
    std::vector<float> xs;
    for (GameObject* r : engine->Roots())
      if (r->name() == "Piece") xs.push_back(r->position().x);
    return xs;
  };
  Step(0.25);
  EXPECT_EQ(pieces(), (std::vector<float>{0}));
  EXPECT_EQ(engine->FindRoot("Piece")->position(), (Vec3{0, -5, 0}));
  // 4.25 s have now passed: pieces come at the start and about two and four seconds later, and
  // none is five seconds old.
  Advance(4);
  EXPECT_EQ(pieces(), (std::vector<float>{0, 10, 20})) << "three alive at 4 s";
  // At 5.75 s the first piece has run out and the fourth is not yet due, so two remain of three
  // laid.
  Advance(1.5);
  EXPECT_EQ(pieces(), (std::vector<float>{10, 20})) << "the first lived 5 s";
  EXPECT_EQ(laid, 3);
}

TEST_F(Obstacles, TheMiniGameScenesTurnTheScreenAndTheOthersAreTurnedBack) {
  // This scene builds nothing, so the turn back to portrait cannot come from its contents.
  engine->RegisterScene("Portrait", [](Engine&) {});
  engine->RegisterScene("Landscape", [](Engine& e) { e.CreateObject("Turn")->AddComponent<LandscapeOrientation>(); });
  engine->LoadScene("Landscape");
  // Carries out the requested load without running a frame, so the orientation is seen as the
  // scene's building left it.
  engine->FlushSceneLoad();
  EXPECT_EQ(engine->orientation(), ScreenOrientation::LandscapeLeft) << "before its first frame is drawn";
  engine->LoadScene("Portrait");
  Step();
  EXPECT_EQ(engine->orientation(), ScreenOrientation::Portrait);
}

}  // namespace
}  // namespace kestrova::testing
