// The profile's referral additions: the "My referrals" popup gets the invite link and the list of
// referred users (paged), and the invite hand-off from the periodic raffle panel presses the
// profile's referral button once.
#include "Scripts/missions/InviteNowScript.h"
#include "Scripts/missions/ReferralHistoryManager.h"
#include "Scripts/session/userDataScript.h"
#include "Scripts/startup/buttonScript.h"
#include "platform/services.h"
#include "scenes/RowStack.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"

namespace kestrova::scenes {

using namespace scenekit;

namespace {

constexpr float kRowWidth = 460;
constexpr float kRowHeight = 36;
constexpr float kRowGap = 4;
// Eleven rows of 36 + 4 make 440 units, so the list runs from 190 to 630 and ends just above the
// page buttons at 636.
constexpr int kRowsInView = 11;

// Writes the user's referral link into its label each time the popup opens.
class InviteLinkLabel : public Component {
 public:
  Ref<Text> label;
  void OnEnable() override {
    // Read again at each opening, so a code stored after the scene was built still shows up.
    // Without a stored code the label stays empty instead of showing a link that leads to no one.
    const std::string code = Prefs().GetString("ref_code", "");
    if (label) label->text = code.empty() ? "" : userDataScript::ReferralLink(code);
  }
};

// The columns start at 10, 264 and 360. The list itself sits at 20 in the popup, which is why the
// headers are placed at 30, 284 and 380; move them together.
GameObject* ReferralRow(Engine& e, GameObject* parent) {
  GameObject* row = Panel(e, parent, "ReferralRow", {0, 0, kRowWidth, kRowHeight}, palette::kBackground);
  Label(e, row, "EmailText", "", {10, 4, 250, 28}, 18, palette::kText, FontStyle::Normal, TextAlign::Left)->wrap = false;
  Label(e, row, "TicketText", "", {264, 4, 90, 28}, 18, palette::kText, FontStyle::Normal, TextAlign::Right);
  Label(e, row, "UsdtText", "", {360, 4, 90, 28}, 18, palette::kAccent, FontStyle::Normal, TextAlign::Right);
  return row;
}

}  // namespace

void AddProfileReferrals(Engine& e, GameObject* canvas, buttonScript* buttons) {
  // The popup has to be in myRefs before this call. Without it nothing at all is added, not even
  // the invite hand-off at the end.
  GameObject* popup = buttons ? buttons->myRefs.get() : nullptr;
  if (!popup) return;

  Label(e, popup, "InviteCaption", "Invite friends with your link:", {20, 80, 460, 28}, 18, palette::kMuted,
        FontStyle::Normal, TextAlign::Left);
  Text* link = Label(e, popup, "InviteLinkText", "", {20, 108, 460, 30}, 18, palette::kText, FontStyle::Bold,
                     TextAlign::Left);
  // The component goes on the popup itself, because its OnEnable has to follow the popup being
  // shown. The label is set only after the component exists, hence the null check there.
  popup->AddComponent<InviteLinkLabel>()->label = link;

  Label(e, popup, "UserHeader", "User", {30, 156, 240, 28}, 17, palette::kMuted, FontStyle::Bold, TextAlign::Left);
  Label(e, popup, "TicketHeader", "Tickets", {284, 156, 90, 28}, 17, palette::kMuted, FontStyle::Bold, TextAlign::Right);
  Label(e, popup, "UsdtHeader", "USDT", {380, 156, 90, 28}, 17, palette::kMuted, FontStyle::Bold, TextAlign::Right);
  GameObject* viewObj = Node(e, popup, "ReferralList", {20, 190, kRowWidth, kRowsInView * (kRowHeight + kRowGap)});
  auto* view = viewObj->AddComponent<ScrollView>();
  GameObject* content = Node(e, viewObj, "ReferralContent", {0, 0, kRowWidth, 0});
  auto* stack = content->AddComponent<RowStack>();
  stack->itemHeight = kRowHeight;
  stack->gap = kRowGap;
  view->content = content;
  view->pageUpButton = MakeButton(e, popup, "PreviousPage", "▲", {20, 636, 80, 48}, Color::Rgb(54, 64, 100));
  view->pageDownButton = MakeButton(e, popup, "NextPage", "▼", {400, 636, 80, 48}, Color::Rgb(54, 64, 100));
  Text* empty = Label(e, popup, "EmptyText", "", {20, 300, kRowWidth, 40}, 20, palette::kMuted);

  // On a shown object, so that the list is fetched when the scene starts.
  auto* referrals = Node(e, canvas, "ReferralHistory", {})->AddComponent<ReferralHistoryManager>();
  referrals->referralItemPrefab = [](Engine& en, GameObject* parent) { return ReferralRow(en, parent); };
  referrals->referralContent = content;
  referrals->emptyText = empty;

  // Found by object name, so the screen must have made its button before this call and under
  // exactly this name. If it is absent, the script gets a null button.
  GameObject* refsButton = canvas->FindChild("MyRefsButton");
  auto* invite = Node(e, canvas, "InviteNow", {})->AddComponent<InviteNowScript>();
  invite->referralButon = refsButton ? refsButton->GetComponent<Button>() : nullptr;
}

}  // namespace kestrova::scenes
