// The engine: objects in a tree, components with lifecycle hooks, scenes in a build list,
// stepwise tasks (C++20 coroutines) owned by components, delayed calls, and the clocks.
//
// Frame order (Engine::Tick), kept stable because components rely on it:
//   1. clocks advance: unscaled time from the clock source, game time by the time scale;
//   2. fixed physics steps with their contact callbacks (when a physics world is attached);
//   3. input: the shell's input is latched, then the HTTP client delivers finished requests;
//   4. each live component's Start (first frame only) and then its Update, in creation order;
//   5. tasks whose wait is over resume (in the order they were started);
//   6. delayed and repeating calls that are due run (in the order they fall due);
//   7. objects destroyed during the frame go away (OnDisable, OnDestroy, their tasks and calls);
//   8. a requested scene load is applied: the old scene's objects go, the orientation returns to
//      defaultOrientation, the new scene is built, its components are created and enabled, and
//      the scene-loaded listeners run.
//
// Lifecycle of a component: Awake ("when created") once, when its object is first active;
// OnEnable each time it becomes active and enabled; Start once, before its first Update (for a
// component on a hidden object: when the object is first shown); Update each frame while active
// and enabled; OnDisable; OnDestroy. Components added while a scene or template is being built
// get Awake/OnEnable only when the builder has returned, so that the builder can wire
// references first.
//
// Tasks: Component::StartCoroutine runs the task's first step inside the call. A task waits with
// co_await on WaitForSeconds (game clock), WaitForSecondsRealtime (unscaled), NextFrame, WaitUntil,
// another Task (runs as a child and resumes the parent when it ends) or an HTTP request
// (SendRequest). Tasks belong to their component: they stop when its object is deactivated or it
// is destroyed, and a result that arrives afterwards is dropped. A request already sent is not
// cancelled.
//
// References: Ref<T> reads as absent once the object or component is destroyed.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/http.h"
#include "platform/input.h"

namespace kestrova {

class Engine;
class GameObject;
class Component;

// ---------------------------------------------------------------------------------------------
// Liveness and references

class EngineObject {
 public:
  EngineObject() : life_(std::make_shared<char>(0)) {}
  virtual ~EngineObject() = default;
  EngineObject(const EngineObject&) = delete;
  EngineObject& operator=(const EngineObject&) = delete;
  std::weak_ptr<char> lifeToken() const { return life_; }
  bool alive() const { return life_ != nullptr; }

 private:
  friend class Engine;
  void Kill() { life_.reset(); }
  std::shared_ptr<char> life_;
};

// A reference that reads as absent once its target is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : ptr_(p) {
    if (p) life_ = p->lifeToken();
  }
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

  T* get() const { return life_.expired() ? nullptr : ptr_; }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<char> life_;
};

// ---------------------------------------------------------------------------------------------
// Events with listeners bound in a scene builder (persistent) and listeners added in code.

template <class... Args>
class Event {
 public:
  using Fn = std::function<void(Args...)>;
  // A listener bound in the scene; RemoveAllListeners does not remove it.
  void Bind(Fn fn) { persistent_.push_back(std::move(fn)); }
  int AddListener(Fn fn) {
    runtime_.push_back({++nextId_, std::move(fn)});
    return nextId_;
  }
  void RemoveListener(int id) { std::erase_if(runtime_, [&](auto& e) { return e.first == id; }); }
  void RemoveAllListeners() { runtime_.clear(); }
  size_t ListenerCount() const { return persistent_.size() + runtime_.size(); }
  void Invoke(Args... args) {
    // Copies, so a listener may add or remove listeners while the event runs.
    auto persistent = persistent_;
    auto runtime = runtime_;
    for (auto& fn : persistent) fn(args...);
    for (auto& [id, fn] : runtime) fn(args...);
  }

 private:
  std::vector<Fn> persistent_;
  std::vector<std::pair<int, Fn>> runtime_;
  int nextId_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Stepwise tasks

struct TaskRoot;

class [[nodiscard]] Task {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() noexcept {}
  };

