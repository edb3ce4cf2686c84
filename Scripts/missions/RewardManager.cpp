/*
 * Fetches rewards, queues them and leads the user through them popup by popup. FetchRewards fills
 * rewardQueue and rewardIdsToDelete together; ShowNextPopup takes one entry from the front of the
 * queue, and each press of OK calls it again. The press that finds the queue empty hides the panel
 * and sends the collected ids to the server.
 */
#include "Scripts/missions/RewardManager.h"

#include <cmath>
#include <limits>

#include "Scripts/feedback/SoundManager.h"
#include "Scripts/session/BackendRequests.h"
#include "Scripts/session/WidgetHelpers.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/services.h"

namespace kestrova {

namespace {

// Bytes of the UTF-8 character that starts `text` (1 for a byte that is no lead byte).
size_t FirstCharLength(const std::string& text) {
  // Needs a non-empty text; SourceLabel returns early for an empty one.
  const auto lead = static_cast<unsigned char>(text[0]);
  size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  // A character cut short by the end of the text counts as one byte, as does one whose following
  // bytes are not continuation bytes (10xxxxxx), so the split in SourceLabel stays inside the
  // string.
  if (n > text.size()) return 1;
  for (size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 1;
  return n;
}

// Cultures in which the capital of "i" keeps its dot. Turkish must match "tr-TR" exactly, while
// any name that begins with "az" counts.
bool TurkicCasing(const Culture& culture) { return culture.name == "tr-TR" || culture.name.rfind("az", 0) == 0; }

// Gives 0 for a missing node, a non-number, a number that is not an integer, and an integer
// outside int32_t: 3000000000 exceeds 2147483647 and so reads as 0.
int32_t TreeInt(const Json* node) {
  if (!node || !node->is_number()) return 0;
  if (node->is_number_integer()) {
    // Unsigned values are compared in their own type, because one above the int64_t maximum would
    // turn negative if read as signed.
    if (node->is_number_unsigned()) {
      auto v = node->get<uint64_t>();
      return v <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ? static_cast<int32_t>(v) : 0;
    }
    auto v = node->get<int64_t>();
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max() ? static_cast<int32_t>(v) : 0;
  }
  return 0;
}

float TreeFloat(const Json* node) {
  if (!node || !node->is_number()) return 0;
  double v = node->get<double>();
  // Converting a double beyond the range of float is undefined behaviour, so such values become 0
  // before the cast.
  if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) return 0;
  return static_cast<float>(v);
}

std::string TreeText(const Json* node) { return node && node->is_string() ? node->get<std::string>() : std::string(); }

}  // namespace

// Under "tr-TR" the source "invite" becomes "İnvite". Only the first character is replaced, and it
// may change its length in bytes, so the rest is taken from the source by the old length n.
std::string RewardManager::SourceLabel(const std::string& source, const Culture& culture) {
  if (source.empty()) return source;
  const size_t n = FirstCharLength(source);
  std::string first = source.substr(0, n);
  if (TurkicCasing(culture) && first == "i") first = "\xC4\xB0";  // İ, the dotted capital
  else first = ToUpperInvariant(first);
  return first + source.substr(n);
}

std::string RewardManager::RewardItem::GetMessage() const { return GetMessage(DeviceCulture()); }

// A type other than "usdt" or "ticket" yields an empty string.
std::string RewardManager::RewardItem::GetMessage(const Culture& culture) const {
  const std::string label = SourceLabel(source, culture);
  if (type == "usdt") return FormatGeneral(amount, 7, culture) + " USDT (" + label + ")!";
  if (type == "ticket") return FormatFixed(amount, 0, culture) + " Tickets (" + label + ")!";
  return "";
}

// The comma goes before each id but the first, so an empty list gives "[]".
std::string RewardManager::RewardIdsText(const std::vector<int32_t>& ids) {
  std::string text = "[";
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i) text += ",";
    text += std::to_string(ids[i]);
  }
  return text + "]";
}

void RewardManager::Start() {
  SetShown(popupPanel, false);
  if (okButton) {
    // The listener holds a Ref and tests it, so a press after this component has gone does
    // nothing.
    Ref<RewardManager> self = this;
    okButton->onClick.AddListener([self] {
      if (self) self->OnOkClicked();
    });
  }
  StartCoroutine(FetchRewards(Prefs().GetString("lid", ""), Prefs().GetString("email", "")));
}

