// The 2D physics seam on Box2D: fixed steps inside the engine's frame, bodies that follow their
// objects, and contact callbacks on both objects' components.
#include <gtest/gtest.h>

#include "platform/physics2d.h"

namespace kestrova {
namespace {

// Both kinds of contact go into one list, so a test can check their order as well as their number.
// Each entry names the other object, not the one that holds the recorder.
class Recorder : public Component, public ContactListener2D {
 public:
  std::vector<std::string> events;
  void OnCollisionEnter2D(const Collision2D& c) override { events.push_back("hit " + c.gameObject->name()); }
  void OnTriggerEnter2D(Collider2D& other) override { events.push_back("enter " + other.gameObject().name()); }
};

class Physics2D : public ::testing::Test {
 protected:
  Physics2D() {
    engine.Build([&] { world = engine.CreateObject("World")->AddComponent<PhysicsWorld2D>(); });
  }
  void Frame(double dt = 1.0 / 60) {
    clock.Advance(dt);
    engine.Tick();
  }
  GameObject* Ball(const char* name, Vec3 at, bool dynamic) {
    GameObject* o = nullptr;
    engine.Build([&] {
      o = engine.CreateObject(name);
      o->localPosition = at;
      if (dynamic) o->AddComponent<Rigidbody2D>();
      o->AddComponent<CircleCollider2D>()->radius = 0.5f;
      o->AddComponent<Recorder>();
    });
    return o;
  }
  GameObject* Box(const char* name, Vec3 at, bool trigger) {
    GameObject* o = nullptr;
    engine.Build([&] {
      o = engine.CreateObject(name);
      o->localPosition = at;
      auto* b = o->AddComponent<BoxCollider2D>();
      b->size = {1, 1};
      b->isTrigger = trigger;
      o->AddComponent<Recorder>();
    });
    return o;
  }
  static std::vector<std::string>& Events(GameObject* o) { return o->GetComponent<Recorder>()->events; }

  // Declared before the engine, whose initialiser takes it, and so destroyed after it.
  VirtualClock clock;
  Engine engine{clock};
  PhysicsWorld2D* world = nullptr;
};

TEST_F(Physics2D, GameTimeIsCutIntoFixedStepsAndATimeScaleOfZeroStopsThem) {
  GameObject* ball = Ball("Ball", {0, 0, 0}, true);
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_EQ(world->stepCount(), 60);
  // Free fall for 1 s gives 4.905. Stepping adds a small error: 60 steps that update velocity
  // before position fall about 4.987, still inside the 0.1 tolerance.
  EXPECT_NEAR(ball->position().y, -0.5 * 9.81 * 1.0, 0.1);
  // Velocity gathers no such error, since 60 steps of 9.81/60 sum to 9.81, so the tolerance can be
  // tighter.
  EXPECT_NEAR(ball->GetComponent<Rigidbody2D>()->velocity().y, -9.81f, 0.01f);
  engine.set_timeScale(0);
  Frame();
  EXPECT_EQ(world->stepCount(), 60);
  engine.set_timeScale(1);
  Frame(10);  // a long frame simulates at most a few steps, not ten seconds
  // Ten seconds would be 600 steps at 1/60, but the count rises by 8 only. The surplus is dropped:
  // if it were carried over, the two half frames below would add more than one step.
  EXPECT_EQ(world->stepCount(), 68);
  Frame(1.0 / 120);
  Frame(1.0 / 120);
  EXPECT_EQ(world->stepCount(), 69) << "half steps add up";
}

TEST_F(Physics2D, AColliderMovedByItsTransformMeetsABodyAndBothObjectsHearIt) {
  GameObject* ball = Ball("Ball", {0, 0, 0}, true);
  // Without gravity the ball stays at the origin, where the other shapes are brought to it.
  ball->GetComponent<Rigidbody2D>()->set_gravityScale(0);
  GameObject* wall = Box("Pipe", {5, 0, 0}, false);
  GameObject* zone = Box("Zone", {-5, 0, 0}, true);
  Frame();
  EXPECT_TRUE(Events(ball).empty());
  zone->localPosition = {0, 0, 0};  // moved onto the ball
  Frame();
  EXPECT_EQ(Events(ball), (std::vector<std::string>{"enter Zone"}));
  EXPECT_EQ(Events(zone), (std::vector<std::string>{"enter Ball"}));
  // Thirty moves of 0.2 take the centre from 5 to -1, through the ball's starting point, in steps
  // too short to jump over it.
  for (int i = 0; i < 30; ++i) {
    wall->Translate({-0.2f, 0, 0});
    Frame();
  }
  // The whole list is compared, so an enter event repeated while the shapes still touch would fail
  // here.
  EXPECT_EQ(Events(ball), (std::vector<std::string>{"enter Zone", "hit Pipe"}));
  EXPECT_EQ(Events(wall), (std::vector<std::string>{"hit Ball"}));
}

TEST_F(Physics2D, AHiddenObjectTakesNoPartAndReentersWhereItIsShown) {
  GameObject* ball = Ball("Ball", {0, 0, 0}, true);
  ball->GetComponent<Rigidbody2D>()->set_gravityScale(0);
  GameObject* zone = Box("Zone", {5, 0, 0}, true);
  Frame();
  // Hidden before it moves, so the overlap begins while it is out of the simulation.
  zone->SetActive(false);
  zone->localPosition = {0, 0, 0};
  Frame();
  EXPECT_TRUE(Events(ball).empty());
  zone->SetActive(true);
  Frame();
  EXPECT_EQ(Events(ball), (std::vector<std::string>{"enter Zone"}));
  // Destroyed: gone from the world, and the ball goes on.
  engine.Destroy(zone);
  Frame();
  // The old pointer is dead after the destroy. A new trigger in the same place shows that the ball
  // still reports contacts.
  zone = Box("Zone2", {0, 0, 0}, true);
  Frame();
  EXPECT_EQ(Events(ball), (std::vector<std::string>{"enter Zone", "enter Zone2"}));
}

TEST_F(Physics2D, VelocityAndGravityScaleSetBetweenStepsAreUsedAndATeleportKeepsTheVelocity) {
  GameObject* ball = Ball("Ball", {0, 0, 0}, true);
  auto* rb = ball->GetComponent<Rigidbody2D>();
  rb->set_velocity({0, 6});
  rb->set_gravityScale(2);
  Frame();
  EXPECT_NEAR(rb->velocity().y, 6 - 2 * 9.81f / 60, 1e-3);
  ball->set_position({3, 3, 0});
  Frame();
  EXPECT_NEAR(ball->position().x, 3, 1e-4);
  // The second step lowers the velocity to 6 - 4 * 9.81 / 60 = 5.346 before it moves the ball,
  // giving y = 3.0891. Moving with the old velocity, 5.673, would give 3.0946 and miss the
  // tolerance.
  EXPECT_NEAR(ball->position().y, 3 + (6 - 4 * 9.81f / 60) / 60, 1e-3);
}

}  // namespace
}  // namespace kestrova