  struct promise_type {
    TaskRoot* root = nullptr;
    std::coroutine_handle<> continuation;
    bool finished = false;
    Task get_return_object() { return Task(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;
  };

  Task() = default;
  explicit Task(Handle h) : h_(h) {}
  Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      Reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Task() { Reset(); }
  bool valid() const { return static_cast<bool>(h_); }
  bool done() const { return !h_ || h_.promise().finished; }

  // Awaiting a task runs it as a child of the awaiting task: its first step runs at once and the
  // parent resumes when it ends.
  bool await_ready() const noexcept { return !h_ || h_.promise().finished; }
  template <class P>
  std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept;
  void await_resume() const noexcept {}

 private:
  friend class Engine;
  void Reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

// What a suspended task waits for. Only the innermost running child of a task waits at a time,
// so one wait per root task is enough.
struct TaskWait {
  enum class Kind { None, GameTime, UnscaledTime, Frame, Predicate };
  Kind kind = Kind::None;
  double until = 0;
  uint64_t frame = 0;
  std::function<bool()> predicate;
};

struct TaskRoot {
  uint64_t id = 0;
  Component* owner = nullptr;
  std::weak_ptr<char> ownerLife;
  Task task;
  std::coroutine_handle<> leaf;
  TaskWait wait;
  bool dead = false;
  Engine* engine = nullptr;
};

// A handle to a started task, for StopCoroutine.
struct TaskHandle {
  uint64_t id = 0;
};

template <class P>
std::coroutine_handle<> Task::await_suspend(std::coroutine_handle<P> parent) noexcept {
  auto& child = h_.promise();
  child.root = parent.promise().root;
  child.continuation = parent;
  if (child.root) child.root->leaf = h_;
  return h_;
}

struct WaitForSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) noexcept;
  void await_resume() const noexcept {}
};
struct WaitForSecondsRealtime {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) noexcept;
  void await_resume() const noexcept {}
};
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) noexcept;
  void await_resume() const noexcept {}
};
struct WaitUntil {
  std::function<bool()> predicate;
  bool await_ready() const { return predicate(); }
  void await_suspend(Task::Handle h) noexcept;
  void await_resume() const noexcept {}
};

// co_await SendRequest(request) sends the request through the platform's HTTP client while the
// task's current step is still running, and resumes the task with the response.
class SendRequest {
 public:
  explicit SendRequest(HttpRequest request) : request_(std::move(request)) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h);
  HttpResponse await_resume();

 private:
  HttpRequest request_;
  std::shared_ptr<std::optional<HttpResponse>> slot_;
};

// ---------------------------------------------------------------------------------------------
// Objects and components

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
  static Color White() { return {1, 1, 1, 1}; }
  static Color Black() { return {0, 0, 0, 1}; }
  static Color Rgb(int r, int g, int b, int a = 255) { return {r / 255.f, g / 255.f, b / 255.f, a / 255.f}; }
};

// A point in the 2D game world's units (x right, y up; z only orders nothing and is kept).
struct Vec3 {
  float x = 0, y = 0, z = 0;
  bool operator==(const Vec3&) const = default;
  Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec3& operator+=(const Vec3& o) { return *this = *this + o; }
};

// Placement of an object relative to its parent, in reference-resolution units, for the shell.
struct UiRect {
  float x = 0, y = 0, w = 0, h = 0;
};

class Component : public EngineObject {
 public:
  ~Component() override = default;

  GameObject& gameObject() const { return *object_; }
  Engine& engine() const;
  bool enabled() const { return enabled_; }
  void set_enabled(bool value);
  bool isActiveAndEnabled() const;

  // Lifecycle hooks.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // Runs the task's first step now; the rest runs on later frames while this component lives.
  TaskHandle StartCoroutine(Task task);
  void StopCoroutine(TaskHandle handle);
  void StopAllCoroutines();

  // Delayed and repeating calls by name, on the game clock.
  void Invoke(const std::string& name, double delaySeconds, std::function<void()> fn);
  void InvokeRepeating(const std::string& name, double delaySeconds, double repeatSeconds, std::function<void()> fn);
  void CancelInvoke();
  void CancelInvoke(const std::string& name);
  bool IsInvoking(const std::string& name) const;

 private:
  friend class Engine;
  friend class GameObject;
  GameObject* object_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not
  bool started_ = false;
  bool pendingCreate_ = false;  // created inside a build; Awake waits for the builder
  // Whether this component ever started a task or a delayed call: stopping those of one that
  // never did is then free, which keeps tearing down large scenes linear.
  bool hadTasks_ = false;
  bool hadCalls_ = false;
};

