// A small play field for the mini-game's components: a physics world, a player and the
// scorekeeper and game-over panel it needs, built in code with the scene's own art and sounds,
// against a scripted backend.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Scripts/miniGame1/CoinTrigger.h"
#include "Scripts/miniGame1/DiamondTrigger.h"
#include "Scripts/miniGame1/GameOverScript.h"
#include "Scripts/miniGame1/PipeTrigger.h"
#include "Scripts/miniGame1/ScoreManager.h"
#include "Scripts/miniGame1/flappyMovement.h"
#include "Scripts/session/MissionReporter.h"
#include "platform/audio.h"
#include "platform/physics2d.h"
#include "platform/render2d.h"
#include "platform/standins/ads_sdk.h"
#include "scenes/FlappyArt.h"
#include "tests/support/app_fixture.h"
#include "tests/support/script_server.h"

namespace kestrova::testing {

inline constexpr const char* kProgress = "/kestrova/update_progress.php";
inline constexpr const char* kScoreSubmit = "/kestrova/minigame_score_submit.php";
inline constexpr const char* kAdReward = "/kestrova/minigame_ad_reward.php";

inline StandinAdsSettings QuickAds() {
  StandinAdsSettings s;
  s.initLatency = 0;
  s.loadLatency = 0.5;
  s.showSeconds = 1;
  s.seed = 3;
  return s;
}

class MiniGameTest : public AppFixture {
 protected:
  // AppFixture is constructed first and the members before this body, so the engine exists and the
  // addresses of `audio` and `ads` can be handed out here.
  MiniGameTest() : ads(QuickAds()) {
    UseBackend(server.base());
    SetAudioOutput(&audio);
    SetAdsSdk(&ads);
    // The end of a run sends mission reports, so they get an answer by default; a test adds only
    // the routes it cares about.
    server.On("POST", kProgress, Reply::Json(R"({"mission_id":1,"title":"Play","progress":1,"target":3,"status":"pending"})"));
    prefs().SetString("email", "ayla@example.com");
    prefs().SetString("lid", "L1");
  }
  ~MiniGameTest() override {
    SetAdsSdk(nullptr);
    SetAudioOutput(nullptr);
  }

  // The smallest usable sound prefab: one object with an AudioSource. The player and the three
  // pickup kinds all take it, and what they play ends up in `audio`.
  static Template Speaker() {
    return [](Engine& e, GameObject* parent) {
      GameObject* o = e.CreateObject("OneShotAudio", parent);
      o->AddComponent<AudioSource>();
      return o;
    };
  }

  // The field: a world with the given gravity, the player at (0, 0), the scorekeeper with its
  // label, the game-over panel with its labels and ad button, and the mission reporter.
  void BuildField(Vec2 gravity = {0, 0}) {
    engine->Build([&] {
      auto* w = engine->CreateObject("Physics")->AddComponent<PhysicsWorld2D>();
      w->settings.gravity = gravity;
      reporter = engine->CreateObject("Reporter")->AddComponent<MissionReporter>();
      player = engine->CreateObject("Player");
      player->tag = "Player";
      animator = player->AddComponent<Animator>();
      animator->frames = flappyart::PlayerFrames();
      rb = player->AddComponent<Rigidbody2D>();
      player->AddComponent<CircleCollider2D>()->radius = 0.3f;
      movement = player->AddComponent<flappyMovement>();
      movement->flapSound = flappyart::FlapSound();
      movement->hitSound = flappyart::HitSound();
      movement->dieSound = flappyart::DieSound();
      movement->audioPlayerPrefab = Speaker();

      GameObject* canvas = engine->CreateObject("Canvas");
      scores = engine->CreateObject("Scores")->AddComponent<ScoreManager>();
      scores->scoreText = engine->CreateObject("ScoreText", canvas)->AddComponent<Text>();
      GameObject* panel = engine->CreateObject("GameOverPanel", canvas);
      over = engine->CreateObject("GameOver")->AddComponent<GameOverScript>();
      over->gameOverPanel = panel;
      over->scoreText = engine->CreateObject("ScoreText", panel)->AddComponent<Text>();
      over->ticketText = engine->CreateObject("TicketText", panel)->AddComponent<Text>();
      over->collectedText = engine->CreateObject("CollectedText", panel)->AddComponent<Text>();
      over->rewardAdButton = engine->CreateObject("RewardAdButton", panel);
      over->statusText = engine->CreateObject("StatusText", panel)->AddComponent<Text>();
      // Each field restarts the ids, so the first one made after BuildField ends in 1.
      guids = 0;
      // An id is 31 zeros and the last digit of the counter, 32 characters in all. The first ends
      // in 1, the tenth in 0, and the eleventh would equal the first, so ids are distinct only
      // within ten.
      over->newGuid = [this] { return std::string(31, '0') + std::to_string(++guids % 10); };
      // The panel starts hidden, so a test that later finds it active knows the end of a run
      // opened it.
      panel->SetActive(false);
      movement->gameOverScript = over;
    });
    // A frame of zero length lets the new components start without moving game time; the score
    // label already reads "0" when BuildField returns.
    Step(0);
  }

