// The mini-game's two scenes, both landscape: the menu, and the play scene with its world
// (player, pooled pipes, coins and diamonds, scrolling sky and ground) and its panels.
#include "Scripts/miniGame1/AutoDisable.h"
#include "Scripts/miniGame1/CoinTrigger.h"
#include "Scripts/miniGame1/DiamondTrigger.h"
#include "Scripts/miniGame1/GameManager.h"
#include "Scripts/miniGame1/GameOverScript.h"
#include "Scripts/miniGame1/GrodunManager.h"
#include "Scripts/miniGame1/GrounMover.h"
#include "Scripts/miniGame1/LandscapeOrientation.h"
#include "Scripts/miniGame1/MainMenuController.h"
#include "Scripts/miniGame1/MoveObject.h"
#include "Scripts/miniGame1/ObjectPooler.h"
#include "Scripts/miniGame1/ObstaclePooler.h"
#include "Scripts/miniGame1/PipeTrigger.h"
#include "Scripts/miniGame1/ScoreManager.h"
#include "Scripts/miniGame1/backgroundScroller.h"
#include "Scripts/miniGame1/flappyMovement.h"
#include "platform/audio.h"
#include "platform/physics2d.h"
#include "platform/render2d.h"
#include "scenes/FlappyArt.h"
#include "scenes/FlappyLayout.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"

