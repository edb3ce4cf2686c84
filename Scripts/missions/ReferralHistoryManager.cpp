/*
 * Posts the stored email and lid to the backend and turns the reply into rows under
 * referralContent. Start launches the fetch, and OnEnable launches it again only while fetching_
 * says that a request is still unanswered. After a failed request, an unreadable body or a status
 * other than "success", emptyText gets the error text and no rows are built.
 */
#include "Scripts/missions/ReferralHistoryManager.h"

#include "Scripts/session/BackendRequests.h"
#include "Scripts/session/WidgetHelpers.h"
#include "platform/culture.h"
#include "platform/log.h"
#include "platform/services.h"

namespace kestrova {

namespace {

template <class T>
T* Find(GameObject* root, const char* name) {
  GameObject* child = root ? root->FindChild(name) : nullptr;
  return child ? child->GetComponent<T>() : nullptr;
}

}  // namespace

// The first '@' ends the local part and a second one ends the domain: "anna@b@c" gives "a****@b".
// With nothing before the '@' the mask stands alone, and text without an '@' comes back unchanged.
std::string ReferralHistoryManager::MaskEmail(const std::string& email) {
  const size_t at = email.find('@');
  if (email.empty() || at == std::string::npos) return email;
  const std::string local = email.substr(0, at);
  std::string domain = email.substr(at + 1);
  if (size_t second = domain.find('@'); second != std::string::npos) domain.resize(second);
  if (local.empty()) return "****@" + domain;
  // The first character, whole even when it takes several bytes.
  size_t n = 1;
  while (n < local.size() && (static_cast<unsigned char>(local[n]) & 0xC0) == 0x80) ++n;
  return local.substr(0, n) + "****@" + domain;
}

// Positions count from 0, so 19 is the last row with an amount and 20 the first with the dash.
std::string ReferralHistoryManager::UsdtText(size_t position, float usdt) {
  return position < kUsdtRows ? FormatFixed(usdt, 2, Culture::Invariant()) : std::string(kDash);
}

void ReferralHistoryManager::Start() {
  const std::string email = Prefs().GetString("email", "");
  const std::string lid = Prefs().GetString("lid", "");
  if (email.empty() || lid.empty()) {
    LogWarning("Email veya LID bulunamadı.");
    return;
  }
  StartCoroutine(FetchReferralHistory(email, lid));
}

void ReferralHistoryManager::OnEnable() {
  if (fetching_) StartCoroutine(FetchReferralHistory(Prefs().GetString("email", ""), Prefs().GetString("lid", "")));
}

Task ReferralHistoryManager::FetchReferralHistory(std::string email, std::string lid) {
  Form form;
  form.Add("email", email).Add("lid", lid);
  // Set before the wait, so a coroutine stopped there leaves it true, which is what OnEnable looks
  // for.
  fetching_ = true;
  HttpResponse reply = co_await SendRequest(BackendPostForm(BackendUrl("get_referrals.php"), form));
  fetching_ = false;
  if (!reply.success) {
    LogError("API Hatası: " + reply.error);
    SetText(emptyText, kErrorText);
    co_return;
  }
  if (!ParseJson(reply.body)) {
    SetText(emptyText, kErrorText);
    co_return;
  }
  auto response = ReadRecord<ReferralResponse>(reply.body);
  if (!response || response->status != "success") {
    LogWarning("API yanıtı başarısız: " + reply.body);
    SetText(emptyText, kErrorText);
    co_return;
  }
  const size_t count = std::min(response->referrals.size(), kMaxRows);
  for (size_t n = 0; n < count && referralItemPrefab && referralContent; ++n) {
    const ReferralItem& item = response->referrals[n];
    GameObject* row = engine().Instantiate(referralItemPrefab, referralContent.get());
    // A row that cannot be created is skipped; the rest still keep their own position n, on which
    // the USDT column depends.
    if (!row) continue;
    SetText(Find<Text>(row, "EmailText"), MaskEmail(item.email));
    SetText(Find<Text>(row, "TicketText"), std::to_string(item.ticket));
    SetText(Find<Text>(row, "UsdtText"), UsdtText(n, item.usdt));
  }
  SetText(emptyText, count == 0 ? kEmptyText : "");
}

}  // namespace kestrova