  // `add` is a plain function pointer, so the lambdas passed in cannot capture anything. Position
  // and collider are in place before the scoring component is added. With 0.3 here and 0.3 on the
  // player, the two touch once their centres are within 0.6.
  GameObject* Trigger(const char* name, Vec3 at, Component* (*add)(GameObject*)) {
    GameObject* o = nullptr;
    engine->Build([&] {
      o = engine->CreateObject(name);
      o->localPosition = at;
      auto* c = o->AddComponent<CircleCollider2D>();
      c->radius = 0.3f;
      c->isTrigger = true;
      add(o);
    });
    return o;
  }
  GameObject* CoinAt(Vec3 at) {
    return Trigger("Coin", at, [](GameObject* o) -> Component* {
      auto* t = o->AddComponent<CoinTrigger>();
      t->coinSound = flappyart::CoinSound();
      t->audioPlayerPrefab = Speaker();
      return t;
    });
  }
  GameObject* DiamondAt(Vec3 at) {
    return Trigger("Diamond", at, [](GameObject* o) -> Component* {
      auto* t = o->AddComponent<DiamondTrigger>();
      t->diamondSound = flappyart::DiamondSound();
      t->audioPlayerPrefab = Speaker();
      return t;
    });
  }
  // The zone stands alone here, without a pipe around it, so a test can score without risking a
  // hit.
  GameObject* ZoneAt(Vec3 at) {
    return Trigger("ScoreZone", at, [](GameObject* o) -> Component* {
      auto* t = o->AddComponent<PipeTrigger>();
      t->pipeSound = flappyart::PipeSound();
      t->audioPlayerPrefab = Speaker();
      return t;
    });
  }
  GameObject* PipeAt(Vec3 at) {
    GameObject* o = nullptr;
    engine->Build([&] {
      o = engine->CreateObject("Pipe");
      o->tag = "Pipe";
      o->localPosition = at;
      // A solid box, not a trigger. It reaches 0.5 to either side and 2 up and down, so a pipe at
      // x 0.9 has its left edge at 0.4.
      o->AddComponent<BoxCollider2D>()->size = {1, 4};
    });
    return o;
  }

  // The clips played so far, in order.
  std::vector<std::string> Sounds() const {
    std::vector<std::string> out;
    for (const auto& p : audio.plays()) out.push_back(p.clip);
    return out;
  }
  int Count(const std::string& clip) const {
    int n = 0;
    // The comparison binds tighter than the addition, so each match adds 1 and each other clip 0.
    for (const auto& p : audio.plays()) n += p.clip == clip;
    return n;
  }
  // Mission reports that reached the backend, as "sub_type=amount", sorted: they are sent in
  // one frame and may arrive in any order.
  std::vector<std::string> Reports() const {
    std::vector<std::string> out;
    for (const auto& r : server.RequestsTo(kProgress)) out.push_back(r.Field("sub_type") + "=" + r.Field("amount"));
    // Sorting lets a test compare with a fixed list, such as "Coin=0", "Gem=0", "Play Minigame=1".
    std::sort(out.begin(), out.end());
    return out;
  }

  ScriptServer server;
  RecordingAudioOutput audio;
  StandinAdsSdk ads;
  MissionReporter* reporter = nullptr;
  GameObject* player = nullptr;
  Animator* animator = nullptr;
  Rigidbody2D* rb = nullptr;
  flappyMovement* movement = nullptr;
  ScoreManager* scores = nullptr;
  GameOverScript* over = nullptr;
  int guids = 0;
};

}  // namespace kestrova::testing
