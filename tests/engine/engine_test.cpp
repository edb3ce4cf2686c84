/*
 * Drives the engine through a virtual clock and checks component life cycles, coroutines, timed
 * calls, scene changes, lookups and input widgets. Time passes when a test calls Step, which moves
 * the clock and then runs one tick, so results do not depend on the speed of the machine.
 * Life-cycle calls are appended to one shared list, which is cleared before each test and compared
 * in order. Coroutines report their progress through a counter on the component that owns them.
 */
#include "platform/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace kestrova {
namespace {

std::vector<std::string> g_events;

// Writes its life-cycle calls to g_events under its id. The id has to be set before Awake runs,
// which is why the tests that check Awake assign it inside Build.
class Recorder : public Component {
 public:
  std::string id;
  void Awake() override { g_events.push_back(id + ".Awake"); }
  void OnEnable() override { g_events.push_back(id + ".OnEnable"); }
  void Start() override { g_events.push_back(id + ".Start"); }
  void Update() override { g_events.push_back(id + ".Update"); }
  void OnDisable() override { g_events.push_back(id + ".OnDisable"); }
  void OnDestroy() override { g_events.push_back(id + ".OnDestroy"); }
};

// The size of each increment tells which coroutine has run: 1 for a stage of WaitTwice, 10 for
// Child and 100 for Parent.
class Worker : public Component {
 public:
  int steps = 0;
  Task WaitTwice() {
    ++steps;
    co_await WaitForSeconds{1};
    ++steps;
    co_await WaitForSeconds{1};
    ++steps;
  }
  Task Child() {
    co_await NextFrame{};
    steps += 10;
  }
  Task Parent() {
    co_await Child();
    steps += 100;
  }
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { g_events.clear(); }
  // The clock moves first, so the tick already sees the new time.
  void Step(double dt = 1.0 / 60) {
    clock.Advance(dt);
    engine.Tick();
  }
  // Must stay above the engine, which is constructed from it: members are built in the order of
  // declaration and destroyed in reverse.
  VirtualClock clock;
  Engine engine{clock};
};

TEST_F(EngineTest, BuilderWiresBeforeAwakeAndStartPrecedesFirstUpdate) {
  Recorder* seen = nullptr;
  // Build holds back Awake until the builder has returned, so fields set after AddComponent are in
  // place when it runs.
  engine.Build([&] {
    auto* go = engine.CreateObject("a");
    seen = go->AddComponent<Recorder>();
    EXPECT_TRUE(g_events.empty());
    seen->id = "a";  // wired by the builder before Awake
  });
  EXPECT_EQ(g_events, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
  Step();
  Step();
  EXPECT_EQ(g_events, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.Update"}));
}

TEST_F(EngineTest, HiddenObjectStartsWhenFirstShown) {
  GameObject* panel = nullptr;
  engine.Build([&] {
    panel = engine.CreateObject("panel");
    // Hidden before the component is added, so not even Awake runs until the object is first
    // shown.
    panel->SetActive(false);
    panel->AddComponent<Recorder>()->id = "p";
  });
  Step();
  EXPECT_TRUE(g_events.empty());
  panel->SetActive(true);
  Step();
  EXPECT_EQ(g_events, (std::vector<std::string>{"p.Awake", "p.OnEnable", "p.Start", "p.Update"}));
  g_events.clear();
  // OnDisable comes from the call itself, without a tick.
  panel->SetActive(false);
  EXPECT_EQ(g_events, (std::vector<std::string>{"p.OnDisable"}));
}

TEST_F(EngineTest, TaskFirstStepRunsInStartCallAndWaitsOnGameClock) {
  auto* w = engine.CreateObject("w")->AddComponent<Worker>();
  w->StartCoroutine(w->WaitTwice());
  EXPECT_EQ(w->steps, 1);
  // Half a second leaves the first wait unfinished; the second half completes it. While the time
  // scale is zero, the five seconds count for nothing, and the second wait still needs its full
  // second afterwards.
  Step(0.5);
  EXPECT_EQ(w->steps, 1);
  Step(0.5);
  EXPECT_EQ(w->steps, 2);
  engine.set_timeScale(0);
  Step(5);
  EXPECT_EQ(w->steps, 2);  // a frozen game clock freezes waits
  engine.set_timeScale(1);
  Step(1);
  EXPECT_EQ(w->steps, 3);
  EXPECT_EQ(engine.RunningTaskCount(), 0u);
}

TEST_F(EngineTest, ChildTaskResumesParent) {
  auto* w = engine.CreateObject("w")->AddComponent<Worker>();
  w->StartCoroutine(w->Parent());
  // Parent has started Child, which is suspended before it adds anything. A single tick then
  // finishes Child and resumes Parent within the same frame, giving 10 + 100.
  EXPECT_EQ(w->steps, 0);
  Step();
  EXPECT_EQ(w->steps, 110);
}

TEST_F(EngineTest, TasksDieWithTheirOwner) {
  auto* go = engine.CreateObject("w");
  auto* w = go->AddComponent<Worker>();
  Ref<Worker> ref(w);
  w->StartCoroutine(w->WaitTwice());
  engine.Destroy(go);
  EXPECT_TRUE(ref);  // goes at the end of the frame
  Step(2);
  EXPECT_FALSE(ref);
  EXPECT_EQ(engine.RunningTaskCount(), 0u);
}

TEST_F(EngineTest, ADestroyedComponentStopsAtOnceWhileItsObjectLivesOn) {
  GameObject* go = nullptr;
  Recorder* gone = nullptr;
  Worker* kept = nullptr;
  engine.Build([&] {
    go = engine.CreateObject("go");
    // Other recorders surround the one to be destroyed, to show that its removal disturbs none of
    // their updates.
    for (int i = 0; i < 3; ++i) engine.CreateObject("other")->AddComponent<Recorder>()->id = "other";
    gone = go->AddComponent<Recorder>();
    gone->id = "gone";
    kept = go->AddComponent<Worker>();
  });
  kept->StartCoroutine(kept->WaitTwice());
  Step();
  g_events.clear();
  Ref<Recorder> ref(gone);
  // A component goes at once, whereas a destroyed object stays until the end of the frame.
  engine.Destroy(gone);
  EXPECT_FALSE(ref);
  EXPECT_EQ(g_events, (std::vector<std::string>{"gone.OnDisable", "gone.OnDestroy"}));
  Step(1);
  Step(1);
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "gone.Update"), 0);
  // Three recorders over two ticks.
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "other.Update"), 6);
  EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
  EXPECT_EQ(engine.FindObjectsOfType<Recorder>().size(), 3u);
  EXPECT_EQ(engine.FindObjectOfType<Worker>(), kept);
  // One step at the start and one after each wait: the destruction of its neighbour did not stop
  // the coroutine.
  EXPECT_EQ(kept->steps, 3);
}