void RewardManager::OnEnable() {
  if (fetching_) StartCoroutine(FetchRewards(Prefs().GetString("lid", ""), Prefs().GetString("email", "")));
}

// Runs the same fetch with the caller's lid and email instead of the stored ones; what it finds is
// added behind rewards still in the queue.
void RewardManager::CheckRewards(const std::string& lid, const std::string& email) {
  StartCoroutine(FetchRewards(lid, email));
}

Task RewardManager::FetchRewards(std::string lid, std::string email) {
  Form form;
  form.Add("lid", lid).Add("email", email);
  // Stays true if the coroutine is stopped during the wait; OnEnable then repeats the request.
  fetching_ = true;
  HttpResponse reply = co_await SendRequest(BackendPostForm(BackendUrl("get_user_rewards.php"), form));
  fetching_ = false;
  if (!reply.success) {
    LogWarning("Ödül kontrolü başarısız: " + reply.error);
    co_return;
  }
  LogInfo("Rewards API Response: " + reply.body);
  auto root = ParseJson(reply.body);
  if (!root) co_return;
  const Json* status = JsonMember(*root, "status");
  if (!status || !status->is_string() || status->get<std::string>() != "success") co_return;
  const Json* rewards = JsonMember(*root, "rewards");
  const size_t count = rewards && rewards->is_array() ? rewards->size() : 0;
  LogInfo("Gelen reward sayısı: " + std::to_string(count));
  size_t taken = 0;
  for (size_t i = 0; i < count && taken < kMaxRewards; ++i, ++taken) {
    const Json& element = (*rewards)[i];
    RewardItem item;
    // A missing or mistyped field reads as 0 or an empty string, and the element is queued all the
    // same.
    item.id = TreeInt(JsonMember(element, "id"));
    item.type = TreeText(JsonMember(element, "reward_type"));
    item.source = TreeText(JsonMember(element, "source"));
    item.amount = TreeFloat(JsonMember(element, "amount"));
    rewardQueue.push_back(item);
    // The id is noted now because ShowNextPopup removes the queue entry long before the ids are
    // sent.
    rewardIdsToDelete.push_back(item.id);
    LogInfo("Reward eklendi: ID = " + std::to_string(item.id));
  }
  if (!rewardQueue.empty()) ShowNextPopup();
}

void RewardManager::ShowNextPopup() {
  LogInfo("ShowNextPopup çağrıldı. Kalan: " + std::to_string(rewardQueue.size()));
  if (!rewardQueue.empty()) {
    // Copied first, since pop_front destroys the element.
    RewardItem reward = rewardQueue.front();
    rewardQueue.pop_front();
    SetShown(popupPanel, true);
    if (popupText) {
      popupText->text = reward.GetMessage();
      LogInfo("Yeni mesaj yüklendi: " + popupText->text);
    }
    if (SoundManager::Instance) SoundManager::Instance->PlayPopupSound("warning");
    return;
  }
  // With three rewards the fetch shows the first, two presses of OK show the others, and the third
  // press arrives here.
  LogInfo("Tüm ödüller okundu. Checked update başlıyor...");
  SetShown(popupPanel, false);
  if (!rewardIdsToDelete.empty()) StartCoroutine(MarkRewardsAsChecked());
}

void RewardManager::OnOkClicked() { ShowNextPopup(); }

Task RewardManager::MarkRewardsAsChecked() {
  // The text is built before the wait, so ids added while the request runs are not part of it.
  const std::string ids = RewardIdsText(rewardIdsToDelete);
  LogInfo("Gönderilen JSON (Checked Update): " + ids);
  // The session goes with the ids, so the server marks only this user's rewards.
  Form form;
  form.Add("reward_ids", ids).Add("lid", Prefs().GetString("lid", "")).Add("email", Prefs().GetString("email", ""));
  HttpResponse reply = co_await SendRequest(BackendPostForm(BackendUrl("mark_rewards_checked.php"), form));
  if (reply.success)
    LogInfo("✅ Rewards marked as checked: " + reply.body);
  else
    LogWarning("⚠️ Checked update failed: " + reply.error);
}

}  // namespace kestrova
