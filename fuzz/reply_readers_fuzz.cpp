// Every component's reader of a backend reply, on the same bytes: a reader must never crash,
// hang or read out of bounds, whatever the server sends.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Scripts/ads/WatchAdManager.h"
#include "Scripts/missions/ClaimManager.h"
#include "Scripts/missions/ReferralHistoryManager.h"
#include "Scripts/periodic/CheckRaffles.h"
#include "Scripts/raffles/JoinPopupManager.h"
#include "Scripts/raffles/MyRafflesScript.h"
#include "Scripts/raffles/RaffleListManager.h"
#include "Scripts/raffles/WinnerListManager.h"
#include "Scripts/session/MissionReporter.h"
#include "Scripts/session/userDataScript.h"
#include "Scripts/startup/loginScript.h"
#include "Scripts/wallet/DepositManager.h"
#include "Scripts/wallet/PendingTransactionDisplay.h"
#include "Scripts/wallet/TransactionHistoryManager.h"
#include "Scripts/wallet/WithdrawRequest.h"
#include "platform/json.h"

using namespace kestrova;

template <class R>
void Read(std::string_view text) {
  // The parsed record is dropped at once, so what runs is the parse and the destruction of
  // whatever it built.
  auto r = ReadRecord<R>(text);
  (void)r;
}

// The record types share one input, so a reply shaped for one reader is also malformed input for
// the others.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The view covers exactly `size` bytes with no terminating zero promised, so a reader has to
  // stop by length.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Read<WatchAdManager::AdRewardResponse>(text);
  Read<ClaimResponse>(text);
  Read<WatchAdManager::GetChallengeResponse>(text);
  Read<TransactionHistoryManager::HistoryResponse>(text);
  Read<MissionResponse>(text);
  Read<MyRafflesResponse>(text);
  Read<PendingTransactionDisplay::PendingResponseWrapper>(text);
  Read<CheckRaffles::RaffleEntryList>(text);
  Read<RaffleResponse>(text);
  Read<loginScript::RefCodeResponse>(text);
  Read<ReferralHistoryManager::ReferralResponse>(text);
  Read<WatchAdManager::TokenCheckResponse>(text);
  Read<UserDataResponse>(text);
  Read<DepositManager::WalletResponse>(text);
  Read<WinnerResponse>(text);
  Read<WithdrawRequest::WithdrawResponse>(text);
  Read<JoinPopupManager::JoinResponse>(text);
  // Parsed a second time because Read keeps nothing. Strings inside a well-formed reply can still
  // hold bad dates, odd prizes or broken markup, so the helpers that work on a raffle's fields run
  // here too. A failed parse skips the loop.
  if (auto list = ReadRecord<RaffleResponse>(text))
    for (const RaffleData& r : list->raffles) {
      (void)r.endDate();
      (void)RaffleListManager::GetTopPrize(r.prizes);
      (void)RaffleListManager::EntriesText(r);
      (void)RaffleListManager::CleanDescription(r.description);
    }
  // Rejected bytes also return 0, which lets libFuzzer keep them in its corpus and mutate them
  // further.
  return 0;
}
