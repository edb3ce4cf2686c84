/*
 * Fills the profile labels from two sources: the preference store, when it holds a user, and then
 * the server's reply, which also overwrites the stored values. Both paths end in
 * UpdateBalanceTexts and ShowProfile. The email and lid members are read in Start and identify the
 * user in each later fetch.
 */
#include "Scripts/session/userDataScript.h"

#include "Scripts/session/BackendRequests.h"
#include "Scripts/session/FormatHelper.h"
#include "platform/log.h"
#include "platform/services.h"

namespace kestrova {

void userDataScript::Awake() { engine().set_targetFrameRate(60); }

void userDataScript::Start() {
  email = Prefs().GetString("email", "");
  lid = Prefs().GetString("lid", "");
  if (email.empty() || lid.empty()) {
    LogInfo("📡 Kullanıcı bilgisi yok -> Sunucudan veri çekiliyor...");
    StartCoroutine(GetUserDataFromServer());
    return;
  }
  LogInfo("📦 Kayıtlı kullanıcı verisi yüklendi, etiketler güncelleniyor.");
  // The stored copy goes up before the request starts, so the labels are filled while the reply is
  // awaited and stay so if the fetch fails.
  LoadFromPrefs();
  StartCoroutine(GetUserDataFromServer());
}

void userDataScript::RefreshUserData() { StartCoroutine(GetUserDataFromServer()); }

// Trailing slashes of the root are dropped first, so both "site" and "site/" with the code AB1
// give "site/ref/AB1".
std::string userDataScript::ReferralLink(const std::string& refCode) {
  std::string root = Settings().referral_site;
  while (!root.empty() && root.back() == '/') root.pop_back();
  return root + "/ref/" + refCode;
}

void userDataScript::LoadFromPrefs() {
  float balance = Prefs().GetFloat("balance", 0);
  int ticket = Prefs().GetInt("ticket", 0);
  std::string refCode = Prefs().GetString("ref_code", "");
  bool hasKey = !Prefs().GetString("api_key", "").empty();
  UpdateBalanceTexts(balance);
  ShowProfile(ticket, refCode, lid);
  // The key itself is a secret: only whether it was there.
  LogInfo(hasKey ? "🔑 API Key kayıttan yüklendi." : "🔑 Kayıtlı API Key yok.");
}

void userDataScript::UpdateBalanceTexts(float balance) {
  std::string text = FormatHelper::FormatBalance(balance);
  for (auto& label : balanceTexts)
    if (label) label->text = text;
}

// The lid is passed in, since after a fetch it is the reply's and not the member read in Start;
// the email comes from the member in both cases.
void userDataScript::ShowProfile(int ticket, const std::string& refCode, const std::string& shownLid) {
  if (ticketText) ticketText->text = std::to_string(ticket);
  if (refCodeText) refCodeText->text = refCode;
  if (refCodeLinkText) refCodeLinkText->text = ReferralLink(refCode);
  if (lidText) lidText->text = "lid: " + shownLid;
  if (emailText) emailText->text = email;
}

Task userDataScript::GetUserDataFromServer() {
  if (email.empty() || lid.empty()) {
    LogError("Email veya lid boş, kullanıcı verisi alınamaz.");
    co_return;
  }
  Form form;
  form.Add("email", email).Add("lid", lid);
  HttpResponse reply = co_await SendRequest(BackendPostForm(BackendUrl("get_user_data.php"), form));
  if (!reply.success) {
    LogError("Sunucu hatası: " + reply.error);
    co_return;
  }
  auto data = ReadRecord<UserDataResponse>(reply.body);
  if (!data) co_return;
  // A "success" without the session id or the key would wipe the stored session: refuse it.
  if (data->status != "success" || data->lid.empty() || data->api_key.empty()) {
    LogError("Kullanıcı verisi alınamadı: " + data->message);
    co_return;
  }
  // Nothing is stored until the reply has passed the checks above, so a refused one leaves the
  // previous session and labels as they were.
  Prefs().SetFloat("balance", data->balance);
  Prefs().SetInt("ticket", data->ticket);
  Prefs().SetString("ref_code", data->ref_code);
  Prefs().SetString("lid", data->lid);
  Prefs().SetString("api_key", data->api_key);
  Prefs().Save();
  UpdateBalanceTexts(data->balance);
  ShowProfile(data->ticket, data->ref_code, data->lid);
  LogInfo("✅ Kullanıcı verisi ve API Key güncellendi");
}

}  // namespace kestrova
