// The referral list on the profile, the masking of addresses, the install-referrer capture and
// the invite hand-off.
#include "Scripts/missions/InviteNowScript.h"
#include "Scripts/missions/ReferralHistoryManager.h"
#include "Scripts/missions/referrertest.h"
#include "platform/standins/install_referrer.h"
#include "tests/missions/mission_screen.h"

namespace kestrova::testing {
namespace {

constexpr const char* kRows = "Canvas/MyRefsPopup/ReferralList/ReferralContent";

class ReferralTest : public MissionScreenTest {
 protected:
  // The counterpart of Rows() for the referral list, with the same handling of destroyed rows and
  // a missing container.
  std::vector<GameObject*> ReferralRows() const {
    std::vector<GameObject*> out;
    if (GameObject* c = Object(kRows))
      for (GameObject* row : c->children())
        if (row->alive()) out.push_back(row);
    return out;
  }
};

// The first character is a whole UTF-8 character, so the two bytes of the ç stay together. Without
// an @ the text is returned as it is, and with two of them the part after the second is dropped.
// Masking a masked address changes nothing.
TEST(ReferralMaskEmail, KeepsTheFirstCharacterAndTheDomain) {
  // The last pair splits its literals after the escape, because a hex escape would otherwise take
  // the following letter a as another digit.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"alice@x.com", "a****@x.com"}, {"@x.com", "****@x.com"}, {"a@b@c", "a****@b"},
               {"abc", "abc"},                 {"", ""},                {"a****@x.com", "a****@x.com"},
               {"\xC3\xA7" "a@x.tr", "\xC3\xA7****@x.tr"}};
  for (const Case& c : cases) EXPECT_EQ(ReferralHistoryManager::MaskEmail(c.in), c.out) << c.in;
}

TEST_F(ReferralTest, RowsShowTicketsAndUsdtForTheFirstTwentyOnly) {
  json referrals = json::array();
  // 21 referrals, one more than the limit. Index 19, the twentieth, has its own amount of 0.5 to
  // show that the last row within the limit still gets its real value.
  for (int i = 0; i < 21; ++i)
    referrals.push_back({{"email", "user" + std::to_string(i) + "@example.com"},
                         {"ticket", i},
                         {"usdt", i == 19 ? 0.5 : 12},
                         {"created_at", "2027-01-01 10:00:00"}});
  server.On("POST", kReferrals, Reply::Json(json{{"status", "success"}, {"referrals", referrals}}.dump()));
  LoadScene("profileScene");
  ASSERT_TRUE(Settle());
  auto sent = server.RequestsTo(kReferrals);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].FieldNames(), (std::vector<std::string>{"email", "lid"}));
  EXPECT_EQ(sent[0].Header("X-Auth-Key"), settings.app_key);
  auto rows = ReferralRows();
  // The limit does not cut the list: the 21st referral still has a row, but its USDT column holds
  // a dash.
  ASSERT_EQ(rows.size(), 21u);
  EXPECT_EQ(TextIn(rows[0], "EmailText"), "u****@example.com");
  EXPECT_EQ(TextIn(rows[0], "UsdtText"), "12.00");
  EXPECT_EQ(TextIn(rows[19], "TicketText"), "19");
  EXPECT_EQ(TextIn(rows[19], "UsdtText"), "0.50");
  // The bytes are the UTF-8 form of an en dash.
  EXPECT_EQ(TextIn(rows[20], "UsdtText"), "\xE2\x80\x93");
  EXPECT_EQ(TextOf("Canvas/MyRefsPopup/EmptyText"), "");
}

