/*
 * Runs the game loop and owns the objects, components, tasks, delayed calls and scenes it works
 * on. Tick moves the clocks, then passes control through updates, waiting coroutines and delayed
 * calls before it frees what died and swaps scenes. Stopping or destroying something mostly sets a
 * mark, and sweeps late in the frame release the memory, because a callback may be ending the very
 * thing that is running. Components are held by their objects, while the engine keeps a flat list
 * of raw pointers to them for updates, so that list is swept before the objects are.
 */
#include "platform/engine.h"

#include <algorithm>
#include <exception>

#include "platform/log.h"

namespace kestrova {

namespace {
// One pointer per thread: Engine::Current() needs an engine that was built, ticked or has resumed
// a task on the calling thread.
thread_local Engine* g_current = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Tasks

std::coroutine_handle<> Task::FinalAwaiter::await_suspend(Handle h) noexcept {
  auto& p = h.promise();
  p.finished = true;
  if (p.continuation) {
    // The root's leaf is the coroutine that the next resume enters. It has to move back to the
    // awaiting one here, or ResumeRoot would resume a finished coroutine.
    if (p.root) p.root->leaf = p.continuation;
    return p.continuation;
  }
  // With nobody awaiting, control returns to ResumeRoot, which then sees the task as done and
  // marks it dead.
  return std::noop_coroutine();
}

// Rethrows the current exception just to sort it by type. Nothing leaves this function, so a
// failed coroutine goes on to its final suspend point as one that returned does.
void Task::promise_type::unhandled_exception() noexcept {
  try {
    throw;
  } catch (const std::exception& e) {
    LogError(std::string("Unhandled exception in a task: ") + e.what());
  } catch (...) {
    LogError("Unhandled exception in a task");
  }
}

// Waits on scaled time: at game time 10 a wait of 2 ends once game time reaches 12, so it stands
// still while timeScale_ is 0.
void WaitForSeconds::await_suspend(Task::Handle h) noexcept {
  if (TaskRoot* r = h.promise().root) r->wait = {TaskWait::Kind::GameTime, r->engine->gameTime_ + seconds, 0, {}};
}

void WaitForSecondsRealtime::await_suspend(Task::Handle h) noexcept {
  if (TaskRoot* r = h.promise().root)
    r->wait = {TaskWait::Kind::UnscaledTime, r->engine->unscaledTime_ + seconds, 0, {}};
}

// Stores the current frame number, and ResumeTasks asks for a greater one. A wait begun in an
// Update of frame 7 is therefore passed over later in frame 7 and ends in frame 8.
void NextFrame::await_suspend(Task::Handle h) noexcept {
  if (TaskRoot* r = h.promise().root) r->wait = {TaskWait::Kind::Frame, 0, r->engine->frame_, {}};
}

void WaitUntil::await_suspend(Task::Handle h) noexcept {
  if (TaskRoot* r = h.promise().root) r->wait = {TaskWait::Kind::Predicate, 0, 0, predicate};
}

// Without a client the slot is filled with an error straight away, so the predicate below already
// holds and the task resumes through the same path as after a real response.
void SendRequest::await_suspend(Task::Handle h) {
  slot_ = std::make_shared<std::optional<HttpResponse>>();
  TaskRoot* r = h.promise().root;
  HttpClient* http = r ? r->engine->http_ : nullptr;
  if (!http) {
    HttpResponse failed;
    failed.error = "No HTTP client";
    *slot_ = failed;
  } else {
    // The callback holds the slot, not the task: a task destroyed meanwhile leaves it unread.
    auto slot = slot_;
    http->Send(std::move(request_), [slot](const HttpResponse& resp) { *slot = resp; });
  }
  if (r) {
    auto slot = slot_;
    r->wait = {TaskWait::Kind::Predicate, 0, 0, [slot] { return slot->has_value(); }};
  }
}

HttpResponse SendRequest::await_resume() {
  if (slot_ && slot_->has_value()) return std::move(**slot_);
  HttpResponse failed;
  failed.error = "Request not completed";
  return failed;
}

// ---------------------------------------------------------------------------------------------
// Component

Engine& Component::engine() const { return object_->engine(); }

bool Component::isActiveAndEnabled() const { return alive() && enabled_ && object_->activeInHierarchy(); }

// The flag is stored even when no callback may run yet. CreateComponent and ActivateTree read it
// later, once the object is built and shown.
void Component::set_enabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  if (!alive() || pendingCreate_ || !awoken_ || !object_->activeInHierarchy()) return;
  if (value)
    engine().EnableComponent(this);
  else
    engine().DisableComponent(this);
}

TaskHandle Component::StartCoroutine(Task task) { return engine().StartTask(this, std::move(task)); }

// Marks the task instead of freeing it, since a coroutine may stop itself and its frame must
// outlive the call. Tasks of other components are left alone even if the id matches.
void Component::StopCoroutine(TaskHandle handle) {
  for (auto& t : engine().tasks_)
    if (t->id == handle.id && t->owner == this) t->dead = true;
}

void Component::StopAllCoroutines() { engine().StopTasksOf(this); }

// The repeat of -1 marks a one-shot call, as RunDelayedCalls cancels an entry with a negative
// repeat before running it.
void Component::Invoke(const std::string& name, double delaySeconds, std::function<void()> fn) {
  InvokeRepeating(name, delaySeconds, -1, std::move(fn));
}

void Component::InvokeRepeating(const std::string& name, double delaySeconds, double repeatSeconds,
                                std::function<void()> fn) {
  Engine& e = engine();
  // Lets CancelInvokesOf return without a search for components that never scheduled a call.
  hadCalls_ = true;
  e.calls_.push_back(
      {this, lifeToken(), name, e.gameTime_ + std::max(0.0, delaySeconds), repeatSeconds, std::move(fn), ++e.nextCallSeq_});
}

void Component::CancelInvoke() { engine().CancelInvokesOf(this, nullptr); }
void Component::CancelInvoke(const std::string& name) { engine().CancelInvokesOf(this, &name); }

bool Component::IsInvoking(const std::string& name) const {
  for (auto& c : engine().calls_)
    if (c.owner == this && !c.cancelled && c.name == name) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// GameObject

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (!o->activeSelf_) return false;
  return alive();
}

// Compares the state in the hierarchy before and after the change. Under a hidden parent both are
// false, so only the flag changes and the callbacks wait until the parent is shown.
void GameObject::SetActive(bool value) {
  if (activeSelf_ == value || !alive()) return;
  bool was = activeInHierarchy();
  activeSelf_ = value;
  bool now = activeInHierarchy();
  if (!was && now) engine_->ActivateTree(this);
  if (was && !now) engine_->DeactivateTree(this);
}

// A plain name is searched depth first through all descendants. A path starts at the direct
// children and takes the first living match at each step without going back: if two children are
// called "A", "A/B" looks only in the first. Hidden objects are found too.
GameObject* GameObject::FindChild(std::string_view nameOrPath) const {
  if (auto slash = nameOrPath.find('/'); slash != std::string_view::npos) {
    const GameObject* at = this;
    while (!nameOrPath.empty() && at) {
      auto cut = nameOrPath.find('/');
      auto part = nameOrPath.substr(0, cut);
      const GameObject* next = nullptr;
      for (auto* c : at->children_)
        if (c->alive() && c->name_ == part) {
          next = c;
          break;
        }
      at = next;
      nameOrPath = cut == std::string_view::npos ? std::string_view{} : nameOrPath.substr(cut + 1);
    }
    return const_cast<GameObject*>(at == this ? nullptr : at);
  }
  for (auto* c : children_) {
    if (!c->alive()) continue;
    if (c->name_ == nameOrPath) return c;
    if (auto* found = c->FindChild(nameOrPath)) return found;
  }
  return nullptr;
}

Vec3 GameObject::position() const {
  Vec3 p = localPosition;
  for (const GameObject* o = parent_; o; o = o->parent_) p += o->localPosition;
  return p;
}

// Inverse of position(), which adds up local offsets alone. With the parent at (1, 2, 3), a world
// position of (5, 5, 5) gives a local one of (4, 3, 2).
void GameObject::set_position(Vec3 world) {
  Vec3 base = parent_ ? parent_->position() : Vec3{};
  localPosition = world - base;
}

Component* GameObject::AttachComponent(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  // The owner must be set and the component stored before registering, because RegisterComponent
  // may run Awake at once.
  raw->object_ = this;
  components_.push_back(std::move(c));
  engine_->RegisterComponent(raw);
  return raw;
}

// ---------------------------------------------------------------------------------------------
// Engine

Engine::Engine(ClockSource& clock, HttpClient* http) : clock_(clock), http_(http) {
  lastNow_ = startNow_ = clock_.Now();
  g_current = this;
}

// Goes straight to Kill, past DisableComponent and OnDestroy. Everything is marked dead before the
// first object is freed, and tasks go first because they refer to components.
Engine::~Engine() {
  for (auto& t : tasks_) t->dead = true;
  tasks_.clear();
  for (auto& o : objects_) {
    for (auto& c : o->components_) c->Kill();
    o->Kill();
  }
  components_.clear();
  objects_.clear();
  if (g_current == this) g_current = nullptr;
}

Engine& Engine::Current() { return *g_current; }

void Engine::Tick() {
  g_current = this;
  inFrame_ = true;
  ++frame_;
  double now = clock_.Now();
  // A clock that steps back gives a delta of 0 rather than a negative one. With a timeScale_ of
  // 0.5, a real step of 0.02 moves game time by 0.01.
  unscaledDelta_ = std::max(0.0, now - lastNow_);
  lastNow_ = now;
  unscaledTime_ = now - startNow_;
  deltaTime_ = unscaledDelta_ * timeScale_;
  gameTime_ += deltaTime_;

  if (physicsStep) physicsStep(deltaTime_);
  input_.Latch();
  // Polling comes before the updates and tasks, so a response delivered here can resume its
  // waiting task within the same frame.
  if (http_) http_->Poll();
  RunStartsAndUpdates();
  ResumeTasks();
  RunDelayedCalls();
  ProcessDestroys();
  ApplySceneLoad();
  inFrame_ = false;
}

GameObject* Engine::CreateObject(std::string name, GameObject* parent) {
  auto obj = std::make_unique<GameObject>();
  GameObject* raw = obj.get();
  raw->name_ = std::move(name);
  raw->engine_ = this;
  raw->sceneIndex_ = activeSceneIndex_;
  objects_.push_back(std::move(obj));
  if (parent) SetParent(raw, parent);
  return raw;
}

GameObject* Engine::Instantiate(const Template& tmpl, GameObject* parent) {
  GameObject* root = nullptr;
  Build([&] { root = tmpl(*this, parent); });
  return root;
}

// Holds back Awake until the outermost build ends, so that a component can find siblings and
// children added after it. Nested builds only add to the same queue.
void Engine::Build(const std::function<void()>& fn) {
  ++buildDepth_;
  fn();
  if (--buildDepth_ > 0) return;
  // The queue is moved out first because an Awake may start another Build and fill it again. A
  // component's mark is cleared only at its turn, which keeps ActivateTree from waking it early.
  auto created = std::move(pendingCreate_);
  pendingCreate_.clear();
  for (Component* c : created) {
    if (!c->alive()) continue;
    c->pendingCreate_ = false;
    CreateComponent(c);
  }
}

// A null parent makes the child a root. Local position is kept, so the world position shifts with
// the new parent.
void Engine::SetParent(GameObject* child, GameObject* parent) {
  if (!child || child == parent) return;
  bool was = child->activeInHierarchy();
  if (child->parent_) std::erase(child->parent_->children_, child);
  child->parent_ = parent;
  if (parent) {
    parent->children_.push_back(child);
    child->sceneIndex_ = parent->sceneIndex_;
  }
  bool now = child->activeInHierarchy();
  if (!was && now) ActivateTree(child);
  if (was && !now) DeactivateTree(child);
}

void Engine::RegisterComponent(Component* c) {
  components_.push_back(c);
  if (buildDepth_ > 0) {
    c->pendingCreate_ = true;
    pendingCreate_.push_back(c);
  } else {
    CreateComponent(c);
  }
}

void Engine::CreateComponent(Component* c) {
  if (!c->object_->activeInHierarchy()) return;  // Awake waits until the object is shown
  if (!c->awoken_) {
    // Set before the call, so an Awake that hides and shows its own object doesn't run a second
    // time.
    c->awoken_ = true;
    c->Awake();
  }
  if (c->alive() && c->enabled_ && c->object_->activeInHierarchy() && !c->enabledCalled_) EnableComponent(c);
}

// The enabledCalled_ flag pairs the callbacks: OnEnable can't repeat without an OnDisable between,
// whichever path leads here.
void Engine::EnableComponent(Component* c) {
  if (c->enabledCalled_) return;
  c->enabledCalled_ = true;
  c->OnEnable();
}

void Engine::DisableComponent(Component* c) {
  if (!c->enabledCalled_) return;
  c->enabledCalled_ = false;
  c->OnDisable();
}

void Engine::ActivateTree(GameObject* obj) {
  // Goes by index because Awake or OnEnable may attach components and move the vector. Activity is
  // checked again after callbacks, as one of them may hide the object midway.
  for (size_t i = 0; i < obj->components_.size(); ++i) {
    Component* c = obj->components_[i].get();
    if (!c->alive() || c->pendingCreate_) continue;
    if (!obj->activeInHierarchy()) return;
    if (!c->awoken_) {
      c->awoken_ = true;
      c->Awake();
    }
    if (c->alive() && c->enabled_ && obj->activeInHierarchy()) EnableComponent(c);
  }
  auto children = obj->children_;
  for (GameObject* child : children)
    if (child->alive() && child->activeSelf_ && obj->activeInHierarchy()) ActivateTree(child);
}

// Hiding an object ends its coroutines for good but leaves its delayed calls scheduled. Disabling
// a single component through set_enabled stops neither.
void Engine::DeactivateTree(GameObject* obj) {
  for (size_t i = 0; i < obj->components_.size(); ++i) {
    Component* c = obj->components_[i].get();
    if (!c->alive()) continue;
    DisableComponent(c);
    StopTasksOf(c);
  }
  auto children = obj->children_;
  for (GameObject* child : children)
    if (child->alive() && child->activeSelf_) DeactivateTree(child);
}

// Only marks the object: it stays alive and keeps updating until ProcessDestroys runs near the end
// of the frame.
void Engine::Destroy(GameObject* obj) {
  if (!obj || !obj->alive()) return;
  obj->pendingDestroy_ = true;
  destroysPending_ = true;
}

void Engine::Destroy(Component* c) {
  if (!c || !c->alive()) return;
  // A lone component stops and reads as destroyed at once; its memory goes at the end of the
  // frame, as an object's does.
  DestroyComponentNow(c);
  destroysPending_ = true;
}

void Engine::DontDestroyOnLoad(GameObject* obj) {
  if (!obj) return;
  // Must become a root, since ApplySceneLoad decides by the scene index of roots and takes their
  // whole tree with them.
  if (obj->parent_) SetParent(obj, nullptr);
  std::function<void(GameObject*)> mark = [&](GameObject* o) {
    o->sceneIndex_ = -1;
    for (auto* c : o->children_) mark(c);
  };
  mark(obj);
}

void Engine::DestroyNow(GameObject* obj) {
  if (!obj->alive()) return;
  // Copied because each child erases itself from the parent's list as it dies. Children are torn
  // down before the object's own components.
  auto children = obj->children_;
  for (GameObject* child : children) DestroyNow(child);
  for (auto& c : obj->components_)
    if (c->alive()) DestroyComponentNow(c.get());
  if (obj->parent_) std::erase(obj->parent_->children_, obj);
  obj->parent_ = nullptr;
  obj->Kill();
}

void Engine::DestroyComponentNow(Component* c) {
  DisableComponent(c);
  // A component that never had its Awake gets no OnDestroy either.
  if (c->awoken_) c->OnDestroy();
  StopTasksOf(c);
  CancelInvokesOf(c, nullptr);
  c->Kill();  // its slot in components_ is swept, and its memory freed, by ProcessDestroys
}

void Engine::StopTasksOf(Component* c) {
  if (!c->hadTasks_) return;
  for (auto& t : tasks_)
    if (t->owner == c) t->dead = true;
}

void Engine::CancelInvokesOf(Component* c, const std::string* name) {
  if (!c->hadCalls_) return;
  for (auto& call : calls_)
    if (call.owner == c && (!name || call.name == *name)) call.cancelled = true;
}

// Runs the task up to its first suspension before returning, so it may already be finished when
// the caller gets the handle. An empty handle means that nothing was started.
TaskHandle Engine::StartTask(Component* owner, Task task) {
  if (!task.valid() || task.done()) return {};
  if (!owner || !owner->alive()) return {};
  if (!owner->object_->activeInHierarchy()) {
    LogWarning("Coroutine couldn't be started because the game object '" + owner->object_->name() +
               "' is inactive!");
    return {};
  }
  owner->hadTasks_ = true;
  auto root = std::make_unique<TaskRoot>();
  TaskRoot* r = root.get();
  r->id = ++nextTaskId_;
  r->owner = owner;
  r->ownerLife = owner->lifeToken();
  r->engine = this;
  r->leaf = task.h_;
  // Awaiters find the root through the promise, so this link has to exist before the first resume.
  task.h_.promise().root = r;
  r->task = std::move(task);
  tasks_.push_back(std::move(root));
  ResumeRoot(*r);
  return {r->id};
}

void Engine::ResumeRoot(TaskRoot& root) {
  root.wait = {};
  g_current = this;
  root.leaf.resume();
  if (root.task.done()) root.dead = true;
}

void Engine::ResumeTasks() {
  // The count is fixed up front: tasks started during this pass have already run their first part
  // and wait for the next frame. The roots are held by pointer, so `r` stays put when the vector
  // grows.
  size_t n = tasks_.size();
  for (size_t i = 0; i < n; ++i) {
    TaskRoot* r = tasks_[i].get();
    if (r->dead) continue;
    if (r->ownerLife.expired()) {
      r->dead = true;
      continue;
    }
    bool ready = false;
    switch (r->wait.kind) {
      case TaskWait::Kind::None: ready = true; break;
      // The small tolerance keeps rounding in the summed deltas from delaying a wait by a frame.
      case TaskWait::Kind::GameTime: ready = gameTime_ >= r->wait.until - 1e-9; break;
      case TaskWait::Kind::UnscaledTime: ready = unscaledTime_ >= r->wait.until - 1e-9; break;
      case TaskWait::Kind::Frame: ready = frame_ > r->wait.frame; break;
      case TaskWait::Kind::Predicate: ready = !r->wait.predicate || r->wait.predicate(); break;
    }
    if (ready) ResumeRoot(*r);
  }
  std::erase_if(tasks_, [](const std::unique_ptr<TaskRoot>& t) { return t->dead; });
}

size_t Engine::RunningTaskCount() const {
  size_t n = 0;
  for (auto& t : tasks_)
    if (!t->dead && !t->ownerLife.expired()) ++n;
  return n;
}

void Engine::RunStartsAndUpdates() {
  // Components added during the pass wait for the next frame. Start runs right before the first
  // Update, and activity is checked again between them because Start may disable or destroy its
  // own component.
  size_t n = components_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    if (!c->alive() || !c->awoken_ || c->pendingCreate_ || !c->enabled_) continue;
    if (!c->object_->activeInHierarchy()) continue;
    if (!c->started_) {
      c->started_ = true;
      c->Start();
      if (!c->alive() || !c->isActiveAndEnabled()) continue;
    }
    c->Update();
  }
}

