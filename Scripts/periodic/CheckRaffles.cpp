#include "Scripts/periodic/CheckRaffles.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Scripts/periodic/PeriodicRaffleCopy.h"
#include "Scripts/session/BackendRequests.h"
#include "Scripts/session/WidgetHelpers.h"
#include "platform/datetime.h"
#include "platform/log.h"
#include "platform/services.h"

namespace kestrova {

using namespace periodic;

Ref<CheckRaffles> CheckRaffles::Instance;

void CheckRaffles::Start() {
  Instance = this;
  StartCoroutine(InitialRaffleSetup());
}

void CheckRaffles::OnEnable() {
  // Hiding stopped every task of this component with the request it waited for: the polls it
  // cut off are gone from the record and start again where the stored raffle has still ended
  // (after the sync, when that was cut off too), a cut-off entry-count fetch runs again, and the
  // cooldown resumes towards its end. A raffle that ended while the scene was open starts none.
  std::vector<std::string> cutOff;
  for (const auto& [type, task] : raffleCheckCoroutines) cutOff.push_back(type);
  raffleCheckCoroutines.clear();
  if (syncing_) {
    StartCoroutine(InitialRaffleSetup());
  } else {
    for (const std::string& type : cutOff) CheckAndStartRaffleCheckIfExpired(type);
  }
  if (entryFetches_ > 0) {
    entryFetches_ = 0;
    StartCoroutine(FetchEntryCounts());
  }
  if (updateLocked) StartCoroutine(UnlockButtonAfterDelay(std::max(0.0, updateUnlockAt_ - engine().time())));
}

Task CheckRaffles::InitialRaffleSetup() {
  syncing_ = true;
  HttpResponse reply = co_await SendRequest(BackendGet(BackendUrl("get_active_raffles.php"), false));
  syncing_ = false;
  if (!reply.success) {
    LogWarning("Başlangıç raffle verisi alınamadı: " + reply.error);
  } else if (auto raffles = SuccessfulRaffles(reply.body); !raffles) {
    LogWarning("Başlangıç raffle verisi alınamadı: API başarısız.");
  } else {
    for (const auto& [type, raffle] : *raffles) {
      StoreRaffle(type, raffle);
      Prefs().Save();
      LogInfo("[" + type + "] İlk raffle bilgileri kaydedildi.");
      StartCoroutine(FetchEntryCounts());
    }
  }
  for (const char* type : kTypes) CheckAndStartRaffleCheckIfExpired(type);
}

void CheckRaffles::CheckAndStartRaffleCheckIfExpired(const std::string& raffleType) {
  auto end = StoredEnd(raffleType);
  if (!end) return;
  if (Platform().clock->UtcMicros() > *end && !raffleCheckCoroutines.count(raffleType)) {
    // Recorded before the poll's first step runs, so a poll that ends at once removes itself.
    raffleCheckCoroutines[raffleType] = {};
    TaskHandle h = StartCoroutine(CheckUntilNewRaffle(raffleType));
    if (raffleCheckCoroutines.count(raffleType)) raffleCheckCoroutines[raffleType] = h;
  }
}

Task CheckRaffles::CheckUntilNewRaffle(std::string raffleType) {
  for (int n = 1; n <= kPollTries; ++n) {
    LogInfo("[" + raffleType + "] Yeni raffle kontrolü yapılıyor (" + std::to_string(n) + ")");
    HttpResponse reply = co_await SendRequest(BackendGet(BackendUrl("get_active_raffles.php"), false));
    if (reply.success) {
      auto raffles = SuccessfulRaffles(reply.body);
      const Json* listed = raffles ? ListedUnder(*raffles, raffleType) : nullptr;
      if (listed) {
        // Only a raffle other than the ended one ends the poll: a server that still lists the
        // ended raffle is asked again.
        const std::string id = MemberText(*listed, "id");
        auto end = ReadServerDateTime(MemberText(*listed, "end_time"));
        const bool other = id != Prefs().GetString(IdKey(raffleType), "");
        const bool running = end && *end > Platform().clock->UtcMicros();
        if (other || running) {
          StoreRaffle(raffleType, *listed);
          Prefs().Save();
          LogInfo("[" + raffleType + "] Yeni raffle bulundu ve kaydedildi.");
          raffleCheckCoroutines.erase(raffleType);
          co_return;
        }
      }
    } else {
      LogWarning("[" + raffleType + "] Raffle kontrolü başarısız: " + reply.error);
    }
    co_await WaitForSeconds{kPollIntervalSeconds};
  }
  raffleCheckCoroutines.erase(raffleType);
}

Task CheckRaffles::FetchEntryCounts() {
  ++entryFetches_;
  HttpResponse reply = co_await SendRequest(BackendGet(BackendUrl("get_active_raffle_entries.php"), false));
  entryFetches_ = std::max(0, entryFetches_ - 1);
  if (!reply.success) {
    LogWarning("API bağlantısı başarısız: " + reply.error);
    co_return;
  }
  auto list = ReadRecord<RaffleEntryList>(reply.body);
  if (!list) co_return;
  for (const RaffleEntryData& e : list->raffles) {
    // Invariant lower-casing: "DAILY" must read as daily on a phone with Turkish casing too.
    const std::string type = ToLowerInvariant(e.type);
    Ref<Text>* label = type == "daily"    ? &dailyEntryText
                       : type == "weekly" ? &weeklyEntryText
                       : type == "monthly" ? &monthlyEntryText
                                           : nullptr;
    if (label && *label) (*label)->text = EntryText(e.total_entries);
  }
}

void CheckRaffles::OnUpdateEntriesClicked() {
  if (updateLocked) return;
  updateLocked = true;
  if (updateButton) updateButton->interactable = false;
  updateUnlockAt_ = engine().time() + cooldownSeconds;
  StartCoroutine(FetchEntryCounts());
  StartCoroutine(UnlockButtonAfterDelay(cooldownSeconds));
}

Task CheckRaffles::UnlockButtonAfterDelay(double seconds) {
  co_await WaitForSeconds{seconds};
  updateLocked = false;
  if (updateButton) updateButton->interactable = true;
}

}  // namespace kestrova