TEST_F(EngineTest, DelayedAndRepeatingCalls) {
  auto* w = engine.CreateObject("w")->AddComponent<Worker>();
  int once = 0, repeat = 0;
  w->Invoke("Once", 3, [&] { ++once; });
  w->InvokeRepeating("Tick", 1, 1, [&] { ++repeat; });
  EXPECT_TRUE(w->IsInvoking("Once"));
  // The repeating call was due at 1 and at 2 seconds but ran once, because a tick makes at most
  // one call. The next tick, at 3 seconds, brings the second, and cancelling it keeps the count at
  // 2.
  Step(2.9);
  EXPECT_EQ(once, 0);
  EXPECT_EQ(repeat, 1);
  Step(0.1);
  EXPECT_EQ(once, 1);
  EXPECT_FALSE(w->IsInvoking("Once"));
  w->CancelInvoke("Tick");
  Step(5);
  EXPECT_EQ(repeat, 2);
}

TEST_F(EngineTest, SceneLoadReplacesObjectsButKeepsPersistentOnes) {
  int builtB = 0;
  engine.RegisterScene("A", [&](Engine& e) { e.CreateObject("inA")->AddComponent<Recorder>()->id = "inA"; });
  // Registered second, so this scene has index 1.
  engine.RegisterScene("B", [&](Engine& e) {
    ++builtB;
    e.CreateObject("inB");
  });
  std::vector<std::string> loaded;
  engine.sceneLoaded().AddListener([&](const std::string& name, int) { loaded.push_back(name); });
  engine.LoadScene("A");
  // Carries out the requested load without a tick, so the next object is created while A is
  // active.
  engine.FlushSceneLoad();
  auto* keep = engine.CreateObject("keep");
  engine.DontDestroyOnLoad(keep);
  auto op = engine.LoadSceneAsync("B");
  // The first tick leaves the old scene active with progress held at 0.9; the second one swaps the
  // scenes.
  Step();
  EXPECT_EQ(engine.activeSceneName(), "A");
  EXPECT_FLOAT_EQ(op->progress, 0.9f);
  Step();
  EXPECT_TRUE(op->isDone);
  EXPECT_EQ(engine.activeSceneName(), "B");
  EXPECT_EQ(engine.activeSceneIndex(), 1);
  EXPECT_EQ(builtB, 1);
  EXPECT_EQ(engine.FindRoot("inA"), nullptr);
  EXPECT_NE(engine.FindRoot("keep"), nullptr);
  EXPECT_NE(engine.FindRoot("inB"), nullptr);
  EXPECT_EQ(loaded, (std::vector<std::string>{"A", "B"}));
  EXPECT_NE(std::find(g_events.begin(), g_events.end(), "inA.OnDestroy"), g_events.end());
}