// Runs due calls by due time, then by scheduling order, picking afresh after each one so that
// cancellations made by a callback count. Calls added meanwhile have a higher number than seqLimit
// and wait for the next frame.
void Engine::RunDelayedCalls() {
  uint64_t seqLimit = nextCallSeq_;
  std::vector<uint64_t> ranThisFrame;
  for (;;) {
    DelayedCall* next = nullptr;
    for (auto& call : calls_) {
      if (call.cancelled || call.seq > seqLimit || call.due > gameTime_ + 1e-9) continue;
      if (std::find(ranThisFrame.begin(), ranThisFrame.end(), call.seq) != ranThisFrame.end()) continue;
      if (!next || call.due < next->due || (call.due == next->due && call.seq < next->seq)) next = &call;
    }
    if (!next) break;
    // Holds a repeating call to one run per frame. With due 1.0, repeat 0.5 and game time 3.0 it
    // runs once, moves to 1.5 and catches up over the following frames.
    ranThisFrame.push_back(next->seq);
    if (next->ownerLife.expired()) {
      next->cancelled = true;
      continue;
    }
    // Copied because the callback may grow the vector that holds the original while it is still
    // running.
    auto fn = next->fn;
    if (next->repeat < 0)
      next->cancelled = true;
    else
      next->due += std::max(next->repeat, 1e-6);
    fn();  // may add calls (and so move the vector): nothing below uses `next`
  }
  std::erase_if(calls_, [](const DelayedCall& c) { return c.cancelled || c.ownerLife.expired(); });
}

