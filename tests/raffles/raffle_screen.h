// The home scene's raffle list built on its own canvas, pointed at a scripted server.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "Scripts/raffles/JoinPopupManager.h"
#include "Scripts/raffles/RaffleListManager.h"
#include "Scripts/session/userDataScript.h"
#include "platform/audio.h"
#include "platform/datetime.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"
#include "tests/support/app_fixture.h"
#include "tests/support/script_server.h"

namespace kestrova::testing {

// The tests script replies and count requests under these paths, so each must match the path the
// app asks for exactly.
inline constexpr const char* kRaffleList = "/kestrova/get_active_raffles.php";
inline constexpr const char* kRaffleEntries = "/kestrova/get_raffle_entries.php";
inline constexpr const char* kJoin = "/kestrova/join_raffle.php";
inline constexpr const char* kUserData = "/kestrova/get_user_data.php";
inline constexpr const char* kProgress = "/kestrova/update_progress.php";

using nlohmann::json;

class RaffleScreenTest : public AppFixture {
 protected:
  // Both members are already constructed when this body runs, so the base address and the pointer
  // to the recorder are valid to hand out.
  RaffleScreenTest() {
    UseBackend(server.base());
    SetAudioOutput(&audio);
  }
  // The destructor body runs before the members are destroyed, so the audio output stops pointing
  // at the recorder while it still exists.
  ~RaffleScreenTest() override { SetAudioOutput(nullptr); }

  // The end time `seconds` from now, as the server writes it.
  std::string EndIn(double seconds) const {
    // Counts from the fixture's clock, in microseconds: with the clock at 12:00:00, EndIn(90)
    // gives 12:01:30. The format ends at whole seconds, so a fraction of a second does not show in
    // the text.
    return FormatUtc(clock.UtcMicros() + static_cast<int64_t>(seconds * 1e6), "yyyy-MM-dd HH:mm:ss");
  }

  // An open raffle with one prize; `extra` members replace the defaults.
  json Raffle(int id, const std::string& name, json extra = json::object()) const {
    // The default end is 3 * 86400 = 259200 seconds ahead, three days on the fixture's clock.
    json r = {{"id", id},
              {"name", name},
              {"description", "About " + name},
              {"end_time", EndIn(3 * 86400)},
              {"entry_type", "ticket"},
              {"ticket_cost", 3},
              {"min_ticket_required", 0},
              {"max_entries", 0},
              {"max_users", 0},
              {"total_entries", 12},
              {"recurrence_rule", 0},
              {"total_users", 4},
              {"image_url", ""},
              {"prizes", json::array({{{"prize_rank", 1}, {"prize_amount", 100}, {"prize_type", "usdt"}}})}};
    // Replacement is by top-level key: passing ticket_cost 5 changes that field alone, while
    // passing prizes swaps the whole array instead of merging into it. A key that is not among the
    // defaults is added.
    for (auto& [k, v] : extra.items()) r[k] = v;
    return r;
  }
  static std::string ListReply(const json& raffles) { return json{{"status", "success"}, {"raffles", raffles}}.dump(); }

  // Builds the screen (with a profile component showing the stored tickets, when asked) and
  // lets its first fetch finish.
  void Open(const std::string& listReply, bool withProfile = false) {
    // The reply has to be scripted before the build, because BuildScreen already steps the engine
    // once and that starts the list.
    server.On("GET", kRaffleList, Reply::Json(listReply));
    BuildScreen(withProfile);
    // A failed ASSERT returns from Open only; the calling test is marked as failed but goes on
    // with its next line.
    ASSERT_TRUE(Settle());
  }
  void BuildScreen(bool withProfile = false) {
    engine->Build([&] {
      GameObject* canvas = scenekit::Panel(*engine, nullptr, "Canvas", {0, 0, 540, 960}, Color::Black());
      if (withProfile) {
        auto* profile = engine->CreateObject("Profile", canvas)->AddComponent<userDataScript>();
        profile->ticketText = engine->CreateObject("TicketText", canvas)->AddComponent<Text>();
      }
      scenes::AddRaffleList(*engine, canvas);
    });
    Step(0);  // Start, with no time passing: end times made before stay exact
  }

  RaffleListManager* list() const { return engine->FindObjectOfType<RaffleListManager>(); }
  // The path starts with the Canvas name given in BuildScreen, so the two have to change together.
  GameObject* Content() const { return Object("Canvas/RaffleList/ListView/Content"); }
  // The live cards, in list order.
  std::vector<GameObject*> Cards() const {
    // A card that is no longer alive can still be among the children, so it is filtered out here.
    // Without a content object the result is empty.
    std::vector<GameObject*> out;
    if (GameObject* c = Content())
      for (GameObject* card : c->children())
        if (card->alive()) out.push_back(card);
    return out;
  }
  // The first card with this title.
  GameObject* Card(const std::string& title) const {
    // The title must match in full. A miss records a non-fatal failure and returns null, which
    // Child, ChildShown and PressChild accept, so the test can carry on.
    for (GameObject* card : Cards())
      if (GameObject* t = card->FindChild("TitleTxt"); t && t->GetComponent<Text>()->text == title) return card;
    ADD_FAILURE() << "no card titled " << title;
    return nullptr;
  }
  static std::string Child(GameObject* card, const char* name) {
    GameObject* c = card ? card->FindChild(name) : nullptr;
    Text* t = c ? c->GetComponent<Text>() : nullptr;
    return t ? t->text : "<none>";
  }
  // Looks at the child's own active flag, so a child under a hidden parent still counts as shown.
  static bool ChildShown(GameObject* card, const char* name) {
    GameObject* c = card ? card->FindChild(name) : nullptr;
    return c && c->activeSelf();
  }
  // False means either that there was no button to press or that Press itself returned false.
  static bool PressChild(GameObject* card, const char* name) {
    GameObject* c = card ? card->FindChild(name) : nullptr;
    Button* b = c ? c->GetComponent<Button>() : nullptr;
    return b && b->Press();
  }
  // Level and prefix must match on the same line; an empty prefix accepts any line of that level.
  bool HasLine(LogLevel level, const std::string& prefix) const {
    for (const auto& l : logs())
      if (l.level == level && l.text.starts_with(prefix)) return true;
    return false;
  }

  ScriptServer server;
  RecordingAudioOutput audio;
};

}  // namespace kestrova::testing