// A failed load and an empty list must not look alike: a refused, broken or unreadable answer
// shows the error text, and only a successful reply with an empty array shows the empty text.
TEST_F(ReferralTest, FailuresLeaveTheListEmptySayingSoWithTheirLogLine) {
  struct Case {
    const char* what;
    Reply reply;
    LogLevel level;
    std::string log;
  } cases[] = {
      {"refused", Reply::Json(R"({"status":"error","message":"User not found"})"), LogLevel::Warning,
       R"(API yanıtı başarısız: {"status":"error","message":"User not found"})"},
      {"server error", Reply::Text("down", 502), LogLevel::Error, "API Hatası: "},
      {"dropped", Reply::Dropped(), LogLevel::Error, "API Hatası: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Two of the cases look for the same prefix, so a line left by the first would satisfy the
    // second.
    ClearLogs();
    server.ClearRoutes();
    server.On("POST", kReferrals, c.reply);
    LoadScene("profileScene");
    ASSERT_TRUE(Settle());
    bool found = false;
    // Level and prefix must match on the same line. For the refused reply the expected text
    // includes the whole body; for the transport errors only the fixed beginning is compared.
    for (const auto& l : logs()) found = found || (l.level == c.level && l.text.starts_with(c.log));
    EXPECT_TRUE(found) << c.log;
    EXPECT_TRUE(ReferralRows().empty());
    // Not the empty text: the user may well have referrals.
    EXPECT_EQ(TextOf("Canvas/MyRefsPopup/EmptyText"), ReferralHistoryManager::kErrorText);
  }
  server.ClearRoutes();
  // This answer arrives without an HTTP error, so the error text here depends on the failed parse
  // and not on the status.
  server.On("POST", kReferrals, Reply::Text("<html>busy</html>"));
  LoadScene("profileScene");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TextOf("Canvas/MyRefsPopup/EmptyText"), ReferralHistoryManager::kErrorText);
  server.ClearRoutes();
  server.On("POST", kReferrals, Reply::Json(R"({"status":"success","referrals":[]})"));
  LoadScene("profileScene");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TextOf("Canvas/MyRefsPopup/EmptyText"), ReferralHistoryManager::kEmptyText);

  // Earlier loads in this test did send requests. They are cleared so that the empty check below
  // speaks only for the load without an email.
  server.ClearRequests();
  prefs().DeleteKey("email");
  LoadScene("profileScene");
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(Logged(LogLevel::Warning, "Email veya LID bulunamadı."));
  EXPECT_TRUE(server.RequestsTo(kReferrals).empty());
}

// An empty value and a missing key are different results: "utm_source=" gives an empty string, no
// such key gives nullopt. The key must match in full, so "xutm_source" does not count, the first
// of two matches wins, and "%20" is not decoded.
TEST(InstallReferrerCode, IsTheUtmSourceValueAsWritten) {
  struct Case {
    std::optional<std::string> referrer;
    std::optional<std::string> code;
  } cases[] = {
      {"utm_source=ABC123&utm_medium=organic", "ABC123"},
      {"utm_medium=cpc&utm_source=XYZ", "XYZ"},
      {"utm_source=", ""},
      {"utm_medium=cpc", std::nullopt},
      {"", std::nullopt},
      {std::nullopt, std::nullopt},
      {"utm_source=a%20b", "a%20b"},
      {"&&utm_source=Q&utm_source=R", "Q"},
      {"xutm_source=A", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(referrertest::GetRefCodeFromReferrer(c.referrer), c.code) << c.referrer.value_or("<none>");
}

class ReferrerCheckTest : public AppFixture {
 protected:
  ReferrerCheckTest() { SetInstallReferrer(&client); }
  ~ReferrerCheckTest() override { SetInstallReferrer(nullptr); }
  // Adds a fresh component on each call while the preferences stay, which is how the tests imitate
  // a further start of the app.
  void RunCheck() {
    engine->Build([&] { engine->CreateObject("Referrer")->AddComponent<referrertest>(); });
    Step(0);
  }
  StandinInstallReferrer client;
};

// The order of the cases matters: the one that stores a code must come last, since after it no
// further request is made. An empty code is treated like a missing one and leaves ReferrerChecked
// unset, so the next start asks again.
TEST_F(ReferrerCheckTest, ACodeIsStoredOnceAndNeverAskedForAgain) {
  struct Case {
    const char* referrer;
    const char* log;
    bool stored;
  } cases[] = {
      {"utm_medium=organic", "Referral code bulunamadı.", false},
      {"utm_source=", "Referral code bulunamadı.", false},
      {"utm_source=ABC123&utm_medium=organic", "Referral Code: ABC123", true},
  };
  int asked = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.referrer);
    client.SetReferrer(c.referrer);
    RunCheck();
    // Each start so far must have asked exactly once more, giving 1, 2 and 3. After the loop the
    // count has to stay at 3.
    EXPECT_EQ(client.requests(), ++asked);
    EXPECT_TRUE(Logged(LogLevel::Info, std::string("Full Referrer: ") + c.referrer));
    EXPECT_TRUE(Logged(LogLevel::Info, c.log));
    EXPECT_EQ(prefs().GetInt("ReferrerChecked"), c.stored ? 1 : 0);
  }
  EXPECT_EQ(prefs().GetString("ReferralCode"), "ABC123");
  RunCheck();
  EXPECT_EQ(client.requests(), asked);
  EXPECT_TRUE(Logged(LogLevel::Info, "Referrer zaten alınmış: ABC123"));
}