TEST_F(EngineTest, LookupsByTypeTagAndChildName) {
  auto* root = engine.CreateObject("root");
  auto* mid = engine.CreateObject("mid", root);
  auto* leaf = engine.CreateObject("leaf", mid);
  leaf->tag = "Player";
  auto* w = leaf->AddComponent<Worker>();
  // A plain name is found at any depth, while a name with slashes is followed as a path from the
  // object.
  EXPECT_EQ(root->FindChild("leaf"), leaf);
  EXPECT_EQ(root->FindChild("mid/leaf"), leaf);
  EXPECT_EQ(root->FindChild("nope"), nullptr);
  EXPECT_EQ(engine.FindWithTag("Player"), leaf);
  EXPECT_EQ(engine.FindObjectOfType<Worker>(), w);
  // Hiding the middle object hides the leaf too, so the global search passes over it. The search
  // among children still finds it, since true includes hidden objects.
  mid->SetActive(false);
  EXPECT_EQ(engine.FindObjectOfType<Worker>(), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<Worker>(true), w);
}

TEST_F(EngineTest, WidgetsRefuseInputWhenHiddenOrBlocked) {
  auto* panel = engine.CreateObject("panel");
  auto* button = engine.CreateObject("b", panel)->AddComponent<Button>();
  int clicks = 0;
  button->onClick.Bind([&] { ++clicks; });
  button->onClick.AddListener([&] { ++clicks; });
  EXPECT_TRUE(button->Press());
  EXPECT_EQ(clicks, 2);
  button->onClick.RemoveAllListeners();  // keeps the listener bound in the scene
  button->Press();
  EXPECT_EQ(clicks, 3);
  // The group sits on the parent and blocks the button below it. It is released again before the
  // panel is hidden, so the last refusal is due to the hiding alone.
  panel->AddComponent<CanvasGroup>()->interactable = false;
  EXPECT_FALSE(button->Press());
  panel->GetComponent<CanvasGroup>()->interactable = true;
  panel->SetActive(false);
  EXPECT_FALSE(button->Press());
  EXPECT_EQ(clicks, 3);
}

TEST_F(EngineTest, InputFieldEventsAndMasking) {
  auto* field = engine.CreateObject("f")->AddComponent<InputField>();
  std::vector<std::string> changes;
  field->onValueChanged.AddListener([&](const std::string& t) { changes.push_back(t); });
  field->SetText("ab");
  field->SetText("ab");  // unchanged: no event
  field->contentType = InputField::ContentType::Password;
  field->Type("çş");
  EXPECT_EQ(field->text(), "abçş");
  // One star for each character, not for each byte: the four characters take six bytes.
  EXPECT_EQ(field->displayText(), "****");
  field->Backspace();
  EXPECT_EQ(field->text(), "abç");
  // Listeners get the real text, not the stars, and typing two letters in one call raises one
  // event.
  EXPECT_EQ(changes, (std::vector<std::string>{"ab", "abçş", "abç"}));
}

TEST_F(EngineTest, CharacterLimitCountsCharactersWhetherSetOrTyped) {
  // An empty set or typed means that the call is skipped. The start text goes in before the limit
  // exists, so in the last case ab leaves room for one of the two typed letters.
  struct Case {
    std::string start, set, typed, expected;
  };
  const Case cases[] = {
      {"", "abcd", "", "abc"},
      {"", "çşğü", "", "çşğ"},   // two bytes a letter: never cut inside one
      {"", "a😀b😀", "", "a😀b"},  // four bytes
      {"", "", "çşğü", "çşğ"},
      {"ab", "", "çş", "abç"},
  };
  for (const Case& c : cases) {
    auto* field = engine.CreateObject("f")->AddComponent<InputField>();
    field->SetTextWithoutNotify(c.start);
    field->characterLimit = 3;
    if (!c.set.empty()) field->SetText(c.set);
    if (!c.typed.empty()) field->Type(c.typed);
    EXPECT_EQ(field->text(), c.expected) << c.set << c.typed;
  }
}

TEST_F(EngineTest, IntegerFieldTakesDigitsAndOneLeadingMinus) {
  auto* field = engine.CreateObject("f")->AddComponent<InputField>();
  field->contentType = InputField::ContentType::IntegerNumber;
  // The second minus is dropped because it does not lead the text, so the digits 1, 2 and 3 remain
  // behind the first.
  field->Type("-1a2\xB5-3\xC3\xA7");  // a stray byte and a letter outside ASCII are dropped too
  EXPECT_EQ(field->text(), "-123");
}

}  // namespace
}  // namespace kestrova