class GameObject : public EngineObject {
 public:
  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  std::string tag = "Untagged";
  UiRect rect;
  // Game-world transform: the position relative to the parent (the world for a root object).
  // Objects of the 2D game are never rotated or scaled.
  Vec3 localPosition;
  Vec3 position() const;          // in the world
  void set_position(Vec3 world);  // keeps the parent, sets localPosition to match
  void Translate(Vec3 d) { localPosition += d; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void SetActive(bool value);

  GameObject* parent() const { return parent_; }
  const std::vector<GameObject*>& children() const { return children_; }
  // Depth-first search of the descendants by name; "a/b" walks a path of names.
  GameObject* FindChild(std::string_view nameOrPath) const;

  Engine& engine() const { return *engine_; }
  int sceneIndex() const { return sceneIndex_; }  // -1 when kept across scene changes

  template <class T, class... A>
  T* AddComponent(A&&... args);
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && c->alive()) return t;
    return nullptr;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Engine;
  Component* AttachComponent(std::unique_ptr<Component> c);
  std::string name_;
  bool activeSelf_ = true;
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Engine* engine_ = nullptr;
  int sceneIndex_ = 0;
  bool pendingDestroy_ = false;
};

template <class T, class... A>
T* GameObject::AddComponent(A&&... args) {
  static_assert(std::is_base_of_v<Component, T>);
  auto c = std::make_unique<T>(std::forward<A>(args)...);
  return static_cast<T*>(AttachComponent(std::move(c)));
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return nullptr;
  if (auto* t = GetComponent<T>()) return t;
  for (auto* child : children_)
    if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return;
  for (auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get()); t && c->alive()) out.push_back(t);
  for (auto* child : children_) child->GetComponentsInChildren(out, includeInactive);
}

// ---------------------------------------------------------------------------------------------
// Scenes

// Builds a scene's objects. Runs inside a build bracket: Awake/OnEnable wait until it returns.
using SceneBuilder = std::function<void(Engine&)>;
// Builds one object tree from a template under `parent` (or at the root) and returns its root.
using Template = std::function<GameObject*(Engine&, GameObject* parent)>;

struct AsyncSceneLoad {
  float progress = 0;  // 0 until loaded, 0.9 while waiting for activation, 1 when done
  bool isDone = false;
  bool allowSceneActivation = true;
};

// ---------------------------------------------------------------------------------------------
// The engine

class Engine {
 public:
  explicit Engine(ClockSource& clock, HttpClient* http = nullptr);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine that components of this thread reach; the last constructed one.
  static Engine& Current();

  // --- main loop
  void Tick();
  uint64_t frameCount() const { return frame_; }

  // --- clocks
  double time() const { return gameTime_; }
  double unscaledTime() const { return unscaledTime_; }
  double deltaTime() const { return deltaTime_; }
  double unscaledDeltaTime() const { return unscaledDelta_; }
  double timeScale() const { return timeScale_; }
  void set_timeScale(double s) { timeScale_ = s < 0 ? 0 : s; }
  int targetFrameRate() const { return targetFrameRate_; }
  void set_targetFrameRate(int fps) { targetFrameRate_ = fps; }
  ClockSource& clock() const { return clock_; }
  HttpClient* http() const { return http_; }

  // --- input and screen
  InputState& input() { return input_; }
  ScreenOrientation orientation() const { return orientation_; }
  void set_orientation(ScreenOrientation o) { orientation_ = o; }
  // The platform's orientation of a scene that sets none: each scene load starts from it (before
  // the new scene is built), so a scene that turns the screen does so for itself alone.
  ScreenOrientation defaultOrientation = ScreenOrientation::Portrait;
  // Fixed physics steps run here, before input, when a physics world attaches itself.
  std::function<void(double dt)> physicsStep;

  // --- objects
  GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
  GameObject* Instantiate(const Template& tmpl, GameObject* parent = nullptr);
  // Runs `fn` as a build: components created inside get Awake/OnEnable after it returns.
  void Build(const std::function<void()>& fn);
  void SetParent(GameObject* child, GameObject* parent);
  // Marks the object and its descendants; they go away at the end of the frame.
  void Destroy(GameObject* obj);
  void Destroy(Component* c);
  void DontDestroyOnLoad(GameObject* obj);