TEST_F(ReferrerCheckTest, AnErrorStoresNothingAndTheNextStartAsksAgain) {
  client.Fail("SERVICE_UNAVAILABLE");
  RunCheck();
  EXPECT_TRUE(Logged(LogLevel::Error, "Referrer Error: SERVICE_UNAVAILABLE"));
  EXPECT_FALSE(prefs().HasKey("ReferrerChecked"));
  client.SetReferrer("utm_source=XYZ");
  // Set before the check starts, so that the answer is still outstanding when the next line looks
  // for its log.
  client.Hold(true);
  RunCheck();
  EXPECT_FALSE(Logged(LogLevel::Info, "Referral Code: XYZ"));  // the answer comes later
  client.Release();
  EXPECT_TRUE(Logged(LogLevel::Info, "Referral Code: XYZ"));
  // One request that failed and one that was held: the error did not count as a finished check.
  EXPECT_EQ(client.requests(), 2);
  // Already checked without a stored code: the log says so.
  prefs().DeleteKey("ReferralCode");
  // ReferrerChecked is still set from the XYZ answer. It decides that the check is over, even with
  // the code itself gone.
  RunCheck();
  EXPECT_TRUE(Logged(LogLevel::Info, "Referrer zaten alınmış: YOK"));
}

TEST_F(ReferralTest, TheInviteFlagPressesTheReferralButtonOnce) {
  server.On("POST", kReferrals, Reply::Json(R"({"status":"success","referrals":[]})"));
  prefs().SetInt("TriggerInviteAction", 1);
  LoadScene("ProfileScene");
  Step();
  EXPECT_TRUE(Shown("Canvas/MyRefsPopup"));
  // The default of -1 tells a stored 0 from a deleted key: the flag is reset, not removed.
  EXPECT_EQ(prefs().GetInt("TriggerInviteAction", -1), 0);
  // The second load finds the flag at 0, so the popup stays closed.
  LoadScene("ProfileScene");
  Step();
  EXPECT_FALSE(Shown("Canvas/MyRefsPopup"));

  // Handlers run as a press would, even on a button that takes no input now.
  int presses = 0;
  prefs().SetInt("TriggerInviteAction", 1);
  engine->Build([&] {
    Button* b = engine->CreateObject("Button")->AddComponent<Button>();
    b->interactable = false;
    b->onClick.Bind([&] { ++presses; });
    engine->CreateObject("Invite")->AddComponent<InviteNowScript>()->referralButon = b;
  });
  // Two frames follow, so a script that pressed the button again on its next frame would be caught
  // by the count of 1.
  Step();
  Step();
  EXPECT_EQ(presses, 1);
}

}  // namespace
}  // namespace kestrova::testing
