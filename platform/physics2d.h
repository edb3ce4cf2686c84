// 2D physics: rigid bodies, box and circle colliders (solid or trigger), and contact callbacks.
//
// A scene that simulates holds one PhysicsWorld2D component. While it lives it owns the engine's
// physics phase (Engine::physicsStep, step 2 of the frame order): the frame's scaled time is cut
// into fixed steps (a remainder waits for the next frame, so a time scale of 0 stops everything),
// and after each step the contacts that began in it are delivered to the components of the two
// objects that implement ContactListener2D: OnCollisionEnter2D for two solid colliders,
// OnTriggerEnter2D when either is a trigger. Callbacks run after the step, so they may move,
// deactivate or destroy objects.
//
// Bodies follow their objects:
//   - a collider on an object without a Rigidbody2D belongs to a body that follows the object's
//     transform: moving the object (a mover, a pool placing a copy) moves the collider for the
//     next step;
//   - an object with a Rigidbody2D is moved by the simulation: after each step the body's
//     position is written to the object; a position set from outside between steps teleports it;
//   - a deactivated or destroyed object takes no part in contacts; shown again, it re-enters at
//     its object's position.
// With a fixed step and the same inputs, a run repeats exactly.
#pragma once

#include <memory>
#include <vector>

#include "platform/engine.h"

namespace kestrova {

struct Vec2 {
  float x = 0, y = 0;
  bool operator==(const Vec2&) const = default;
};

class Collider2D;

struct Collision2D {
  Collider2D* collider = nullptr;     // the other object's collider
  GameObject* gameObject = nullptr;   // the other object
};

// Implemented by components that want contact callbacks on their object.
class ContactListener2D {
 public:
  virtual ~ContactListener2D() = default;
  virtual void OnCollisionEnter2D(const Collision2D& /*collision*/) {}
  virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
};

enum class RigidbodyType2D { Dynamic, Kinematic, Static };

class PhysicsWorld2D;

class Rigidbody2D : public Component {
 public:
  RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
  float mass = 1;
  bool freezeRotation = true;

  Vec2 velocity() const;
  void set_velocity(Vec2 v);
  float gravityScale() const { return gravityScale_; }
  void set_gravityScale(float g);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorld2D;
  Vec2 velocity_;
  float gravityScale_ = 1;
};

// A collider's shape, offset and isTrigger are read when it first joins the world (its first
// enable while a world lives); set them in the scene builder.
class Collider2D : public Component {
 public:
  bool isTrigger = false;
  Vec2 offset;  // from the object's position

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  friend class PhysicsWorld2D;
  void* fixture_ = nullptr;  // the engine's own handle while the collider is in a world
};

class BoxCollider2D : public Collider2D {
 public:
  Vec2 size{1, 1};
};

class CircleCollider2D : public Collider2D {
 public:
  float radius = 0.5f;
};

struct PhysicsSettings2D {
  Vec2 gravity{0, -9.81f};
  double fixedTimeStep = 1.0 / 60;
  int maxStepsPerFrame = 8;  // a long frame is cut short rather than simulated in full
  int velocityIterations = 8;
  int positionIterations = 3;
};

class PhysicsWorld2D : public Component {
 public:
  PhysicsWorld2D();
  ~PhysicsWorld2D() override;

  PhysicsSettings2D settings;  // read when the world is created (Awake)

  // The live world of the engine's scenes, or null.
  static PhysicsWorld2D* Of(const Engine& e);

  void Awake() override;
  void OnDestroy() override;

  // Runs the fixed steps that `dt` seconds of game time hold (with what was left over before).
  void Advance(double dt);
  int stepCount() const { return steps_; }

  struct Impl;

 private:
  friend class Rigidbody2D;
  friend class Collider2D;
  void AddCollider(Collider2D* c);
  void SetColliderEnabled(Collider2D* c, bool enabled);
  void RemoveCollider(Collider2D* c);
  void BodyChanged(Rigidbody2D* rb);
  void RemoveBody(Rigidbody2D* rb, bool destroyed);

  std::unique_ptr<Impl> impl_;
  double accumulator_ = 0;
  int steps_ = 0;
};

}  // namespace kestrova