void Engine::ProcessDestroys() {
  if (!destroysPending_) return;
  // Cleared before the work, so that a Destroy made from an OnDestroy sets it again and is seen
  // next frame at the latest.
  destroysPending_ = false;
  for (size_t i = 0; i < objects_.size(); ++i) {
    GameObject* o = objects_[i].get();
    if (o->alive() && o->pendingDestroy_) DestroyNow(o);
  }
  std::erase_if(tasks_, [](const std::unique_ptr<TaskRoot>& t) { return t->dead || t->ownerLife.expired(); });
  // One sweep for every component that died, before the memory goes: clearing each one's slot as
  // it died would make tearing down a scene quadratic.
  std::erase_if(components_, [](const Component* c) { return !c->alive(); });
  std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return !o->alive(); });
  for (auto& o : objects_)
    std::erase_if(o->components_, [](const std::unique_ptr<Component>& c) { return !c->alive(); });
}

void Engine::RegisterScene(std::string name, SceneBuilder builder) {
  scenes_.push_back({std::move(name), std::move(builder)});
}

int Engine::BuildIndexOf(std::string_view name) const {
  for (size_t i = 0; i < scenes_.size(); ++i)
    if (scenes_[i].name == name) return static_cast<int>(i);
  return -1;
}

std::string Engine::SceneNameAt(int buildIndex) const {
  if (buildIndex < 0 || buildIndex >= SceneCount()) return {};
  return scenes_[buildIndex].name;
}

