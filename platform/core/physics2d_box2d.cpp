// PhysicsWorld2D on Box2D 2.4: one b2World per world component, one b2Body per object that has
// a collider or a rigid body, one fixture per collider.
#include <box2d/box2d.h>

#include <algorithm>
#include <unordered_map>

#include "platform/physics2d.h"

namespace kestrova {

namespace {

// Ties an engine to its registered world. Of passes over a slot whose Ref is null; Awake and
// OnDestroy sweep it out.
struct WorldSlot {
  const Engine* engine;
  Ref<PhysicsWorld2D> world;
};
// Per thread, so Of finds only worlds whose Awake ran on the calling thread.
thread_local std::vector<WorldSlot> g_worlds;

}  // namespace

// Holds the Box2D side of one world. Calls from components edit the entries, BeginContact queues
// pairs during a step, and Advance turns the queue into callbacks. The bodies belong to `world`
// and go with it.
struct PhysicsWorld2D::Impl : public b2ContactListener {
  struct Entry {
    GameObject* obj = nullptr;
    b2Body* body = nullptr;
    Rigidbody2D* rb = nullptr;  // while enabled
    std::vector<Collider2D*> colliders;
    std::vector<Collider2D*> enabledColliders;
    // Position last shared by object and body. Advance compares both against it to tell a move
    // made outside the solver from one the solver made.
    b2Vec2 lastPos{0, 0};
  };
  struct PendingContact {
    // Held as Refs because an earlier callback of the same step can destroy a collider before its
    // pair is delivered.
    Ref<Collider2D> a, b;
    bool trigger;
  };

  explicit Impl(const PhysicsSettings2D& s) : world(b2Vec2(s.gravity.x, s.gravity.y)) { world.SetContactListener(this); }

  // Box2D calls this inside Step, while the world is locked against creating or destroying bodies
  // and fixtures, so the pair is only noted here.
  void BeginContact(b2Contact* contact) override {
    auto* a = reinterpret_cast<Collider2D*>(contact->GetFixtureA()->GetUserData().pointer);
    auto* b = reinterpret_cast<Collider2D*>(contact->GetFixtureB()->GetUserData().pointer);
    if (!a || !b) return;
    pending.push_back({a, b, contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()});
  }

  Entry& EntryOf(GameObject* obj) {
    if (auto it = index.find(obj); it != index.end()) return *it->second;
    auto e = std::make_unique<Entry>();
    e->obj = obj;
    b2BodyDef def;
    def.type = b2_kinematicBody;
    Vec3 p = obj->position();
    def.position.Set(p.x, p.y);
    def.fixedRotation = true;
    def.enabled = false;
    e->body = world.CreateBody(&def);
    e->lastPos = def.position;
    Entry* raw = e.get();
    entries.push_back(std::move(e));
    index[obj] = raw;
    return *raw;
  }

  void ApplyBody(Entry& e) {
    if (e.rb) {
      Rigidbody2D& rb = *e.rb;
      b2BodyType type = rb.bodyType == RigidbodyType2D::Dynamic    ? b2_dynamicBody
                        : rb.bodyType == RigidbodyType2D::Kinematic ? b2_kinematicBody
                                                                     : b2_staticBody;
      if (e.body->GetType() != type) e.body->SetType(type);
      e.body->SetFixedRotation(rb.freezeRotation);
      e.body->SetGravityScale(rb.gravityScale());
      if (type == b2_dynamicBody) {
        // Must follow the type and rotation changes above, and CreateFixture in AddCollider: these
        // can make Box2D recompute the mass from the fixtures, overwriting rb.mass.
        b2MassData md;
        e.body->GetMassData(&md);
        // Box2D replaces a mass of zero or less with 1, hence the small positive floor.
        md.mass = std::max(1e-4f, rb.mass);
        md.center.SetZero();
        md.I = rb.freezeRotation ? 0.f : md.I;
        e.body->SetMassData(&md);
      }
    } else if (e.body->GetType() != b2_kinematicBody) {
      // Without a rigid body nothing pushes the object. Two such objects raise no contact between
      // them, since Box2D needs at least one dynamic body in a pair.
      e.body->SetType(b2_kinematicBody);
    }
  }