namespace kestrova::scenes {

using namespace scenekit;
using namespace flappylayout;

namespace {

constexpr float kScreenW = 960;
constexpr float kScreenH = 540;
// The visible world's width at the landscape reference size.
constexpr float kWorldW = kCameraSize * 2 * kScreenW / kScreenH;

// w and h are world units. A higher order draws over a lower one, and the scenes stack as sky 0,
// pipes 2, pickups 3, player and ground shade 4, ground strip 5, so the pipes run down behind the
// strip.
SpriteRenderer* AddSprite(GameObject* o, std::shared_ptr<Sprite> sprite, float w, float h, int order) {
  auto* r = o->AddComponent<SpriteRenderer>();
  r->sprite = std::move(sprite);
  r->width = w;
  r->height = h;
  r->sortingOrder = order;
  return r;
}

// The sky and the ground strip, each scrolling its own texture.
void AddScenery(Engine& e, float skySpeed, float groundSpeed) {
  GameObject* sky = e.CreateObject("Background");
  // The extra 0.2 reaches 0.1 unit past each side of the view, so the picture's edge does not lie
  // exactly on the screen's.
  SpriteRenderer* skyRenderer = AddSprite(sky, flappyart::Sky(), kWorldW + 0.2f, kCameraSize * 2 + 0.2f, 0);
  skyRenderer->material();  // its own copy, which the scroller moves
  sky->AddComponent<backgroundScroller>()->scrollSpeed = skySpeed;

  GameObject* ground = e.CreateObject("Ground");
  // A centre at -4.82 and a height of 0.36 make the strip run from -5, the bottom of the view, up
  // to -4.64.
  ground->localPosition = {0, -kCameraSize + 0.18f, 0};
  // For the 0.1 that both scenes pass, the tiling is 0.1 x 17.98 / 2, about 0.9. A speed of zero
  // or less takes a tiling of 1 instead, as the formula would give zero or a negative one.
  SpriteRenderer* groundRenderer = AddSprite(ground, flappyart::Ground(), kWorldW + 0.2f, 0.36f, 5);
  // With `tilingX` texture widths across the strip, an offset speed s moves the stripes at
  // s x width / tilingX units per second: this tiling matches the pipes' speed.
  groundRenderer->material().tilingX = groundSpeed > 0 ? groundSpeed * (kWorldW + 0.2f) / kMoveSpeed : 1;
  ground->AddComponent<GrounMover>()->scrollSpeed = groundSpeed;
}

// A Template is a recipe: each call builds a new object under the given parent. No clip is set
// here, since whoever holds this template also holds its own sounds.
Template AudioPlayer() {
  return [](Engine& e, GameObject* parent) {
    GameObject* o = e.CreateObject("OneShotAudio", parent);
    o->AddComponent<AudioSource>();
    return o;
  };
}

// Speed and lifetime belong together: 2 units/s for 11.5 s is 23 units, so a copy starting at x =
// 10 ends at -13. Even a pipe's right edge is then at -12.35, well past the view's left edge at
// -8.89. A slower speed or a shorter life could make copies vanish in plain sight.
void AddMover(GameObject* o) {
  o->AddComponent<MoveObject>()->moveSpeed = kMoveSpeed;
  o->AddComponent<AutoDisable>()->lifetime = kLifetime;
}

// Builds one obstacle: two pipes with a gap centred on the pair's own origin, so moving the pair
// up or down moves the gap with it.
Template PipePair() {
  return [](Engine& e, GameObject* parent) {
    GameObject* pair = e.CreateObject("PipePair", parent);
    // Mover and lifetime sit on the pair rather than on its parts, so that both pipes and the
    // scoring zone travel and disappear as one.
    AddMover(pair);
    // Distance from the gap's middle to a pipe's centre: 3.6 / 2 + 12 / 2 = 7.8. The top pipe then
    // spans 1.8 to 13.8 and the bottom one -13.8 to -1.8, leaving exactly 3.6 free.
    const float half = kPipeGap / 2 + kPipeLength / 2;
    struct Part {
      const char* name;
      float y;
      std::shared_ptr<Sprite> sprite;
    };
    for (const Part& p : {Part{"TopPipe", half, flappyart::PipeBodyFlipped()}, Part{"BottomPipe", -half, flappyart::PipeBody()}}) {
      GameObject* pipe = e.CreateObject(p.name, pair);
      pipe->tag = "Pipe";
      pipe->localPosition = {0, p.y, 0};
      // Left solid, while the zone and the pickups are triggers that the player can fly through.
      pipe->AddComponent<BoxCollider2D>()->size = {kPipeWidth, kPipeLength};
      AddSprite(pipe, p.sprite, kPipeWidth, kPipeLength, 2);
    }
    GameObject* zone = e.CreateObject("ScoreZone", pair);
    // The pipes end 0.65 right of the pair's centre and the zone spans 0.75 to 1.05, so the
    // player's front reaches it only after passing the pipes' far edge. It is as tall as the gap,
    // so no height of flight through the gap misses it.
    zone->localPosition = {kZoneOffsetX, 0, 0};
    auto* box = zone->AddComponent<BoxCollider2D>();
    box->size = {0.3f, kPipeGap};
    box->isTrigger = true;
    auto* trigger = zone->AddComponent<PipeTrigger>();
    trigger->pipeSound = flappyart::PipeSound();
    trigger->audioPlayerPrefab = AudioPlayer();
    return pair;
  };
}

// One builder for both pickups; TriggerT decides which trigger component goes on. The returned
// template runs after this call has ended, so it captures by value: all copies share one sprite
// and one clip, while name stays a bare pointer and must outlive the template, as a string literal
// does.
template <class TriggerT>
Template Pickup(const char* name, std::shared_ptr<Sprite> sprite, std::shared_ptr<const AudioClip> sound) {
  return [name, sprite, sound](Engine& e, GameObject* parent) {
    GameObject* o = e.CreateObject(name, parent);
    AddMover(o);
    // Drawn 0.66 across around a collider 0.6 across, so the picture is only slightly larger than
    // the area that collects it.
    AddSprite(o, sprite, kPickupRadius * 2.2f, kPickupRadius * 2.2f, 3);
    auto* c = o->AddComponent<CircleCollider2D>();
    c->radius = kPickupRadius;
    c->isTrigger = true;
    auto* t = o->AddComponent<TriggerT>();
    // Has to be if constexpr: the branch not taken is dropped at compile time, so a trigger type
    // needs only its own sound field.
    if constexpr (std::is_same_v<TriggerT, CoinTrigger>)
      t->coinSound = sound;
    else
      t->diamondSound = sound;
    t->audioPlayerPrefab = AudioPlayer();
    return o;
  };
}

Template GroundPiece() {
  return [](Engine& e, GameObject* parent) {
    GameObject* o = e.CreateObject("GroundPiece", parent);
    // Lies under the scrolling strip, which draws over it.
    AddSprite(o, flappyart::GroundShade(), 10, 0.3f, 4);
    return o;
  };
}

// A root node without a parent. The rectangles of the panels and labels below it count from their
// own parent's corner, not from the screen's.
GameObject* LandscapeCanvas(Engine& e) { return Node(e, nullptr, "Canvas", {0, 0, kScreenW, kScreenH}); }

// Dark text on light panels and light text on dark ones keep at least 4.5:1. Opaque, so that the
// pipes and the sky moving on behind a panel do not show through it.
const Color kPanelColor = Color::Rgb(24, 28, 48);

// Keeps the stop button to a run in play: once the player has died the run belongs to the
// game-over panel, and a stop then would stack its own panel over it (and, while the player is
// still falling, keep the game-over panel from ever opening).
class StopButtonGuard : public Component {
 public:
  Ref<flappyMovement> player;
  Ref<GameObject> stopButton;