// The latest request replaces one still pending. An asynchronous load asked for during frame 7 is
// applied at the end of frame 8 at the earliest, a plain one at the end of frame 7.
void Engine::QueueLoad(int index, std::shared_ptr<AsyncSceneLoad> async) {
  // A request between frames belongs to the coming frame.
  pendingLoad_ = PendingLoad{index, std::move(async), inFrame_ ? frame_ : frame_ + 1};
}

void Engine::LoadScene(std::string_view name) {
  int index = BuildIndexOf(name);
  if (index < 0) {
    LogError("Scene '" + std::string(name) + "' couldn't be loaded because it has not been added to the build settings");
    return;
  }
  QueueLoad(index, nullptr);
}

void Engine::LoadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= SceneCount()) {
    LogError("Scene with build index " + std::to_string(buildIndex) + " couldn't be loaded: no such scene");
    return;
  }
  QueueLoad(buildIndex, nullptr);
}

std::shared_ptr<AsyncSceneLoad> Engine::LoadSceneAsync(std::string_view name) {
  int index = BuildIndexOf(name);
  if (index < 0) {
    LogError("Scene '" + std::string(name) + "' couldn't be loaded because it has not been added to the build settings");
    return nullptr;
  }
  return LoadSceneAsync(index);
}

std::shared_ptr<AsyncSceneLoad> Engine::LoadSceneAsync(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= SceneCount()) {
    LogError("Scene with build index " + std::to_string(buildIndex) + " couldn't be loaded: no such scene");
    return nullptr;
  }
  auto op = std::make_shared<AsyncSceneLoad>();
  QueueLoad(buildIndex, op);
  return op;
}

