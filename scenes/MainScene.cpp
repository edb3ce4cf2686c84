/*
 * Builds the home screen: a header with e-mail, balance and tickets, a card with the referral
 * details, and below them the shared navigation bar, raffle lists and popups. The labels start
 * empty or at "0" and are handed to one userDataScript, which is the only component here that
 * knows them. The shared parts are added last and bring their own wiring.
 */
#include "Scripts/session/userDataScript.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"

namespace kestrova::scenes {

using namespace scenekit;

void BuildMainScene(Engine& e) {
  GameObject* canvas = Panel(e, nullptr, "Canvas", {0, 0, kWidth, kHeight}, palette::kBackground);

  GameObject* header = Panel(e, canvas, "Header", {0, 0, kWidth, 150}, palette::kPanel);
  Text* email = Label(e, header, "EmailText", "", {20, 14, 500, 30}, 20, palette::kMuted, FontStyle::Normal, TextAlign::Left);
  Label(e, header, "BalanceCaption", "USDT", {20, 54, 120, 28}, 18, palette::kMuted, FontStyle::Normal, TextAlign::Left);
  Text* balance = Label(e, header, "BalanceText", "0", {20, 80, 240, 50}, 34, palette::kAccent, FontStyle::Bold, TextAlign::Left);
  Label(e, header, "TicketCaption", "Tickets", {300, 54, 220, 28}, 18, palette::kMuted, FontStyle::Normal, TextAlign::Right);
  Text* tickets = Label(e, header, "TicketText", "0", {300, 80, 220, 50}, 34, palette::kText, FontStyle::Bold, TextAlign::Right);

  GameObject* profile = Panel(e, canvas, "ProfileCard", {20, 170, 500, 170}, palette::kPanel);
  Label(e, profile, "RefCaption", "Your referral code", {16, 10, 300, 28}, 18, palette::kMuted, FontStyle::Normal, TextAlign::Left);
  Text* refCode = Label(e, profile, "RefCodeText", "", {16, 38, 468, 36}, 26, palette::kText, FontStyle::Bold, TextAlign::Left);
  Text* refLink = Label(e, profile, "RefCodeLinkText", "", {16, 80, 468, 30}, 18, palette::kMuted, FontStyle::Normal, TextAlign::Left);
  Text* lid = Label(e, profile, "LidText", "", {16, 122, 468, 30}, 16, palette::kMuted, FontStyle::Normal, TextAlign::Left);

  auto* data = Node(e, canvas, "UserData", {})->AddComponent<userDataScript>();
  // A list, unlike the other fields, so the same balance can be shown in several labels; this
  // screen has one.
  data->balanceTexts = {balance};
  data->ticketText = tickets;
  data->refCodeText = refCode;
  data->refCodeLinkText = refLink;
  data->lidText = lid;
  data->emailText = email;
  // The bar goes first so that the raffle popups, drawn later, cover it.
  AddNavigationBar(e, canvas);
  // From here on order decides what covers what: each part added later draws over the earlier
  // ones.
  AddRaffleList(e, canvas);
  AddPeriodicRaffles(e, canvas);
  AddRewardPopups(e, canvas);
  AddTicketPopup(e, canvas);
}

}  // namespace kestrova::scenes
