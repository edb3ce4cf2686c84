/*
 * Walks the sign-in scene through its steps against a scripted server: the e-mail check leads to a
 * password entry for known addresses or to a referral code and registration for new ones.
 * Registration shows the issued password once, and its OK button uploads the consent before the
 * home scene opens. The tests follow what each step sends, shows, logs and stores. The fixture's
 * helpers build on each other, from submitting an address up to a finished registration, and the
 * table tests reset the server before reusing them. Several tests also make sure that no password
 * reaches the log or the preference file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>

#include "platform/culture.h"
#include "tests/startup_account/account_fixture.h"

namespace kestrova::testing {
namespace {

const std::string kEmailInput = "Canvas/EmailStep/EmailInput";
const std::string kEmailStatus = "Canvas/EmailStep/EmailStatusText";
const std::string kRefInput = "Canvas/RefCodePanel/RefCodeInput";
const std::string kRefStatus = "Canvas/RefCodePanel/RefCodeStatusText";
const std::string kRandom = "Canvas/RefCodePanel/RandomRefButton";
const std::string kRefNext = "Canvas/RefCodePanel/NextButton";
const std::string kPasswordInput = "Canvas/PasswordEntryPanel/PasswordInput";
const std::string kPasswordStatus = "Canvas/PasswordEntryPanel/PasswordStatusText";
const std::string kErrorText = "Canvas/PasswordEntryPanel/ErrorText";
const std::string kIssued = "Canvas/PasswordPanel/PasswordText";

const char* kNoInternet = "No internet connection. Please check your network.";
// This text differs from the one above by a second blank after the full stop. Comparisons are
// exact, so the two must stay apart: the referral and registration steps use this one, while the
// e-mail, sign-in and random code steps use the other.
const char* kNoInternetTwoSpaces = "No internet connection.  Please check your network.";

class LoginTest : public AccountTest {
 protected:
  // This value is expected as device_id in the e-mail check and in the registration; android_id
  // comes from the bridge set up in the base fixture.
  LoginTest() { device->SetDeviceUniqueIdentifier("dev-0001"); }

  // Any route for the e-mail check must be in place before this call, because it returns only
  // after the request has been dealt with.
  void SubmitEmail(const std::string& text) {
    Get<InputField>(kEmailInput)->SetText(text);
    ASSERT_TRUE(Press("Canvas/EmailStep/LoginButton"));
    Settle();
  }
  // Opens the scene and passes the e-mail step with the check's answer.
  void ToStep(Reply checkAnswer, const std::string& email = "ann@example.com") {
    Open("loginScene");
    server.On("POST", kCheckEmail, std::move(checkAnswer));
    SubmitEmail(email);
  }
  // The assertion checks that the answer really opened the password entry. When it fails it leaves
  // only this helper, and the calling test goes on.
  void ToSignIn() {
    ToStep(Reply::Text("email exists"));
    ASSERT_TRUE(Shown("Canvas/PasswordEntryPanel"));
  }
  void ToRegistration() {
    ToStep(Reply::Text("new"));
    ASSERT_TRUE(Shown("Canvas/RefCodePanel"));
  }
  void SubmitPassword(const std::string& password) {
    Get<InputField>(kPasswordInput)->SetText(password);
    ASSERT_TRUE(Press("Canvas/PasswordEntryPanel/SubmitButton"));
    Settle();
  }
  // A fresh registration without a referral code up to the server's `reply`; the status line
  // holds "before" when the reply arrives.
  void RegisterWith(Reply reply) {
    // Everything is cleared before ToRegistration, which then adds the e-mail check route anew and
    // stores the address. A test that needs consent keys in the store cannot use this helper,
    // since it would delete them.
    prefs().DeleteAll();
    server.Reset();
    ClearLogs();
    ToRegistration();
    server.On("POST", kRegister, std::move(reply));
    // The marker tells a status line that was left alone from one that was emptied. It is written
    // after the e-mail step so that only the registration can change it.
    Get<Text>(kRefStatus)->text = "before";
    PressNext("");
  }
  void PressNext(const std::string& code) {
    Get<InputField>(kRefInput)->SetText(code);
    ASSERT_TRUE(Press(kRefNext));
    Settle();
  }
  // Single frames, waiting for the network between them, until `happened` holds after one; then
  // the scene at the end of that frame and one frame later. A load "at once" has happened by the
  // end of the frame that asked for it; one "in the background" takes one frame more.
  std::pair<std::string, std::string> ScenesAround(const std::function<bool()>& happened) {
    // After 500 frames without success the expectation below reports the failure, so a lost reply
    // cannot hang the test. A zero step keeps the frames from moving the scene's clock along while
    // the network is awaited.
    for (int i = 0; i < 500 && !happened(); ++i) {
      engine->http()->Wait(0.01);
      Step(0);
    }
    EXPECT_TRUE(happened());
    std::string first = engine->activeSceneName();
    Step(0);
    return {first, engine->activeSceneName()};
  }
  // Searches the raw file instead of asking for keys, so text stored under any name would be
  // found. Callers run Save first, so that the file holds the current values.
  std::string PrefsFileBytes() const {
    std::ifstream in(dataDir + "/prefs.sqlite", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// --- e-mail step

TEST_F(LoginTest, EmailStepChecksTheTextBeforeAnyRequest) {
  struct Case {
    const char* typed;
    bool interfaceUp;
    const char* status;
  };
  // Blank text counts as empty, and a display name or a domain without a dot counts as not valid.
  // The last row has a good address and is stopped by the missing network interface instead.
  const Case cases[] = {
      {"", true, "Email cannot be empty."},
      {"  \t ", true, "Email cannot be empty."},
      {"Ann <ann@example.com>", true, "Please enter a valid email address."},
      {"ann@example", true, "Please enter a valid email address."},
      {"ann example.com", true, "Please enter a valid email address."},
      {"ann@example.com", false, kNoInternet},
  };
  Open("loginScene");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    device->SetNetworkInterfaceAvailable(c.interfaceUp);
    SubmitEmail(c.typed);
    EXPECT_EQ(TextOf(kEmailStatus), c.status);
  }
  // The scene is opened once for all rows, so this one count covers them all: none may have sent a
  // request.
  EXPECT_EQ(server.RequestCount(), 0u);
  EXPECT_FALSE(prefs().HasKey("email"));
}

TEST_F(LoginTest, EmailCheckSendsTheTrimmedAddressWithBothDeviceIds) {
  Open("loginScene");
  server.On("POST", kCheckEmail, Reply::Text("new"));
  // The old text is there to show that a submit that succeeds empties the status line.
  Get<Text>(kEmailStatus)->text = "old message";
  // The outer blanks are removed, while capitals and the "+raffle" part must reach the server and
  // the store unchanged.
  SubmitEmail("  Ann.Lee+raffle@Example.com  ");
  auto sent = server.RequestsTo(kCheckEmail);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].form, (NameValues{{"email", "Ann.Lee+raffle@Example.com"},
                                  {"device_id", "dev-0001"},
                                  {"android_id", "a1b2c3d4e5f60718"}}));
  EXPECT_EQ(sent[0].Header("X-Auth-Key"), settings.app_key);
  EXPECT_EQ(TextOf(kEmailStatus), "");
  EXPECT_EQ(prefs().GetString("email"), "Ann.Lee+raffle@Example.com");
}

TEST_F(LoginTest, AnUnreadableAndroidIdIsSentEmpty) {
  // This must come before the scene is opened: the id is read as the scene starts, as the log line
  // checked right after Open shows.
  android.FailSecureSettings(true);
  Open("loginScene");
  EXPECT_TRUE(LoggedContaining("android_id could not be read"));
  server.On("POST", kCheckEmail, Reply::Text("new"));
  SubmitEmail("ann@example.com");
  auto sent = server.RequestsTo(kCheckEmail);
  ASSERT_EQ(sent.size(), 1u);
  // The names are compared too, because the server must still receive the field, only with an
  // empty value.
  EXPECT_EQ(sent[0].FieldNames(), (std::vector<std::string>{"email", "device_id", "android_id"}));
  EXPECT_EQ(sent[0].Field("android_id"), "");
}

TEST_F(LoginTest, EmailCheckAnswers) {
  struct Case {
    const char* name;
    Reply reply;
    const char* panel;   // shown afterwards, or nullptr for none
    const char* status;  // emailStatusText
    bool emailStored;
  };
  // After trimming, the answer is compared exactly: "email exists" opens the password entry, while
  // "Email exists" and even an empty body count as a new address. The address is stored at this
  // step only when it is new; for a known one that waits until sign-in has succeeded.
  const Case cases[] = {
      {"exists", Reply::Text("email exists"), "Canvas/PasswordEntryPanel", "", false},
      {"exists with a line break", Reply::Text("email exists\n"), "Canvas/PasswordEntryPanel", "", false},
      {"exists with blanks and CRLF", Reply::Text("  email exists\r\n"), "Canvas/PasswordEntryPanel", "", false},
      {"capital first letter is new", Reply::Text("Email exists"), "Canvas/RefCodePanel", "", true},
      {"new", Reply::Text("new"), "Canvas/RefCodePanel", "", true},
      {"empty is new", Reply::Text(""), "Canvas/RefCodePanel", "", true},
      {"device linked", Reply::Text("device exists"), nullptr,
       "This device is already linked to an account. Please enter the correct email to proceed.", false},
      // An unreachable or failing server is said on the step, in the log's words.
      {"server error", Reply::Text("oops", 500), nullptr, "API error: HTTP/1.1 500 Internal Server Error", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prefs().DeleteAll();
    // Drops the routes and requests of the case before, so ToStep can script its own answer to the
    // same path.
    server.Reset();
    ClearLogs();
    ToStep(c.reply);
    // Exactly the named panel may be up, and none at all when the row has nullptr. The other
    // panels are checked as hidden.
    for (const char* panel : {"Canvas/PasswordEntryPanel", "Canvas/RefCodePanel", "Canvas/BannedPanel"})
      EXPECT_EQ(Shown(panel), c.panel && std::string(panel) == c.panel) << panel;
    EXPECT_EQ(TextOf(kEmailStatus), c.status);
    EXPECT_EQ(prefs().HasKey("email"), c.emailStored);
    if (c.emailStored) {
      EXPECT_EQ(prefs().GetString("email"), "ann@example.com");
    }
  }
  // Relies on the server error being the last row, because each round clears the log at its start.
  EXPECT_TRUE(Logged(LogLevel::Error, "API error: HTTP/1.1 500 Internal Server Error"));
}

TEST_F(LoginTest, ABannedAnswerClearsTheWholeStore) {
  // A consent key and an old session are stored first, so that the checks below show the wipe
  // reaching keys that this step did not write.
  prefs().SetInt("AgreedTerms", 1);
  prefs().SetString("lid", "L-old");
  ToStep(Reply::Text("banned\n"));
  EXPECT_TRUE(Shown("Canvas/BannedPanel"));
  EXPECT_FALSE(prefs().HasKey("AgreedTerms"));
  EXPECT_FALSE(prefs().HasKey("lid"));
  EXPECT_FALSE(prefs().HasKey("email"));
  EXPECT_TRUE(Logged(LogLevel::Warning, "User is banned. Flow stopped."));
}

// --- sign-in

TEST_F(LoginTest, SignInStoresTheSessionAndOpensTheHomeScene) {
  prefs().SetInt("AgreedPrivacyPolicy", 1);
  prefs().SetInt("AgreedTerms", 1);
  ToSignIn();
  server.On("POST", kLogin, Reply::Text(" {\"status\":\"success\",\"lid\":\"L-42\"}\n"));
  // Unlike the address, the password is sent exactly as typed, with its leading and trailing
  // blanks. The blanks around the JSON reply do no harm.
  SubmitPassword(" pass word ");
  auto sent = server.RequestsTo(kLogin);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].form, (NameValues{{"email", "ann@example.com"}, {"password", " pass word "}}));
  EXPECT_EQ(sent[0].Header("X-Auth-Key"), settings.app_key);
  // Settle is enough to reach the home scene here, with no extra frames for a background load.
  EXPECT_EQ(Scene(), "MainScene");
  EXPECT_EQ(prefs().GetString("email"), "ann@example.com");
  EXPECT_EQ(prefs().GetString("lid"), "L-42");
  // Sign-in leaves the onboarding consent alone and never logs the password.
  EXPECT_TRUE(prefs().HasKey("AgreedPrivacyPolicy"));
  EXPECT_TRUE(prefs().HasKey("AgreedTerms"));
  EXPECT_FALSE(LoggedContaining("pass word"));
  // The store is written out first; otherwise the search could miss a value that was still only in
  // memory.
  prefs().Save();
  EXPECT_EQ(PrefsFileBytes().find("pass word"), std::string::npos);
}

TEST_F(LoginTest, SignInRefusalsShowTheWrongPasswordText) {
  const char* wrong = "Wrong password. Please try again.";
  struct Case {
    const char* name;
    Reply reply;
    const char* errorText;
  };
  // Success needs an object whose status is exactly "success" and whose lid is a non-empty string;
  // the number 42 is not converted. Anything else that parses gets the wrong password text, and so
  // does a blank body. Text that is not JSON leaves the error line empty. The 500 row has a good
  // body, which shows that the HTTP status is judged first.
  const Case cases[] = {
      {"refused", Reply::Json(R"({"status":"error","message":"Wrong email or password."})"), wrong},
      {"success without lid", Reply::Json(R"({"status":"success"})"), wrong},
      {"lid null", Reply::Json(R"({"status":"success","lid":null})"), wrong},
      {"lid empty", Reply::Json(R"({"status":"success","lid":""})"), wrong},
      {"lid a number", Reply::Json(R"({"status":"success","lid":42})"), wrong},
      {"status in capitals", Reply::Json(R"({"status":"Success","lid":"L1"})"), wrong},
      {"status not a string", Reply::Json(R"({"status":true,"lid":"L1"})"), wrong},
      {"not an object", Reply::Json(R"(["success"])"), wrong},
      {"empty body", Reply::Text("  \n"), wrong},
      {"not JSON", Reply::Text("<html>oops</html>"), ""},
      {"server error", Reply::Json(R"({"status":"success","lid":"L1"})", 500), "Server error."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prefs().DeleteAll();
    server.Reset();
    ToSignIn();
    server.On("POST", kLogin, c.reply);
    SubmitPassword("secret-pw");
    EXPECT_EQ(Scene(), "loginScene");
    EXPECT_EQ(TextOf(kErrorText), c.errorText);
    EXPECT_TRUE(Shown(kErrorText));
    EXPECT_FALSE(prefs().HasKey("lid"));
    // A refused sign-in must not leave half a session behind, so the address is checked as well as
    // the lid.
    EXPECT_FALSE(prefs().HasKey("email"));
  }
  // The loop does not clear the log, so this one check covers all the refusals.
  EXPECT_FALSE(LoggedContaining("secret-pw"));
}

TEST_F(LoginTest, SignInWithoutReachabilitySendsNothing) {
  ToSignIn();
  // The interface test alone does not stop this step: only the platform's reachability does.
  device->SetNetworkInterfaceAvailable(false);
  server.On("POST", kLogin, Reply::Json(R"({"status":"error"})"));
  SubmitPassword("pw");
  // The request is sent although the interface is reported as down. After reachability is gone,
  // the count below stays at one, which shows that the second try sent nothing.
  EXPECT_EQ(server.RequestsTo(kLogin).size(), 1u);
  EXPECT_EQ(TextOf(kPasswordStatus), "");

  device->SetReachability(NetworkReachability::NotReachable);
  SubmitPassword("pw");
  EXPECT_EQ(TextOf(kPasswordStatus), kNoInternet);
  EXPECT_EQ(server.RequestsTo(kLogin).size(), 1u);
}

// --- referral code and registration

TEST_F(LoginTest, ReferralStep) {
  struct Case {
    const char* name;
    const char* typed;
    std::optional<Reply> check;  // nullopt: no check request is expected
    const char* status;
    std::optional<std::string> registeredWith;  // referral_code of the registration, if one is sent
  };
  // Blank input skips the check and registers with an empty code. Typed text is trimmed, so "
  // GOOD1 " is checked and registered as "GOOD1". Only a JSON true in valid lets the registration
  // follow; the text "true" does not. A reply that is not JSON leaves the status line at "before".
  const Case cases[] = {
      {"blanks count as no code", "   ", std::nullopt, "", ""},
      {"no code", "", std::nullopt, "", ""},
      {"valid", "  GOOD1 ", Reply::Json(R"({"valid":true})"), "", "GOOD1"},
      {"not valid", "BAD", Reply::Json(R"({"valid":false})"), "Invalid referral code.", std::nullopt},
      {"valid missing", "BAD", Reply::Json(R"({})"), "Invalid referral code.", std::nullopt},
      {"valid as text", "BAD", Reply::Json(R"({"valid":"true"})"), "Invalid referral code.", std::nullopt},
      {"check fails", "X1", Reply::Text("nope", 404), "Network error. Please try again.", std::nullopt},
      {"not JSON", "X1", Reply::Text("valid"), "before", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.Reset();
    ToRegistration();
    // The second reset forgets the e-mail check, so only the requests made by pressing Next are
    // counted below.
    server.Reset();
    if (c.check) server.On("POST", kCheckRefCode, *c.check);
    // The registration is refused on purpose: the scene then stays on this step, and the failure
    // text shows that the registration was reached. For the rows that register, that text is
    // compared instead of the row's own status.
    server.On("POST", kRegister, Reply::Json(R"({"status":"error","message":"no"})"));
    Get<Text>(kRefStatus)->text = "before";
    PressNext(c.typed);
    auto checks = server.RequestsTo(kCheckRefCode);
    if (c.check) {
      ASSERT_EQ(checks.size(), 1u);
      EXPECT_EQ(checks[0].form, (NameValues{{"code", Trim(c.typed)}}));
      EXPECT_EQ(checks[0].Header("X-Auth-Key"), settings.app_key);
    } else {
      EXPECT_TRUE(checks.empty());
    }
    auto registrations = server.RequestsTo(kRegister);
    if (c.registeredWith) {
      ASSERT_EQ(registrations.size(), 1u);
      EXPECT_EQ(registrations[0].form, (NameValues{{"email", "ann@example.com"},
                                               {"referral_code", *c.registeredWith},
                                               {"device_id", "dev-0001"},
                                               {"android_id", "a1b2c3d4e5f60718"}}));
      EXPECT_EQ(TextOf(kRefStatus), "Registration failed. Try again.");
    } else {
      EXPECT_TRUE(registrations.empty());
      EXPECT_EQ(TextOf(kRefStatus), c.status);
    }
  }
}

TEST_F(LoginTest, ReferralAndRegistrationUseTheTwoSpaceNoInternetText) {
  ToRegistration();
  device->SetNetworkInterfaceAvailable(false);
  PressNext("CODE");
  EXPECT_EQ(TextOf(kRefStatus), kNoInternetTwoSpaces);
  // ToRegistration has already sent one request, so a count of one means that pressing Next added
  // none.
  EXPECT_EQ(server.RequestCount(), 1u);  // the e-mail check only

  // Reachability lost while the referral check is out: the registration stops before sending.
  device->SetOnline();
  // The reply is held so that the connection can be lost at a known moment, after the code check
  // has left and before its answer arrives. The answer is valid, so only the second connection
  // test can stop the registration.
  server.On("POST", kCheckRefCode, Reply::Held(Reply::Json(R"({"valid":true})")));
  Get<InputField>(kRefInput)->SetText("CODE");
  ASSERT_TRUE(Press(kRefNext));
  ASSERT_TRUE(PumpUntil([&] { return server.HeldCount() == 1; }));
  // The code check has passed its own connection test by now, so the text seen below comes from
  // the registration.
  device->SetReachability(NetworkReachability::NotReachable);
  server.Release();
  Settle();
  EXPECT_EQ(TextOf(kRefStatus), kNoInternetTwoSpaces);
  EXPECT_TRUE(server.RequestsTo(kRegister).empty());
}

TEST_F(LoginTest, RandomReferralCode) {
  ToRegistration();
  // The random code tests reachability alone.
  device->SetNetworkInterfaceAvailable(false);
  server.On("GET", kRandomRefCode, Reply::Text("  R4ND0M\n"));
  Get<Text>(kRefStatus)->text = "before";
  ASSERT_TRUE(Press(kRandom));
  Settle();
  auto sent = server.RequestsTo(kRandomRefCode);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Header("X-Auth-Key"), settings.app_key);
  // The server's text is trimmed before it goes into the input, and the button is switched off
  // once a code has been drawn.
  EXPECT_EQ(TextOf(kRefInput), "R4ND0M");
  EXPECT_EQ(TextOf(kRefStatus), "");
  EXPECT_FALSE(Get<Button>(kRandom)->interactable);

  // The drawn code is checked like a typed one; the button stays off when it is refused.
  device->SetOnline();
  server.On("POST", kCheckRefCode, Reply::Json(R"({"valid":false})"));
  ASSERT_TRUE(Press(kRefNext));
  // The refusal is given for the drawn code, and it does not make the random button usable again.
  Settle();
  EXPECT_EQ(server.RequestsTo(kCheckRefCode).at(0).Field("code"), "R4ND0M");
  EXPECT_EQ(TextOf(kRefStatus), "Invalid referral code.");
  EXPECT_FALSE(Get<Button>(kRandom)->interactable);
}

TEST_F(LoginTest, RandomReferralCodeFailures) {
  ToRegistration();
  device->SetReachability(NetworkReachability::NotReachable);
  ASSERT_TRUE(Press(kRandom));
  Settle();
  EXPECT_EQ(TextOf(kRefStatus), kNoInternet);
  EXPECT_TRUE(server.RequestsTo(kRandomRefCode).empty());

  device->SetOnline();
  // The failed draw must not put the body of the error reply into the input. The button stays
  // usable for another try, and the same sentence goes to the log and to the status line.
  server.On("GET", kRandomRefCode, Reply::Text("No referral code available.", 404));
  ASSERT_TRUE(Press(kRandom));
  Settle();
  EXPECT_TRUE(Logged(LogLevel::Error, "Random ref code error: HTTP/1.1 404 Not Found"));
  EXPECT_EQ(TextOf(kRefInput), "");
  EXPECT_TRUE(Get<Button>(kRandom)->interactable);
  EXPECT_EQ(TextOf(kRefStatus), "Random ref code error: HTTP/1.1 404 Not Found");
}

TEST_F(LoginTest, RegistrationShowsTheIssuedPasswordOnceAndStoresTheSession) {
  struct Case {
    const char* name;
    Reply reply;
    const char* shown;
  };
  // Blanks around the JSON are accepted, and so is a password sent as a number: 48213907 is shown
  // as the text "48213907".
  const Case cases[] = {
      {"text", Reply::Text("\n{\"status\":\"success\",\"password\":\"Qx7kP2mZ9w\",\"lid\":\"L-7\"}  "), "Qx7kP2mZ9w"},
      // An all-digit password sent as a number is still the one the account was given.
      {"number", Reply::Json(R"({"status":"success","password":48213907,"lid":"L-7"})"), "48213907"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegisterWith(c.reply);
    EXPECT_EQ(TextOf(kIssued), c.shown);
    EXPECT_TRUE(Shown("Canvas/PasswordPanel"));
    EXPECT_FALSE(Shown("Canvas/RefCodePanel"));
    EXPECT_EQ(TextOf(kRefStatus), "");
    // Address and lid are both stored before the OK button is pressed, while the scene stays put
    // so that the password can be read.
    EXPECT_EQ(prefs().GetString("email"), "ann@example.com");
    EXPECT_EQ(prefs().GetString("lid"), "L-7");
    EXPECT_EQ(Scene(), "loginScene");
    // The password lives in the label alone: not in the log, not in the preference file.
    EXPECT_FALSE(LoggedContaining(c.shown));
    prefs().Save();
    EXPECT_EQ(PrefsFileBytes().find(c.shown), std::string::npos);
  }
}

TEST_F(LoginTest, RegistrationRefusals) {
  const char* failed = "Registration failed. Try again.";
  struct Case {
    const char* name;
    Reply reply;
    const char* status;
    const char* log;
  };
  // Password and lid are both needed. The lid has to be a non-empty string, and the password must
  // be neither empty, null nor an object. An unreadable body leaves the status line alone, and an
  // HTTP error has its own text and log line.
  const Case cases[] = {
      {"refused", Reply::Json(R"({"status":"error","message":"Email already registered."})"), failed, "Unexpected response: "},
      {"password without lid", Reply::Json(R"({"password":"Pw12345678"})"), failed, "Unexpected response: "},
      {"lid without password", Reply::Json(R"({"lid":"L1"})"), failed, "Unexpected response: "},
      {"lid null", Reply::Json(R"({"password":"Pw12345678","lid":null})"), failed, "Unexpected response: "},
      {"lid empty", Reply::Json(R"({"password":"Pw12345678","lid":""})"), failed, "Unexpected response: "},
      {"lid a number", Reply::Json(R"({"password":"Pw12345678","lid":7})"), failed, "Unexpected response: "},
      {"password empty", Reply::Json(R"({"password":"","lid":"L1"})"), failed, "Unexpected response: "},
      {"password null", Reply::Json(R"({"password":null,"lid":"L1"})"), failed, "Unexpected response: "},
      {"password an object", Reply::Json(R"({"password":{"value":"Pw12345678"},"lid":"L1"})"), failed,
       "Unexpected response: "},
      {"empty body", Reply::Text(""), failed, "Unexpected response: "},
      {"not JSON", Reply::Text("<html>Pw12345678</html>"), "before", nullptr},
      {"server error", Reply::Text("Pw12345678", 502), "Server error. Please try again.",
       "Registration error: HTTP/1.1 502 Bad Gateway"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegisterWith(c.reply);
    EXPECT_EQ(TextOf(kRefStatus), c.status);
    EXPECT_TRUE(Shown("Canvas/RefCodePanel"));
    EXPECT_FALSE(Shown("Canvas/PasswordPanel"));
    // The label stays empty even when the reply did contain a password, so a half valid answer
    // shows nothing to the user.
    EXPECT_EQ(TextOf(kIssued), "");
    EXPECT_FALSE(prefs().HasKey("lid"));
    if (c.log) {
      // The expected line ends after the colon: the rejected body is left out because it may
      // contain a password. The check after this block searches the log for that password in all
      // rows.
      EXPECT_TRUE(Logged(LogLevel::Error, c.log));
    } else {
      EXPECT_FALSE(LoggedContaining("Unexpected response"));
    }
    EXPECT_FALSE(LoggedContaining("Pw12345678"));
  }
}

// --- confirmation and consent upload

TEST_F(LoginTest, ConsentUpload) {
  struct Case {
    const char* name;
    int privacy, terms;
    Reply reply;
    const char* privacySent;
    const char* termsSent;
    LogLevel level;
    const char* log;
  };
  // A consent is sent as "1" only when the stored number is exactly 1, so 2 and -1 both go out as
  // "0". The last row shows that a failed upload is logged as an error but holds nothing up.
  const Case cases[] = {
      {"both agreed", 1, 1, Reply::Json(R"({"status":"success"})"), "1", "1", LogLevel::Info,
       R"(Privacy/Terms update response: {"status":"success"})"},
      {"terms refused", 1, 0, Reply::Text("ok"), "1", "0", LogLevel::Info, "Privacy/Terms update response: ok"},
      {"only exactly 1 counts", 2, -1, Reply::Text("ok"), "0", "0", LogLevel::Info, "Privacy/Terms update response: ok"},
      {"upload fails", 1, 1, Reply::Text("down", 500), "1", "1", LogLevel::Error,
       "Privacy/Terms update failed: HTTP/1.1 500 Internal Server Error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prefs().DeleteAll();
    server.Reset();
    ClearLogs();
    // The consent keys go in after the store is emptied and before the scene runs, so the
    // registration steps are done by hand here instead of through RegisterWith.
    prefs().SetInt("AgreedPrivacyPolicy", c.privacy);
    prefs().SetInt("AgreedTerms", c.terms);
    ToRegistration();
    server.On("POST", kRegister, Reply::Json(R"({"status":"success","password":"Pw12345678","lid":"L-9"})"));
    server.On("POST", kConsent, c.reply);
    PressNext("");
    ASSERT_TRUE(Press("Canvas/PasswordPanel/OkButton"));
    Settle();
    auto sent = server.RequestsTo(kConsent);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].form, (NameValues{{"email", "ann@example.com"},
                                    {"lid", "L-9"},
                                    {"privacy_agreed", c.privacySent},
                                    {"terms_agreed", c.termsSent}}));
    EXPECT_EQ(sent[0].Header("X-Auth-Key"), settings.app_key);
    EXPECT_TRUE(Logged(c.level, c.log));
    // Both keys are deleted whatever the server answered, so a failed upload is not repeated
    // later. The session stays, and the home scene opens.
    EXPECT_FALSE(prefs().HasKey("AgreedPrivacyPolicy"));
    EXPECT_FALSE(prefs().HasKey("AgreedTerms"));
    EXPECT_EQ(Scene(), "MainScene");
    EXPECT_EQ(prefs().GetString("lid"), "L-9");
    // The issued password is not sent again by anything after registration.
    for (const auto& request : server.Requests()) EXPECT_EQ(request.body.find("Pw12345678"), std::string::npos);
  }
}

TEST_F(LoginTest, ConsentUploadWithoutReachabilityStaysForAnotherTry) {
  prefs().SetInt("AgreedPrivacyPolicy", 1);
  prefs().SetInt("AgreedTerms", 1);
  ToRegistration();
  server.On("POST", kRegister, Reply::Json(R"({"status":"success","password":"Pw12345678","lid":"L-9"})"));
  server.On("POST", kConsent, Reply::Text("ok"));
  PressNext("");
  // Reachability is taken away after the registration is complete, so only the consent upload can
  // notice it.
  device->SetReachability(NetworkReachability::NotReachable);
  ASSERT_TRUE(Press("Canvas/PasswordPanel/OkButton"));
  Settle();
  EXPECT_TRUE(Logged(LogLevel::Error, "No internet connection. Cannot update Privacy/Terms.  Please check your network."));
  EXPECT_TRUE(server.RequestsTo(kConsent).empty());
  // In contrast to a failed upload, an upload that was not sent keeps the consent and the password
  // panel, so the same button can be pressed again.
  EXPECT_TRUE(prefs().HasKey("AgreedPrivacyPolicy"));
  EXPECT_EQ(Scene(), "loginScene");
  EXPECT_TRUE(Shown("Canvas/PasswordPanel"));
  EXPECT_EQ(TextOf("Canvas/PasswordPanel/ConsentStatusText"),
            "No internet connection. Cannot update Privacy/Terms.  Please check your network.");

  // The second press finds the consent still stored and sends it once, which also opens the home
  // scene.
  device->SetOnline();
  ASSERT_TRUE(Press("Canvas/PasswordPanel/OkButton"));
  Settle();
  EXPECT_EQ(server.RequestsTo(kConsent).size(), 1u);
  EXPECT_EQ(Scene(), "MainScene");
}

TEST_F(LoginTest, SignInAndTheConsentUploadOpenTheHomeSceneAtOnce) {
  ToSignIn();
  server.On("POST", kLogin, Reply::Json(R"({"status":"success","lid":"L-42"})"));
  // The password is submitted by hand because SubmitPassword settles, which would run past the
  // very frame under test.
  Get<InputField>(kPasswordInput)->SetText("pw");
  ASSERT_TRUE(Press("Canvas/PasswordEntryPanel/SubmitButton"));
  auto [signedIn, after] = ScenesAround([&] { return prefs().HasKey("lid"); });
  EXPECT_EQ(signedIn, "MainScene") << "sign-in: in the frame that stored the session";

  // The second half needs an empty store: the lid left by the sign-in and the home scene would
  // otherwise blur what the registration does.
  prefs().DeleteAll();
  prefs().SetInt("AgreedPrivacyPolicy", 1);
  prefs().SetInt("AgreedTerms", 1);
  server.Reset();
  ToRegistration();
  server.On("POST", kRegister, Reply::Json(R"({"status":"success","password":"Pw12345678","lid":"L-9"})"));
  server.On("POST", kConsent, Reply::Text("ok"));
  PressNext("");
  ASSERT_TRUE(Press("Canvas/PasswordPanel/OkButton"));
  // The upload deletes the consent keys when its reply is handled, so their disappearance marks
  // the frame to look at. PressNext may settle before this, but nothing may settle after the OK
  // button is pressed.
  auto [uploaded, later] = ScenesAround([&] { return !prefs().HasKey("AgreedTerms"); });
  EXPECT_EQ(uploaded, "MainScene") << "consent upload: in the frame that deleted the consent keys";
}

TEST_F(LoginTest, MissingConsentSkipsTheUploadAndGoesOn) {
  struct Case {
    const char* name;
    bool privacy, terms;
  };
  // One key without the other counts as no consent at all. The upload is then skipped with a log
  // line, and the user still gets home with the session intact.
  const Case cases[] = {{"none", false, false}, {"privacy only", true, false}, {"terms only", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prefs().DeleteAll();
    server.Reset();
    ClearLogs();
    if (c.privacy) prefs().SetInt("AgreedPrivacyPolicy", 1);
    if (c.terms) prefs().SetInt("AgreedTerms", 1);
    ToRegistration();
    server.On("POST", kRegister, Reply::Json(R"({"status":"success","password":"Pw12345678","lid":"L-9"})"));
    PressNext("");
    ASSERT_TRUE(Press("Canvas/PasswordPanel/OkButton"));
    Settle();
    EXPECT_TRUE(server.RequestsTo(kConsent).empty());
    EXPECT_TRUE(LoggedContaining("Privacy/Terms agreement not found"));
    EXPECT_EQ(Scene(), "MainScene");
    EXPECT_EQ(prefs().GetString("lid"), "L-9");
  }
}

// --- typing preview

TEST_F(LoginTest, TypingPreviewFollowsTheFocusedInputAndMasksThePassword) {
  Open("loginScene");
  // In normal use these panels open one step at a time. Switching both on by hand makes all three
  // inputs usable at once, so the focus can move between them.
  Object("Canvas/RefCodePanel")->SetActive(true);
  Object("Canvas/PasswordEntryPanel")->SetActive(true);
  auto* email = Get<InputField>(kEmailInput);
  auto* password = Get<InputField>(kPasswordInput);
  auto* referral = Get<InputField>(kRefInput);
  const std::string preview = "Canvas/EnterPanel/EnterText";
  // The e-mail step lies under the other panels here, but its input still takes typing in this test.
  email->Focus();
  // One frame is needed for the panel to notice the focus, whereas typed text appears in the
  // preview right away.
  Step();
  EXPECT_TRUE(Shown("Canvas/EnterPanel"));
  ASSERT_TRUE(email->Type("ann@"));
  EXPECT_EQ(TextOf(preview), "ann@");

  // Moving the focus does not refresh the preview; the next change does.
  email->Blur();
  ASSERT_TRUE(password->Focus());
  Step();
  EXPECT_TRUE(Shown("Canvas/EnterPanel"));
  EXPECT_EQ(TextOf(preview), "ann@");
  // "pä55" is four characters but five bytes in UTF-8, so four stars show that the mask counts
  // characters. One backspace then leaves three.
  ASSERT_TRUE(password->Type("pä55"));
  EXPECT_EQ(TextOf(preview), "****");
  EXPECT_EQ(TextOf(preview), password->displayText());
  ASSERT_TRUE(password->Backspace());
  EXPECT_EQ(TextOf(preview), "***");

  password->Blur();
  ASSERT_TRUE(referral->Type("REF"));
  EXPECT_EQ(TextOf(preview), "REF");

  // With no input focused the panel hides and the preview is emptied.
  referral->Blur();
  Step();
  EXPECT_FALSE(Shown("Canvas/EnterPanel"));
  EXPECT_EQ(Get<Text>(preview)->text, "");
}

}  // namespace
}  // namespace kestrova::testing
