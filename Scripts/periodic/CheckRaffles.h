// The start-up sync of the periodic raffles: stores every listed type's current raffle, fetches
// the entry counts, and for each type whose stored raffle has ended polls the server (every 60 s,
// up to 10 times) until a raffle that is not the ended one is listed. It also owns an update
// button for the entry counts with a cooldown. Hidden and shown again, it starts again what its
// stopped tasks left undone (the sync, the polls, the entry counts) and resumes the cooldown.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/json.h"
#include "platform/ui.h"

namespace kestrova {

class CheckRaffles : public Component {
 public:
  struct RaffleEntryData {
    std::string type;
    int32_t total_entries = 0;
    static void ReadFrom(const Json& j, RaffleEntryData& r) {
      ReadField(j, "type", r.type);
      ReadField(j, "total_entries", r.total_entries);
    }
  };
  struct RaffleEntryList {
    std::vector<RaffleEntryData> raffles;
    static void ReadFrom(const Json& j, RaffleEntryList& r) { ReadField(j, "raffles", r.raffles); }
  };

  static constexpr int kPollTries = 10;
  static constexpr double kPollIntervalSeconds = 60;

  static Ref<CheckRaffles> Instance;

 private:
  std::map<std::string, TaskHandle> raffleCheckCoroutines;

 public:
  Ref<Text> dailyEntryText, weeklyEntryText, monthlyEntryText;
  Ref<Button> updateButton;

 private:
  bool updateLocked = false;

 public:
  float cooldownSeconds = 60;

  void Start() override;
  void OnEnable() override;

  Task FetchEntryCounts();
  void OnUpdateEntriesClicked();

  // For tests: whether a poll of the type is running.
  bool Polling(const std::string& type) const { return raffleCheckCoroutines.count(type) != 0; }
  bool UpdateLocked() const { return updateLocked; }

 private:
  Task InitialRaffleSetup();
  void CheckAndStartRaffleCheckIfExpired(const std::string& raffleType);
  Task CheckUntilNewRaffle(std::string raffleType);
  Task UnlockButtonAfterDelay(double seconds);

  bool syncing_ = false;
  int entryFetches_ = 0;
  double updateUnlockAt_ = 0;  // game time at which the update cooldown ends
};

}  // namespace kestrova