  // --- lookups (live, active objects in creation order)
  template <class T>
  T* FindObjectOfType() const {
    for (Component* c : components_)
      if (c->alive())
        if (auto* t = dynamic_cast<T*>(c); t && c->object_->activeInHierarchy()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType() const {
    std::vector<T*> out;
    for (Component* c : components_)
      if (c->alive())
        if (auto* t = dynamic_cast<T*>(c); t && c->object_->activeInHierarchy()) out.push_back(t);
    return out;
  }
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  // A root object of any loaded scene by name (active or not).
  GameObject* FindRoot(std::string_view name) const;
  std::vector<GameObject*> Roots() const;

  // --- scenes
  // Adds a scene at the end of the build list; its build index is its position.
  void RegisterScene(std::string name, SceneBuilder builder);
  int SceneCount() const { return static_cast<int>(scenes_.size()); }
  int BuildIndexOf(std::string_view name) const;  // -1 when unknown
  std::string SceneNameAt(int buildIndex) const;
  // Loads at the end of the current frame (or at the next Tick when called between frames).
  // Unknown names or indices are logged as errors and change nothing.
  void LoadScene(std::string_view name);
  void LoadScene(int buildIndex);
  std::shared_ptr<AsyncSceneLoad> LoadSceneAsync(std::string_view name);
  std::shared_ptr<AsyncSceneLoad> LoadSceneAsync(int buildIndex);
  const std::string& activeSceneName() const { return activeSceneName_; }
  int activeSceneIndex() const { return activeSceneIndex_; }
  // Listeners run after a scene was built and its components created.
  Event<const std::string&, int>& sceneLoaded() { return sceneLoaded_; }
  // Applies a pending scene load now (used at start-up, before the first frame).
  void FlushSceneLoad();

  // --- tasks
  size_t RunningTaskCount() const;

 private:
  friend class Component;
  friend class GameObject;
  friend struct WaitForSeconds;
  friend struct WaitForSecondsRealtime;
  friend struct NextFrame;
  friend struct WaitUntil;
  friend class SendRequest;

  struct DelayedCall {
    Component* owner;
    std::weak_ptr<char> ownerLife;
    std::string name;
    double due;
    double repeat;  // < 0: once
    std::function<void()> fn;
    uint64_t seq;
    bool cancelled = false;
  };
  struct PendingLoad {
    int index;
    std::shared_ptr<AsyncSceneLoad> async;
    uint64_t requestedFrame;
  };

  void RegisterComponent(Component* c);
  void CreateComponent(Component* c);  // Awake + OnEnable when the object is active
  void ActivateTree(GameObject* obj);
  void DeactivateTree(GameObject* obj);
  void EnableComponent(Component* c);
  void DisableComponent(Component* c);
  void DestroyNow(GameObject* obj);
  void DestroyComponentNow(Component* c);
  void StopTasksOf(Component* c);
  void CancelInvokesOf(Component* c, const std::string* name);
  void RunStartsAndUpdates();
  void ResumeTasks();
  void RunDelayedCalls();
  void ProcessDestroys();
  void ApplySceneLoad();
  void QueueLoad(int index, std::shared_ptr<AsyncSceneLoad> async);
  void ResumeRoot(TaskRoot& root);
  TaskHandle StartTask(Component* owner, Task task);

  ClockSource& clock_;
  HttpClient* http_;
  double lastNow_ = 0;
  double startNow_ = 0;
  double gameTime_ = 0, unscaledTime_ = 0, deltaTime_ = 0, unscaledDelta_ = 0;
  double timeScale_ = 1;
  int targetFrameRate_ = -1;
  InputState input_;
  ScreenOrientation orientation_ = ScreenOrientation::Portrait;
  uint64_t frame_ = 0;
  bool inFrame_ = false;

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Component*> components_;  // creation order; dead ones stay until ProcessDestroys
  std::vector<Component*> pendingCreate_;
  int buildDepth_ = 0;
  bool destroysPending_ = false;

  std::vector<std::unique_ptr<TaskRoot>> tasks_;
  uint64_t nextTaskId_ = 0;
  std::vector<DelayedCall> calls_;
  uint64_t nextCallSeq_ = 0;

  struct SceneEntry {
    std::string name;
    SceneBuilder builder;
  };
  std::vector<SceneEntry> scenes_;
  std::string activeSceneName_;
  int activeSceneIndex_ = -1;
  std::optional<PendingLoad> pendingLoad_;
  Event<const std::string&, int> sceneLoaded_;
};

// The running engine, for components (Engine::Current()).
inline Engine& engine() { return Engine::Current(); }

}  // namespace kestrova