  // Asked each frame to show or hide the button and again on a click. A player that is gone counts
  // as no run in play.
  bool RunInPlay() const { return player && !player->isDead; }
  void Update() override {
    // Compares first, so SetActive is called only when the state changes and not on each frame.
    if (stopButton && stopButton->activeSelf() != RunInPlay()) stopButton->SetActive(RunInPlay());
  }
};

}  // namespace

// Builds the menu with the same scenery and speeds as the play scene but no physics world, since
// nothing here collides. The controller is made after the loading panel, because it needs a
// pointer to it, and the buttons are bound once the controller exists.
void BuildFlappyGameMainMenu(Engine& e) {
  e.CreateObject("Landscape")->AddComponent<LandscapeOrientation>();
  e.CreateObject("Main Camera")->AddComponent<Camera2D>();
  AddScenery(e, 0.02f, 0.1f);

  GameObject* canvas = LandscapeCanvas(e);
  GameObject* card = Panel(e, canvas, "MenuCard", {280, 90, 400, 360}, kPanelColor);
  Label(e, card, "Title", "Dorado Rivadi", {0, 30, 400, 60}, 40, palette::kAccent, FontStyle::Bold);
  Label(e, card, "Hint", "Tap or press Space to fly", {0, 96, 400, 36}, 20, palette::kText);
  Button* play = MakeButton(e, card, "PlayButton", "Play", {100, 160, 200, 64}, palette::kButton);
  Button* exit = MakeButton(e, card, "ExitButton", "Exit", {100, 250, 200, 64}, Color::Rgb(70, 78, 110));

  // Starts hidden and covers the whole canvas; made after the card so that it draws over it.
  GameObject* loading = Panel(e, canvas, "LoadingPanel", {0, 0, kScreenW, kScreenH}, Color::Rgb(18, 22, 38), false);
  Label(e, loading, "Text", "Loading...", {0, 240, kScreenW, 60}, 34, palette::kText, FontStyle::Bold);

  auto* menu = Node(e, nullptr, "MainMenu", {})->AddComponent<MainMenuController>();
  menu->loadingPanel = loading;
  // The handler keeps a Ref and tests it at click time, so a click does nothing once the
  // controller is gone.
  play->onClick.Bind([menu = Ref<MainMenuController>(menu)] {
    if (menu) menu->StartGame();
  });
  exit->onClick.Bind([menu = Ref<MainMenuController>(menu)] {
    if (menu) menu->ExitGame();
  });
  AddSoundMusicButtons(e, canvas, {330, 466, 300, 56});
}

// Builds in order of need: physics, scenery and player first, then the panels, then the components
// that hold pointers to both, and the button handlers last.
void BuildFlappyGame(Engine& e) {
  // The world comes first so that every body and collider of the scene joins it.
  e.CreateObject("Physics")->AddComponent<PhysicsWorld2D>();
  e.CreateObject("Landscape")->AddComponent<LandscapeOrientation>();
  e.CreateObject("Main Camera")->AddComponent<Camera2D>();
  AddScenery(e, 0.02f, 0.1f);

  GameObject* spawnPoint = e.CreateObject("SpawnPoint");
  // A pair starting here has 12.5 units to go to the player's x of -2.5, so at 2 units/s its
  // centre arrives after 6.25 s.
  spawnPoint->localPosition = {kSpawnX, 0, 0};

  GameObject* player = e.CreateObject("Player");
  player->tag = "Player";
  player->localPosition = {kPlayerX, 0.5f, 0};
  // The picture is about 0.83 across but the collider only 0.64, so the drawn edge can overlap a
  // pipe by nearly 0.1 before the two touch. The first frame is set here so that there is a
  // picture before the animation runs.
  AddSprite(player, flappyart::PlayerFrames().front(), kPlayerRadius * 2.6f, kPlayerRadius * 2.6f, 4);
  auto* animator = player->AddComponent<Animator>();
  animator->frames = flappyart::PlayerFrames();
  // Each wing position shows for 0.1 s.
  animator->framesPerSecond = 10;
  player->AddComponent<Rigidbody2D>();
  player->AddComponent<CircleCollider2D>()->radius = kPlayerRadius;
  auto* movement = player->AddComponent<flappyMovement>();
  movement->flapSound = flappyart::FlapSound();
  movement->hitSound = flappyart::HitSound();
  movement->dieSound = flappyart::DieSound();
  movement->audioPlayerPrefab = AudioPlayer();

  // --- panels
  GameObject* canvas = LandscapeCanvas(e);
  GameObject* scoreBack = Panel(e, canvas, "ScoreBack", {420, 14, 120, 56}, Color::Rgb(24, 28, 48, 200));
  // The live score during the run. The game-over panel has another label of the same name, so the
  // components below are given pointers and do not rely on names.
  Text* scoreLabel = Label(e, scoreBack, "ScoreText", "0", {0, 0, 120, 56}, 36, palette::kText, FontStyle::Bold);
  Button* stop = MakeButton(e, canvas, "StopButton", "II", {884, 14, 60, 56}, Color::Rgb(24, 28, 48, 200));

  // Below the score box and the stop button, so that neither shows through the panel.
  GameObject* over = Panel(e, canvas, "GameOverPanel", {250, 86, 460, 440}, kPanelColor, false);
  Label(e, over, "Title", "Game Over", {0, 18, 460, 50}, 36, palette::kAccent, FontStyle::Bold);
  Label(e, over, "ScoreCaption", "Score", {30, 80, 190, 30}, 20, palette::kMuted);
  Text* finalScore = Label(e, over, "ScoreText", "0", {30, 110, 190, 50}, 34, palette::kText, FontStyle::Bold);
  Label(e, over, "TicketCaption", "Tickets", {240, 80, 190, 30}, 20, palette::kMuted);
  Text* tickets = Label(e, over, "TicketText", "0", {240, 110, 190, 50}, 34, palette::kAccent, FontStyle::Bold);
  Text* collected = Label(e, over, "CollectedText", "", {20, 174, 420, 34}, 22, palette::kText);
  Button* adButton = MakeButton(e, over, "RewardAdButton", "Watch an ad: double tickets", {40, 226, 380, 60}, Color::Rgb(26, 98, 42));
  Button* restart = MakeButton(e, over, "RestartButton", "Play again", {40, 310, 180, 60}, palette::kButton);
  Button* back = MakeButton(e, over, "BackButton", "Back", {240, 310, 180, 60}, Color::Rgb(70, 78, 110));
  if (Text* t = ButtonLabel(adButton)) t->fontSize = 22;
  Text* status = Label(e, over, "StatusText", "", {20, 376, 420, 56}, 17, palette::kDanger);

  GameObject* stopped = Panel(e, canvas, "StoppedPanel", {300, 120, 360, 280}, kPanelColor, false);
  Label(e, stopped, "Title", "Run stopped", {0, 24, 360, 50}, 32, palette::kAccent, FontStyle::Bold);
  Button* stoppedRestart = MakeButton(e, stopped, "RestartButton", "Play again", {30, 120, 300, 56}, palette::kButton);
  Button* stoppedBack = MakeButton(e, stopped, "BackButton", "Back", {30, 192, 300, 56}, Color::Rgb(70, 78, 110));

  // --- the run's components
  GameObject* systems = e.CreateObject("GameSystems");
  auto* scores = systems->AddComponent<ScoreManager>();
  scores->scoreText = scoreLabel;
  auto* pooler = systems->AddComponent<ObjectPooler>();
  // A copy is out for 11.5 s, so four pipe pairs cover one spawn about every 2.9 s, and six coins
  // or six diamonds one about every 1.9 s. Spawning faster or a longer lifetime calls for larger
  // pools.
  pooler->pools = {
      {"Pipe", PipePair(), kPipePool},
      {"Coin", Pickup<CoinTrigger>("Coin", flappyart::Coin(), flappyart::CoinSound()), kCoinPool},
      {"Diamond", Pickup<DiamondTrigger>("Diamond", flappyart::Diamond(), flappyart::DiamondSound()), kDiamondPool},
  };
  auto* spawner = systems->AddComponent<ObstaclePooler>();
  spawner->spawnPoint = spawnPoint;
  spawner->playerObject = player;
  systems->AddComponent<GrodunManager>()->groundPrefab = GroundPiece();
  auto* manager = systems->AddComponent<GameManager>();
  // Mind the field's name: the manager gets the "Run stopped" panel, opened by the stop button,
  // while the "Game Over" panel for a death goes to GameOverScript below.
  manager->gameOverPanel = stopped;

  // Lives on a node of its own, not on the panel, which starts inactive.
  auto* gameOver = Node(e, nullptr, "GameOver", {})->AddComponent<GameOverScript>();
  gameOver->gameOverPanel = over;
  gameOver->scoreText = finalScore;
  gameOver->ticketText = tickets;
  gameOver->collectedText = collected;
  // Takes the button's whole object rather than the Button component, so that it can be switched
  // on and off as one.
  gameOver->rewardAdButton = &adButton->gameObject();
  gameOver->statusText = status;
  // Linked only now, because the player was built before the panel and its script existed.
  movement->gameOverScript = gameOver;

  Ref<GameManager> gm = manager;
  Ref<GameOverScript> go = gameOver;
  // Both panels offer the same two ways out, so each pair of buttons shares one handler.
  for (Button* b : {restart, stoppedRestart}) b->onClick.Bind([gm] { if (gm) gm->Restart(); });
  for (Button* b : {back, stoppedBack}) b->onClick.Bind([gm] { if (gm) gm->MainMenu(); });
  // Placed on GameSystems and not on the stop button, so that hiding the button does not touch the
  // object that must show it again.
  auto* guard = systems->AddComponent<StopButtonGuard>();
  guard->player = movement;
  guard->stopButton = &stop->gameObject();
  Ref<StopButtonGuard> stopGuard = guard;
  // Checks the guard again, because a click can come after the player's death but before the
  // guard's next Update has hidden the button.
  stop->onClick.Bind([gm, stopGuard] {
    if (gm && stopGuard && stopGuard->RunInPlay()) gm->GameOver();
  });
  adButton->onClick.Bind([go] { if (go) go->OnRewardAdButtonClicked(); });
}

}  // namespace kestrova::scenes