  // A body takes part while its rigid body or any of its colliders is enabled.
  void UpdateEnabled(Entry& e) {
    bool on = e.rb != nullptr || !e.enabledColliders.empty();
    if (on == e.body->IsEnabled()) return;
    if (on) {
      Vec3 p = e.obj->position();
      // Advance skips disabled bodies, so the object may have moved meanwhile. Taking its position
      // before enabling keeps the body from reappearing at its old place.
      e.body->SetTransform(b2Vec2(p.x, p.y), 0);
      e.lastPos = e.body->GetPosition();
      if (e.rb) e.body->SetLinearVelocity(b2Vec2(e.rb->velocity_.x, e.rb->velocity_.y));
    }
    e.body->SetEnabled(on);
  }

  void MaybeDrop(GameObject* obj) {
    auto it = index.find(obj);
    if (it == index.end()) return;
    Entry* e = it->second;
    if (!e->colliders.empty() || e->rb) return;
    world.DestroyBody(e->body);
    index.erase(it);
    std::erase_if(entries, [e](const std::unique_ptr<Entry>& p) { return p.get() == e; });
  }

  b2World world;
  std::vector<std::unique_ptr<Entry>> entries;  // creation order: the same run steps the same way
  std::unordered_map<GameObject*, Entry*> index;
  std::vector<PendingContact> pending;
};

// ---------------------------------------------------------------------------------------------

PhysicsWorld2D::PhysicsWorld2D() = default;
PhysicsWorld2D::~PhysicsWorld2D() = default;

PhysicsWorld2D* PhysicsWorld2D::Of(const Engine& e) {
  for (auto it = g_worlds.rbegin(); it != g_worlds.rend(); ++it)
    if (it->engine == &e && it->world) return it->world.get();
  return nullptr;
}

void PhysicsWorld2D::Awake() {
  impl_ = std::make_unique<Impl>(settings);
  Engine& e = engine();
  std::erase_if(g_worlds, [&](const WorldSlot& s) { return !s.world || s.engine == &e; });
  g_worlds.push_back({&e, this});
  // The hook holds a Ref, so a step called after the world is gone does nothing.
  Ref<PhysicsWorld2D> self = this;
  e.physicsStep = [self](double dt) {
    if (self) self->Advance(dt);
  };
  // Parts of the scene enabled before the world existed join it now.
  for (auto* rb : e.FindObjectsOfType<Rigidbody2D>())
    if (rb->isActiveAndEnabled()) BodyChanged(rb);
  for (auto* c : e.FindObjectsOfType<Collider2D>())
    if (c->isActiveAndEnabled()) AddCollider(c);
}

void PhysicsWorld2D::OnDestroy() {
  Engine& e = engine();
  std::erase_if(g_worlds, [&](const WorldSlot& s) { return !s.world || s.world.get() == this; });
  // A newer world may already have taken over this engine, so the hook is cleared and then pointed
  // at whichever world is still registered.
  e.physicsStep = nullptr;
  if (PhysicsWorld2D* other = Of(e)) {
    Ref<PhysicsWorld2D> next = other;
    e.physicsStep = [next](double dt) {
      if (next) next->Advance(dt);
    };
  }
  // Colliders still registered outlive the world's fixtures: they forget theirs.
  if (impl_)
    for (auto& entry : impl_->entries)
      for (Collider2D* c : entry->colliders) c->fixture_ = nullptr;
  impl_.reset();
}

void PhysicsWorld2D::AddCollider(Collider2D* c) {
  // Re-enabling lands here: the fixture survives a disable, so only the list of enabled colliders
  // needs updating.
  if (!impl_ || c->fixture_) {
    if (c->fixture_) SetColliderEnabled(c, true);
    return;
  }
  GameObject* obj = &c->gameObject();
  Impl::Entry& e = impl_->EntryOf(obj);
  if (!e.rb)
    if (auto* rb = obj->GetComponent<Rigidbody2D>(); rb && rb->isActiveAndEnabled()) e.rb = rb;
  b2FixtureDef fd;
  b2PolygonShape box;
  b2CircleShape circle;
  if (auto* b = dynamic_cast<BoxCollider2D*>(c)) {
    // SetAsBox takes half extents: a size of 2 by 1 gives 1 and 0.5. The floor keeps a zero or
    // negative size from making a degenerate polygon.
    box.SetAsBox(std::max(1e-3f, b->size.x / 2), std::max(1e-3f, b->size.y / 2), b2Vec2(c->offset.x, c->offset.y), 0);
    fd.shape = &box;
  } else if (auto* r = dynamic_cast<CircleCollider2D*>(c)) {
    circle.m_radius = std::max(1e-3f, r->radius);
    circle.m_p.Set(c->offset.x, c->offset.y);
    fd.shape = &circle;
  } else {
    return;
  }
  fd.isSensor = c->isTrigger;
  fd.density = 1;
  fd.friction = 0;
  fd.restitution = 0;
  // Read back in BeginContact. The pointer is raw, so RemoveCollider must destroy the fixture
  // before the collider goes.
  fd.userData.pointer = reinterpret_cast<uintptr_t>(c);
  c->fixture_ = e.body->CreateFixture(&fd);
  e.colliders.push_back(c);
  e.enabledColliders.push_back(c);
  impl_->ApplyBody(e);
  impl_->UpdateEnabled(e);
}

void PhysicsWorld2D::SetColliderEnabled(Collider2D* c, bool enabled) {
  if (!impl_) return;
  auto it = impl_->index.find(&c->gameObject());
  if (it == impl_->index.end()) return;
  Impl::Entry& e = *it->second;
  std::erase(e.enabledColliders, c);
  if (enabled) e.enabledColliders.push_back(c);
  impl_->UpdateEnabled(e);
}

void PhysicsWorld2D::RemoveCollider(Collider2D* c) {
  if (!impl_) return;
  auto it = impl_->index.find(&c->gameObject());
  if (it == impl_->index.end()) return;
  Impl::Entry& e = *it->second;
  if (c->fixture_) e.body->DestroyFixture(static_cast<b2Fixture*>(c->fixture_));
  c->fixture_ = nullptr;
  std::erase(e.colliders, c);
  std::erase(e.enabledColliders, c);
  impl_->UpdateEnabled(e);
  // Can free the entry, so `e` must not be used after this call.
  impl_->MaybeDrop(&c->gameObject());
}

void PhysicsWorld2D::BodyChanged(Rigidbody2D* rb) {
  if (!impl_) return;
  Impl::Entry& e = impl_->EntryOf(&rb->gameObject());
  e.rb = rb;
  impl_->ApplyBody(e);
  impl_->UpdateEnabled(e);
  // UpdateEnabled sets the velocity only when it switches the body on; one already running because
  // of its colliders gets it here.
  if (e.body->IsEnabled()) e.body->SetLinearVelocity(b2Vec2(rb->velocity_.x, rb->velocity_.y));
}

void PhysicsWorld2D::RemoveBody(Rigidbody2D* rb, bool destroyed) {
  if (!impl_) return;
  auto it = impl_->index.find(&rb->gameObject());
  if (it == impl_->index.end()) return;
  Impl::Entry& e = *it->second;
  if (e.rb != rb) return;
  // Saved so that velocity() still has an answer and a later enable resumes the same motion.
  b2Vec2 v = e.body->GetLinearVelocity();
  rb->velocity_ = {v.x, v.y};
  e.rb = nullptr;
  impl_->ApplyBody(e);
  impl_->UpdateEnabled(e);
  if (destroyed) impl_->MaybeDrop(&rb->gameObject());
}

// Turns variable frame time into fixed steps and carries the remainder: with a step of 0.02 and dt
// of 0.05, two steps run (if the budget allows) and 0.01 waits for the next frame. Each step
// pushes moved objects into Box2D, solves, writes results back and then delivers contacts, so
// listeners see positions from after the step.
void PhysicsWorld2D::Advance(double dt) {
  if (!impl_ || dt <= 0) return;
  const double step = settings.fixedTimeStep > 0 ? settings.fixedTimeStep : 1.0 / 60;
  accumulator_ += dt;
  int n = 0;
  // The tiny tolerance lets a step run that rounding left just short. At least one step is allowed
  // per frame, even when maxStepsPerFrame is zero or negative.
  while (accumulator_ + 1e-9 >= step && n < std::max(1, settings.maxStepsPerFrame)) {
    accumulator_ -= step;
    ++n;
    ++steps_;
    for (auto& entry : impl_->entries) {
      Impl::Entry& e = *entry;
      if (!e.body->IsEnabled()) continue;
      Vec3 p = e.obj->position();
      b2Vec2 want(p.x, p.y);
      // Something other than the solver moved the object: the body jumps there and keeps its
      // velocity.
      if (want != e.lastPos) {
        e.body->SetTransform(want, 0);
        e.lastPos = want;
      }
    }
    impl_->world.Step(static_cast<float>(step), settings.velocityIterations, settings.positionIterations);
    for (auto& entry : impl_->entries) {
      Impl::Entry& e = *entry;
      if (!e.body->IsEnabled() || e.body->GetType() != b2_dynamicBody) continue;
      b2Vec2 q = e.body->GetPosition();
      if (q == e.lastPos) continue;
      Vec3 p = e.obj->position();
      e.obj->set_position({q.x, q.y, p.z});
      // Without this the next step would take the write above for an outside move and teleport the
      // body.
      e.lastPos = q;
    }
    // Moved to a local because a callback may destroy the world, and impl_ with it, while the loop
    // runs.
    auto contacts = std::move(impl_->pending);
    impl_->pending.clear();
    for (auto& pc : contacts) {
      for (int side = 0; side < 2; ++side) {
        Collider2D* self = side == 0 ? pc.a.get() : pc.b.get();
        Collider2D* other = side == 0 ? pc.b.get() : pc.a.get();
        if (!self || !other || !self->gameObject().activeInHierarchy() || !other->gameObject().activeInHierarchy())
          continue;
        GameObject& obj = self->gameObject();
        // Components that a callback adds wait for later contacts; the second bound in the loop
        // covers a list that shrinks.
        const size_t count = obj.components().size();
        for (size_t i = 0; i < count && i < obj.components().size(); ++i) {
          Component* comp = obj.components()[i].get();
          if (!comp->alive()) continue;
          auto* listener = dynamic_cast<ContactListener2D*>(comp);
          if (!listener) continue;
          if (pc.trigger)
            listener->OnTriggerEnter2D(*other);
          else
            listener->OnCollisionEnter2D({other, &other->gameObject()});
          // Once either Ref is null, `other` may no longer exist, so no further listener is given
          // it.
          if (!pc.a || !pc.b) break;
        }
      }
    }
    if (!impl_) return;  // a callback destroyed the world's scene
  }
  // A frame too long for the step budget drops the rest rather than catching up later.
  if (accumulator_ >= step) accumulator_ = 0;
}

// ---------------------------------------------------------------------------------------------

Vec2 Rigidbody2D::velocity() const {
  if (PhysicsWorld2D* w = alive() ? PhysicsWorld2D::Of(engine()) : nullptr; w && w->impl_) {
    auto it = w->impl_->index.find(&gameObject());
    if (it != w->impl_->index.end() && it->second->rb == this) {
      b2Vec2 v = it->second->body->GetLinearVelocity();
      return {v.x, v.y};
    }
  }
  return velocity_;
}

void Rigidbody2D::set_velocity(Vec2 v) {
  // Kept even when there is no body, so that BodyChanged can apply it once there is one.
  velocity_ = v;
  if (PhysicsWorld2D* w = PhysicsWorld2D::Of(engine()); w && w->impl_) {
    auto it = w->impl_->index.find(&gameObject());
    if (it != w->impl_->index.end() && it->second->rb == this) it->second->body->SetLinearVelocity(b2Vec2(v.x, v.y));
  }
}

void Rigidbody2D::set_gravityScale(float g) {
  gravityScale_ = g;
  if (PhysicsWorld2D* w = PhysicsWorld2D::Of(engine()); w && w->impl_) {
    auto it = w->impl_->index.find(&gameObject());
    if (it != w->impl_->index.end() && it->second->rb == this) it->second->body->SetGravityScale(g);
  }
}

void Rigidbody2D::OnEnable() {
  if (PhysicsWorld2D* w = PhysicsWorld2D::Of(engine())) w->BodyChanged(this);
}
void Rigidbody2D::OnDisable() {
  if (PhysicsWorld2D* w = PhysicsWorld2D::Of(engine())) w->RemoveBody(this, false);
}
void Rigidbody2D::OnDestroy() {
  if (PhysicsWorld2D* w = PhysicsWorld2D::Of(engine())) w->RemoveBody(this, true);
}

void Collider2D::OnEnable() {
  if (PhysicsWorld2D* w = PhysicsWorld2D::Of(engine())) w->AddCollider(this);
}
void Collider2D::OnDisable() {
  if (PhysicsWorld2D* w = PhysicsWorld2D::Of(engine())) w->SetColliderEnabled(this, false);
}
void Collider2D::OnDestroy() {
  if (PhysicsWorld2D* w = PhysicsWorld2D::Of(engine())) w->RemoveCollider(this);
  fixture_ = nullptr;
}

}  // namespace kestrova