void Engine::FlushSceneLoad() {
  if (pendingLoad_) {
    if (pendingLoad_->async) pendingLoad_->async->allowSceneActivation = true;
    // Together with raising frame_ to at least 1, this passes the frame test in ApplySceneLoad
    // even before the first Tick.
    pendingLoad_->requestedFrame = 0;
    uint64_t saved = frame_;
    frame_ = std::max<uint64_t>(frame_, 1);
    ApplySceneLoad();
    frame_ = saved;
  }
}

void Engine::ApplySceneLoad() {
  if (!pendingLoad_) return;
  if (auto& async = pendingLoad_->async) {
    // A background load takes one frame to load and waits at 0.9 until activation is allowed.
    if (frame_ <= pendingLoad_->requestedFrame || !async->allowSceneActivation) {
      async->progress = 0.9f;
      return;
    }
  }
  // Taken out before any callback runs, so a load requested by an OnDestroy or Awake below is kept
  // for later instead of being wiped.
  PendingLoad load = std::move(*pendingLoad_);
  pendingLoad_.reset();

  auto objects = Roots();
  for (GameObject* root : objects)
    if (root->sceneIndex_ != -1) DestroyNow(root);
  // DestroyNow doesn't set this flag, and without it ProcessDestroys would return early and keep
  // the old scene's memory while the new one is built.
  destroysPending_ = true;
  ProcessDestroys();

  // Set before building, since CreateObject stamps new objects with this index.
  activeSceneIndex_ = load.index;
  activeSceneName_ = scenes_[load.index].name;
  orientation_ = defaultOrientation;
  auto& builder = scenes_[load.index].builder;
  Build([&] {
    if (builder) builder(*this);
  });
  if (load.async) {
    load.async->progress = 1;
    load.async->isDone = true;
  }
  sceneLoaded_.Invoke(activeSceneName_, activeSceneIndex_);
}

// Sees only active objects and returns the earliest created match, whereas FindRoot also finds
// hidden ones.
GameObject* Engine::FindWithTag(std::string_view tag) const {
  for (auto& o : objects_)
    if (o->alive() && o->tag == tag && o->activeInHierarchy()) return o.get();
  return nullptr;
}

std::vector<GameObject*> Engine::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (auto& o : objects_)
    if (o->alive() && o->tag == tag && o->activeInHierarchy()) out.push_back(o.get());
  return out;
}

GameObject* Engine::FindRoot(std::string_view name) const {
  for (auto& o : objects_)
    if (o->alive() && !o->parent_ && o->name_ == name) return o.get();
  return nullptr;
}

std::vector<GameObject*> Engine::Roots() const {
  std::vector<GameObject*> out;
  for (auto& o : objects_)
    if (o->alive() && !o->parent_) out.push_back(o.get());
  return out;
}

}  // namespace kestrova
