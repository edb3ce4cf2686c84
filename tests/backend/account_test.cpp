// Boot and session endpoints: settings, ban check, auto-login log, profile, e-mail check, sign-in,
// referral codes, registration and consent.
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "platform/crypto.h"
#include "tests/backend/backend_fixture.h"

namespace kestrova::backend::testing {
namespace {

TEST_F(BackendTest, SettingsReplyCarriesSixMembersWithExactTypes) {
  ServerSettings s;
  s.deposit_enabled = false;
  s.withdraw_enabled = true;
  s.maintenance_mode = true;
  s.deposit_disabled_message = "Deposits paused ✋";
  s.withdraw_disabled_message = "";
  s.maintenance_message = "Bakımdayız.";
  // The settings are stored through the running server, so the GET below must see them without a
  // restart.
  ASSERT_TRUE(server_->SetSettings(s));
  Reply r = Get("get_settings.php");
  ASSERT_EQ(r.status, 200);
  json j = r.Json();
  EXPECT_EQ(j["status"], "success");
  // Comparing whole objects catches an extra member as well as a missing one. Types count too,
  // since a json true equals neither 1 nor "1", and the empty message must arrive as "" and not be
  // left out.
  EXPECT_EQ(j["settings"], json({{"deposit_enabled", false},
                                 {"withdraw_enabled", true},
                                 {"maintenance_mode", true},
                                 {"deposit_disabled_message", "Deposits paused ✋"},
                                 {"withdraw_disabled_message", ""},
                                 {"maintenance_message", "Bakımdayız."}}));
  EXPECT_TRUE(j["settings"]["maintenance_mode"].is_boolean());
}

// The e-mail and the lid must belong to the same account: a right e-mail with a wrong or empty lid
// is "not_found", not an error status.
TEST_F(BackendTest, BanCheckMatchesThePair) {
  UserRecord ok = AddUser("Ok.User@example.com");
  UserRecord banned = AddUser("banned@example.com", "pw", 0, {}, true);
  UserRecord viaDevice = AddUser("device@example.com", "pw", 0, {{kDeviceId, "dev-bad"}});
  // This account carries no ban of its own. The ban is put on its device after the account exists,
  // and the check must still follow the link and answer "banned".
  ASSERT_TRUE(server_->store().SetDeviceBanned(kDeviceId, "dev-bad", true));
  struct Case {
    std::string email, lid, expected;
  } cases[] = {
      {ok.email, ok.lid, "active"},
      {"ok.user@example.com", ok.lid, "active"},  // the e-mail in any ASCII letter case
      {ok.email, ok.lid + "x", "not_found"},
      {ok.email, "", "not_found"},
      {banned.email, banned.lid, "banned"},
      {viaDevice.email, viaDevice.lid, "banned"},
  };
  for (const Case& c : cases) {
    Reply r = Post("isBanned.php", {{"email", c.email}, {"lid", c.lid}, {"app_version", "1.0.0"}});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.Json(), json({{"status", c.expected}})) << c.email << " / " << c.lid;
  }
}

// An unknown pair is a refusal inside a normal 200 reply, and it must leave no row behind, so the
// count stays at the one row of the first call.
TEST_F(BackendTest, AutoLoginLogAppendsARowForAKnownPairOnly) {
  UserRecord u = AddUser("auto@example.com");
  EXPECT_EQ(Post("auto_login_log.php", {{"email", u.email}, {"lid", u.lid}}).Json()["status"], "success");
  Reply unknown = Post("auto_login_log.php", {{"email", u.email}, {"lid", "nope"}});
  EXPECT_EQ(unknown.status, 200);
  EXPECT_EQ(unknown.Json()["status"], "error");
  EXPECT_EQ(server_->store().LoginLogCount("auto_login"), 1);
}

TEST_F(BackendTest, UserDataHasAllSevenMembersWithExactTypes) {
  UserRecord u = AddUser("profile@example.com", "pw", 42);
  // The store counts in millionths, and the reply rounds to four decimals: 123456 becomes 0.123456
  // and is sent as 0.1235.
  ASSERT_TRUE(server_->store().SetBalanceMicro(u.lid, 123456));  // 0.123456 USDT
  Reply r = Post("get_user_data.php", {{"email", u.email}, {"lid", u.lid}});
  ASSERT_EQ(r.status, 200);
  json j = r.Json();
  ASSERT_TRUE(j.is_object()) << r.body;
  // The members are counted before the lookups below, because operator[] on a json that isn't
  // const adds a null member for a missing key and would change the size.
  EXPECT_EQ(j.size(), 7u) << r.body;
  EXPECT_EQ(j["status"], "success");
  EXPECT_TRUE(j["message"].is_string());
  // The type is asserted by itself since get<double>() would convert an integer without complaint.
  ASSERT_TRUE(j["balance"].is_number_float());
  EXPECT_DOUBLE_EQ(j["balance"].get<double>(), 0.1235);
  ASSERT_TRUE(j["ticket"].is_number_integer());
  EXPECT_EQ(j["ticket"], 42);
  EXPECT_EQ(j["ref_code"], u.ref_code);
  EXPECT_EQ(j["lid"], u.lid);
  EXPECT_EQ(j["api_key"], u.api_key);
  EXPECT_EQ(u.api_key.size(), 64u);  // 256 bits as hex
}

// The four forms are a wrong lid, a wrong e-mail with a real lid, an empty pair and a banned
// account with its correct pair. Each is answered with 200, an error status and a message.
TEST_F(BackendTest, UserDataRefusalsCarryNoProfile) {
  UserRecord u = AddUser("who@example.com");
  UserRecord b = AddUser("gone@example.com", "pw", 0, {}, true);
  const Fields cases[] = {
      {{"email", u.email}, {"lid", "not-" + u.lid}},
      {{"email", "who@example.org"}, {"lid", u.lid}},
      {{"email", ""}, {"lid", ""}},
      {{"email", b.email}, {"lid", b.lid}},
  };
  for (const Fields& f : cases) {
    Reply r = Post("get_user_data.php", f);
    EXPECT_EQ(r.status, 200);
    json j = r.Json();
    EXPECT_EQ(j["status"], "error") << r.body;
    EXPECT_TRUE(j["message"].is_string());
    // contains() is used because operator[] would create the member it is asked for.
    EXPECT_FALSE(j.contains("lid")) << r.body;
    EXPECT_FALSE(j.contains("api_key")) << r.body;
  }
}

TEST_F(BackendTest, EmailCheckAppliesItsRulesInOrder) {
  AddUser("taken@example.com", "pw", 0, {{kDeviceId, "dev-taken"}});
  AddUser("other@example.com", "pw", 0, {{kDeviceId, "dev-other"}, {kAndroidId, "and-other"}});
  AddUser("banned@example.com", "pw", 0, {{kDeviceId, "dev-of-banned"}}, true);
  AddUser("a+b@example.com");
  // With this account in the store, a lookup that compared empty ids would find it, and the row
  // with a new e-mail and no ids would answer "device exists".
  AddUser("noids@example.com");  // registered without device ids
  // No account is linked to this id: a device ban holds by itself, and it is kept for the
  // android_id kind.
  ASSERT_TRUE(server_->store().SetDeviceBanned(kAndroidId, "and-banned", true));
  struct Case {
    const char* email;
    const char* device;
    const char* android;
    const char* expected;
  } cases[] = {
      {"banned@example.com", "", "", "banned"},                  // rule 1: banned account
      {"taken@example.com", "", "and-banned", "banned"},         // rule 1 before rule 2
      {"new@example.com", "dev-of-banned", "", "banned"},        // a banned account's device
      {"taken@example.com", "dev-other", "", "email exists"},    // rule 2 before rule 3
      {"taken@example.com", "dev-taken", "", "email exists"},
      {"a+b@example.com", "", "", "email exists"},               // '+' arrives as '+'
      {"new@example.com", "dev-taken", "", "device exists"},     // rule 3, by device_id
      {"new@example.com", "", "and-other", "device exists"},     // rule 3, by android_id
      {"new@example.com", "and-other", "", "new"},               // kinds are not mixed
      {"new@example.com", "", "", "new"},                        // empty ids never match
      {"Taken@example.com", "", "", "email exists"},             // in any ASCII letter case
      {"a b@example.com", "", "", "new"},
  };
  for (const Case& c : cases) {
    Reply r = Post("check_email.php", {{"email", c.email}, {"device_id", c.device}, {"android_id", c.android}});
    EXPECT_EQ(r.status, 200);
    // The reply is the bare word and not JSON, so the body is compared as it is.
    EXPECT_EQ(r.body, c.expected) << c.email << " " << c.device << " " << c.android;
  }
}

// This follows one new account through the whole path: registration issues a password and a lid,
// the password signs in, the lid opens the profile, and the device ids sent at registration then
// block a second account.
TEST_F(BackendTest, RegisterThenLoginWithTheIssuedPassword) {
  UserRecord referrer = AddUser("ref@example.com");
  Reply reg = Post("register_user.php", {{"email", "new.user+tag@example.com"},
                                         {"referral_code", referrer.ref_code},
                                         {"device_id", "dev-1"},
                                         {"android_id", "and-1"}});
  ASSERT_EQ(reg.status, 200);
  json j = reg.Json();
  // The status is asserted first, since a refused registration has neither of the two members read
  // below, and converting a null to a string throws.
  ASSERT_EQ(j.value("status", ""), "success") << reg.body;
  const std::string password = j["password"];
  const std::string lid = j["lid"];
  EXPECT_EQ(password.size(), 10u);
  for (char c : password) EXPECT_NE(kPasswordAlphabet.find(c), std::string_view::npos) << password;
  EXPECT_FALSE(lid.empty());

  auto stored = server_->store().FindUserByEmail("new.user+tag@example.com");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->lid, lid);
  // The referral code sent in the form is resolved to the referrer's id. The new account starts
  // with no tickets even though it was referred, and gets a code of its own.
  EXPECT_EQ(stored->referred_by, referrer.id);
  EXPECT_EQ(stored->tickets, 0);
  EXPECT_NE(stored->ref_code, referrer.ref_code);

  Reply login = Post("login.php", {{"email", "new.user+tag@example.com"}, {"password", password}});
  // Comparing the whole object also proves that the sign-in reply carries nothing besides the
  // status and the lid.
  EXPECT_EQ(login.Json(), json({{"status", "success"}, {"lid", lid}}));

  Reply profile = Post("get_user_data.php", {{"email", "new.user+tag@example.com"}, {"lid", lid}});
  EXPECT_EQ(profile.Json()["status"], "success");
  EXPECT_EQ(profile.Json()["ref_code"], stored->ref_code);

  // The devices are linked now.
  EXPECT_EQ(Post("check_email.php", {{"email", "x@example.com"}, {"device_id", ""}, {"android_id", "and-1"}}).body,
            "device exists");

  // Wrong, trimmed-looking or differently cased passwords are refused without a lid.
  for (const std::string& wrong : {password + " ", " " + password, std::string(), password.substr(1)}) {
    // The four variants add a space at either end, send nothing, or drop the first character, so a
    // server that trimmed passwords would let two of them in. Four failures stay below the ten
    // that lock an e-mail, so each one is refused for the password itself.
    json bad = Post("login.php", {{"email", "new.user+tag@example.com"}, {"password", wrong}}).Json();
    EXPECT_EQ(bad["status"], "error") << "'" << wrong << "'";
    EXPECT_TRUE(bad["message"].is_string());
    EXPECT_FALSE(bad.contains("lid"));
  }
}

TEST_F(BackendTest, IssuedCredentialsAreDistinct) {
  // A set drops duplicates, so its size reaches five only when all five values differ.
  std::set<std::string> passwords, lids, codes;
  for (int i = 0; i < 5; ++i) {
    std::string email = "u" + std::to_string(i) + "@example.com";
    // All five registrations send empty device ids and must still succeed, so an empty id can't
    // count as a device that is already linked.
    json j = Post("register_user.php", {{"email", email}, {"referral_code", ""}, {"device_id", ""}, {"android_id", ""}})
                 .Json();
    ASSERT_EQ(j["status"], "success");
    passwords.insert(j["password"].get<std::string>());
    lids.insert(j["lid"].get<std::string>());
    // The result is dereferenced without a test because the success asserted above means that the
    // account exists.
    codes.insert(server_->store().FindUserByEmail(email)->ref_code);
  }
  EXPECT_EQ(passwords.size(), 5u);
  EXPECT_EQ(lids.size(), 5u);
  EXPECT_EQ(codes.size(), 5u);
}

TEST_F(BackendTest, RegistrationRefusalsHaveNeitherPasswordNorLid) {
  UserRecord banned = AddUser("banned@example.com", "pw", 0, {}, true);
  AddUser("taken@example.com", "pw", 0, {{kDeviceId, "dev-taken"}});
  // This device is banned without belonging to an account, unlike dev-taken, so the two device
  // rows below are refused for different reasons.
  ASSERT_TRUE(server_->store().SetDeviceBanned(kDeviceId, "dev-banned", true));
  // Each row breaks one rule and leaves the other fields acceptable, so a registration that gets
  // through points at the rule named in why.
  struct Case {
    const char* why;
    Fields fields;
  } cases[] = {
      {"e-mail exists", {{"email", "taken@example.com"}, {"referral_code", ""}, {"device_id", ""}, {"android_id", ""}}},
      {"device linked", {{"email", "n1@example.com"}, {"referral_code", ""}, {"device_id", "dev-taken"}, {"android_id", ""}}},
      {"device banned", {{"email", "n2@example.com"}, {"referral_code", ""}, {"device_id", "dev-banned"}, {"android_id", ""}}},
      {"unknown code", {{"email", "n3@example.com"}, {"referral_code", "NOPE1234"}, {"device_id", ""}, {"android_id", ""}}},
      {"banned referrer", {{"email", "n4@example.com"}, {"referral_code", banned.ref_code}, {"device_id", ""}, {"android_id", ""}}},
      {"not an e-mail", {{"email", "plainly"}, {"referral_code", ""}, {"device_id", ""}, {"android_id", ""}}},
  };
  // The count is taken after the setup accounts are in, so it must be unchanged at the end: a
  // refusal may not leave a partly created account behind.
  const int64_t before = server_->store().UserCount();
  for (const Case& c : cases) {
    Reply r = Post("register_user.php", c.fields);
    EXPECT_EQ(r.status, 200) << c.why;
    json j = r.Json();
    EXPECT_EQ(j["status"], "error") << c.why;
    EXPECT_TRUE(j["message"].is_string()) << c.why;
    EXPECT_FALSE(j.contains("password")) << c.why;
    EXPECT_FALSE(j.contains("lid")) << c.why;
  }
  EXPECT_EQ(server_->store().UserCount(), before);
}

// The threads differ in device id, so the e-mail is the one thing they collide on. A lookup
// followed by a separate insert could let two of them pass; the check and the insert have to act
// as one step.
TEST_F(BackendTest, ParallelRegistrationsOfOneEmailCreateOneAccount) {
  constexpr int kPresses = 8;
  std::vector<std::thread> threads;
  // The vector has its full size before the threads start and each thread writes its own element,
  // so no lock is needed and nothing is reallocated under a running thread.
  std::vector<json> replies(kPresses);
  for (int i = 0; i < kPresses; ++i) {
    // i is captured by value because the loop changes it while the threads run. The captures by
    // reference stay valid until the join below.
    threads.emplace_back([&, i] {
      // One address, in two letter cases.
      replies[i] = Post("register_user.php", {{"email", i % 2 ? "twice@example.com" : "Twice@Example.com"}, {"referral_code", ""},
                                              {"device_id", "dev-" + std::to_string(i)}, {"android_id", ""}})
                       .Json();
    });
  }
  // The replies may be read only after all threads have finished.
  for (auto& t : threads) t.join();
  int successes = 0;
  std::string password, lid;
  // One reply has to be a success and the other seven plain errors; a reply without a status fails
  // the check too.
  for (const json& j : replies) {
    if (j.value("status", "") == "success") {
      ++successes;
      password = j["password"];
      lid = j["lid"];
    } else {
      EXPECT_EQ(j.value("status", ""), "error");
    }
  }
  EXPECT_EQ(successes, 1);
  EXPECT_EQ(server_->store().UserCount(), 1);
  // Either spelling may have won the race. Signing in with the lower-case one works in both cases,
  // and the lid must be the one given to the winner.
  EXPECT_EQ(Post("login.php", {{"email", "twice@example.com"}, {"password", password}}).Json()["lid"], lid);
}

TEST_F(BackendTest, LoginRefusesUnknownBannedAndRepeatedFailures) {
  AddUser("banned@example.com", "Right-Pass1", 0, {}, true);
  UserRecord u = AddUser("user@example.com", "Right-Pass1");
  // The banned account is tried with its right password, so the ban alone refuses it. The third
  // form has the name of an existing user under another domain, which is a different address.
  for (const Fields& f : {Fields{{"email", "nobody@example.com"}, {"password", "Right-Pass1"}},
                          Fields{{"email", "banned@example.com"}, {"password", "Right-Pass1"}},
                          Fields{{"email", "user@example.org"}, {"password", "Right-Pass1"}}}) {
    json j = Post("login.php", f).Json();
    EXPECT_EQ(j["status"], "error") << f[0].second;
    EXPECT_FALSE(j.contains("lid"));
  }
  // Ten wrong guesses lock the e-mail for a while, even for the right password.
  for (int i = 0; i < 10; ++i) Post("login.php", {{"email", u.email}, {"password", "guess" + std::to_string(i)}});
  // The right password is refused as well, so while the lock holds the answer doesn't depend on
  // the password.
  EXPECT_EQ(Post("login.php", {{"email", u.email}, {"password", "Right-Pass1"}}).Json()["status"], "error");
  EXPECT_EQ(Post("login.php", {{"email", "User@Example.com"}, {"password", "Right-Pass1"}}).Json()["status"], "error")
      << "the lock holds in any letter case";
  // The server takes its time from now_, so moving it on by 16 minutes ends the lock without
  // waiting.
  now_ += 16 * 60;
  EXPECT_EQ(Post("login.php", {{"email", u.email}, {"password", "Right-Pass1"}}).Json(),
            json({{"status", "success"}, {"lid", u.lid}}));
  // Of sixteen sign-in attempts, one succeeded. The three refused at the start, the ten guesses
  // and the two made during the lock must leave no row in the log.
  EXPECT_EQ(server_->store().LoginLogCount("login"), 1);
}

// Guesses sent all at once get no more tries than guesses sent one after another.
TEST_F(BackendTest, ParallelWrongPasswordsStillStopAtTheLimit) {
  UserRecord u = AddUser("target@example.com", "Right-Pass1");
  constexpr int kGuesses = 40;
  std::vector<std::thread> threads;
  std::vector<std::string> messages(kGuesses);
  for (int i = 0; i < kGuesses; ++i) {
    threads.emplace_back([&, i] {
      json j = Post("login.php", {{"email", u.email}, {"password", "guess" + std::to_string(i)}}).Json();
      // value() throws on a json that is not an object, and an exception leaving a thread ends the
      // whole program. An empty message is counted as neither wrong nor blocked and so fails the
      // sums below.
      messages[i] = j.is_object() ? j.value("message", "") : "";
    });
  }
  for (auto& t : threads) t.join();
  int wrong = 0, blocked = 0;
  for (const std::string& m : messages) {
    if (m == "Wrong email or password.") ++wrong;
    else if (m == "Too many attempts. Please try again later.") ++blocked;
  }
  // Exactly ten guesses may reach the password comparison, and the other thirty must be blocked.
  // If the server tested the limit first and counted the failure later, guesses running side by
  // side could all pass the test before any was counted, and this number would rise.
  EXPECT_EQ(wrong, 10);
  EXPECT_EQ(blocked, kGuesses - 10);
  // The failures of the parallel guesses add up to the same lock as guesses sent in turn, so the
  // right password is refused now.
  EXPECT_EQ(Post("login.php", {{"email", u.email}, {"password", "Right-Pass1"}}).Json()["status"], "error");
}

TEST_F(BackendTest, ReferralCodesAreValidOnlyForActiveUsers) {
  UserRecord active = AddUser("active@example.com");
  UserRecord banned = AddUser("banned@example.com", "pw", 0, {}, true);
  std::string lower = active.ref_code;
  // Codes are compared with their letter case, so the lowered copy must be invalid. This needs a
  // code with at least one capital letter, or the copy would equal the original.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  struct Case {
    std::string code;
    bool valid;
  } cases[] = {{active.ref_code, true}, {banned.ref_code, false}, {lower, false}, {"ZZZZ9999", false}};
  for (const Case& c : cases) {
    json j = Post("check_ref_code.php", {{"code", c.code}}).Json();
    // The type is asserted first because get<bool>() throws on anything that is not a boolean.
    ASSERT_TRUE(j["valid"].is_boolean()) << j.dump();
    EXPECT_EQ(j["valid"].get<bool>(), c.valid) << c.code;
  }
  // The random code is always one that passes the check.
  for (int i = 0; i < 5; ++i) {
    // One of the two users is banned, so there is a single code that may be returned. If both were
    // drawn with equal chance, five draws would miss the banned one just once in 32 runs.
    Reply r = Get("get_random_refcode.php");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, active.ref_code);
  }
}

TEST_F(BackendTest, RandomReferralCodeWithNoUsersIsNotFound) {
  // The normal reply is the bare code with no status member, so the HTTP status is what tells the
  // caller that there is none.
  EXPECT_EQ(Get("get_random_refcode.php").status, 404);
}

TEST_F(BackendTest, ConsentUploadChecksThePairAndIsIdempotent) {
  UserRecord u = AddUser("consent@example.com");
  // The second press sends the same values again and must succeed like the first, even though it
  // changes nothing in the account.
  for (int press = 0; press < 2; ++press) {
    Reply r = Post("update_privacy_terms.php",
                   {{"email", u.email}, {"lid", u.lid}, {"privacy_agreed", "1"}, {"terms_agreed", "0"}});
    EXPECT_EQ(r.Json(), json({{"status", "success"}})) << "press " << press;
  }
  auto stored = server_->store().FindUserByLid(u.lid);
  // The two flags are sent with different values, so storing them the wrong way round would show
  // here.
  EXPECT_EQ(stored->privacy_agreed, 1);
  EXPECT_EQ(stored->terms_agreed, 0);
  EXPECT_EQ(Post("update_privacy_terms.php",
                 {{"email", u.email}, {"lid", "other"}, {"privacy_agreed", "1"}, {"terms_agreed", "1"}})
                .Json()["status"],
            "error");
  // The pair is right this time, but "yes" is not one of the flag values, so the form counts as
  // malformed and gets a 400.
  EXPECT_EQ(Post("update_privacy_terms.php",
                 {{"email", u.email}, {"lid", u.lid}, {"privacy_agreed", "yes"}, {"terms_agreed", "1"}})
                .status,
            400);
}

}  // namespace
}  // namespace kestrova::backend::testing

namespace kestrova::backend::testing {
namespace {

// An account banned by itself, or through a device linked to it, is refused everywhere it is
// named, also when it comes from a device that was never seen (the ban is on the account).
TEST_F(BackendTest, BannedAccountsAreRefusedByEveryEndpointThatNamesThem) {
  NewRaffle raffle;
  // The raffle began an hour ago and ends in a day, so it is open at the test's time. With 50
  // tickets on each account, joining with one ticket can't fail for lack of tickets.
  raffle.name = "Gold";
  raffle.start_at = now_ - 3600;
  raffle.end_at = now_ + 86400;
  const int64_t raffleId = AddRaffle(raffle);
  UserRecord direct = AddUser("direct@example.com", "Right-Pass1", 50, {}, true);
  UserRecord viaDevice = AddUser("device@example.com", "Right-Pass1", 50, {{kDeviceId, "old-phone"}});
  // The ban comes after the account was linked to the phone. No request below names "old-phone",
  // so the server has to find the ban through the stored link.
  ASSERT_TRUE(server_->store().SetDeviceBanned(kDeviceId, "old-phone", true));
  UserRecord fine = AddUser("fine@example.com", "Right-Pass1", 50);

  // The endpoints take different fields and answer in different shapes, so each row brings a
  // function that builds its form for a given user and one that recognises a served request, be it
  // a JSON status or plain text.
  struct Endpoint {
    const char* file;
    std::function<Fields(const UserRecord&)> form;
    std::function<bool(const Reply&)> accepted;
  };
  auto success = [](const Reply& r) { return r.Json().value("status", "") == "success"; };
  const Endpoint endpoints[] = {
      {"login.php", [](const UserRecord& u) { return Fields{{"email", u.email}, {"password", "Right-Pass1"}}; },
       success},
      {"get_user_data.php", [](const UserRecord& u) { return Fields{{"email", u.email}, {"lid", u.lid}}; }, success},
      {"auto_login_log.php", [](const UserRecord& u) { return Fields{{"email", u.email}, {"lid", u.lid}}; }, success},
      {"isBanned.php",
       [](const UserRecord& u) { return Fields{{"email", u.email}, {"lid", u.lid}, {"app_version", "1.0.0"}}; },
       [](const Reply& r) { return r.Json().value("status", "") == "active"; }},
      {"check_email.php",
       [](const UserRecord& u) { return Fields{{"email", u.email}, {"device_id", "new-phone"}, {"android_id", "new-a"}}; },
       [](const Reply& r) { return r.body == "email exists"; }},
      {"update_privacy_terms.php",
       [](const UserRecord& u) {
         return Fields{{"email", u.email}, {"lid", u.lid}, {"privacy_agreed", "1"}, {"terms_agreed", "1"}};
       },
       success},
      {"update_progress.php",
       [](const UserRecord& u) {
         return Fields{{"lid", u.lid}, {"email", u.email}, {"type", "raffle"}, {"sub_type", ""}, {"amount", "1"}};
       },
       [](const Reply& r) { return r.Json().value("status", "") != "error"; }},
      {"join_raffle.php",
       [&](const UserRecord& u) {
         return Fields{{"raffle_id", std::to_string(raffleId)}, {"tickets", "1"}, {"lid", u.lid}};
       },
       success},
  };
  for (const Endpoint& e : endpoints) {
    SCOPED_TRACE(e.file);
    // The account in good standing goes first with the same form. This shows that the form itself
    // is valid, so the refusals that follow come from the ban.
    EXPECT_TRUE(e.accepted(Post(e.file, e.form(fine)))) << "an account in good standing is served";
    for (const UserRecord* u : {&direct, &viaDevice}) {
      Reply r = Post(e.file, e.form(*u));
      EXPECT_EQ(r.status, 200);
      // A refusal here means a 200 whose body doesn't pass the row's own test; isBanned.php, for
      // example, must answer something other than "active".
      EXPECT_FALSE(e.accepted(r)) << u->email << ": " << r.body;
    }
  }
  // All three accounts sent both a sign-in and an auto-login log, yet each log holds one row. A
  // refused request must not write to it.
  EXPECT_EQ(server_->store().LoginLogCount("auto_login"), 1) << "only the good account's";
  EXPECT_EQ(server_->store().LoginLogCount("login"), 1);
}

}  // namespace
}  // namespace kestrova::backend::testing

namespace kestrova::backend::testing {
namespace {

// One address in another ASCII letter case is the same account at every step that names it by
// e-mail: the e-mail check, sign-in, the session pair of each user endpoint. Other letters are
// not folded.
TEST_F(BackendTest, EmailsMatchInAnyAsciiLetterCase) {
  Reply reg = Post("register_user.php", {{"email", "Test.User+1@Example.com"}, {"referral_code", ""},
                                         {"device_id", "dev-t"}, {"android_id", "and-t"}});
  ASSERT_EQ(reg.Json().value("status", ""), "success") << reg.body;
  const std::string password = reg.Json()["password"];
  // The account is copied out of the store, so its lid, e-mail and api_key can be used as the
  // fixed reference for the whole test.
  const UserRecord plain = *server_->store().FindUserByLid(reg.Json()["lid"]);
  // This account gets the password issued to the other one, so the single login.php form in the
  // table works for both.
  const UserRecord zoe = AddUser("Zoë@Example.com", password);

  struct Spelling {
    const UserRecord* user;
    std::string email;
    bool matches;
  } spellings[] = {
      {&plain, "Test.User+1@Example.com", true},
      {&plain, "test.user+1@example.com", true},
      {&plain, "TEST.USER+1@EXAMPLE.COM", true},
      {&zoe, "zoë@example.com", true},
      {&zoe, "ZOë@EXAMPLE.COM", true},
      {&zoe, "ZOË@EXAMPLE.COM", false},  // Ë is not ë: only ASCII letters fold
  };
  // value() throws on a json array. The get_referrals.php row therefore tests is_array() before it
  // calls this.
  auto status = [](const Reply& r) { return r.Json().value("status", ""); };
  struct Endpoint {
    const char* file;
    std::function<Fields(const UserRecord&, const std::string&)> form;
    std::function<bool(const UserRecord&, const Reply&)> accepted;
    // What counts is whether it is empty: "yes" in the check_token.php row just switches the
    // header, and the key sent is that of the spelling's own user.
    std::string api_key_of;  // sent with X-API-KEY instead of the application key
  };
  auto pair = [](const UserRecord& u, const std::string& e) { return Fields{{"email", e}, {"lid", u.lid}}; };
  auto success = [&](const UserRecord&, const Reply& r) { return status(r) == "success"; };
  const Endpoint endpoints[] = {
      {"check_email.php",
       [](const UserRecord&, const std::string& e) { return Fields{{"email", e}, {"device_id", ""}, {"android_id", ""}}; },
       [](const UserRecord&, const Reply& r) { return r.body == "email exists"; }},
      {"login.php", [&](const UserRecord&, const std::string& e) { return Fields{{"email", e}, {"password", password}}; },
       [&](const UserRecord& u, const Reply& r) { return status(r) == "success" && r.Json()["lid"] == u.lid; }},
      {"isBanned.php",
       [](const UserRecord& u, const std::string& e) { return Fields{{"email", e}, {"lid", u.lid}, {"app_version", "1.0.0"}}; },
       [&](const UserRecord&, const Reply& r) { return status(r) == "active"; }},
      {"auto_login_log.php", pair, success},
      {"get_user_data.php", pair,
       [&](const UserRecord& u, const Reply& r) { return status(r) == "success" && r.Json()["lid"] == u.lid; }},
      {"update_privacy_terms.php",
       [](const UserRecord& u, const std::string& e) {
         return Fields{{"email", e}, {"lid", u.lid}, {"privacy_agreed", "1"}, {"terms_agreed", "1"}};
       },
       success},
      {"wallet_address_api.php", pair, success},
      {"get_user_raffles.php", pair, success},
      {"get_referrals.php", pair, [&](const UserRecord&, const Reply& r) { return r.Json().is_array() || status(r) == "success"; }},
      {"check_token.php", [](const UserRecord& u, const std::string& e) { return Fields{{"lid", u.lid}, {"email", e}}; },
       [&](const UserRecord&, const Reply& r) { return status(r) != "invalid"; }, "yes"},
  };
  for (const Endpoint& e : endpoints) {
    for (const Spelling& s : spellings) {
      SCOPED_TRACE(std::string(e.file) + " " + s.email);
      httplib::Headers headers = e.api_key_of.empty() ? KeyHeaders(Key::Good) : httplib::Headers{{"X-API-KEY", s.user->api_key}};
      Reply r = ToReply(Client()->Post(PathOf(e.file).c_str(), headers, FormEncode(e.form(*s.user, s.email)),
                                       "application/x-www-form-urlencoded"));
      // The comparison works both ways: a matching spelling must be served, and the one with a
      // capital Ë must be refused by each endpoint. The refusal may be another HTTP status or a
      // 200 with a refusing body, such as isBanned.php answering something other than "active".
      // accepted() runs only on a 200, so it isn't asked to parse an error page.
      EXPECT_EQ(r.status == 200 && e.accepted(*s.user, r), s.matches) << r.status << " " << r.body;
    }
  }

  // The mini-game's ad bonus names the user by lid and checks the e-mail it sends alike.
  Store& store = server_->store();
  // The store is called directly here. The check is limited to the e-mail comparison: it leaves
  // open whether the bonus is granted or turned down for another reason.
  EXPECT_NE(store.ClaimMinigameAdBonus(plain.lid, "TEST.user+1@example.COM", 1, RandomHexToken(8), now_).kind,
            MinigameOutcome::EmailMismatch);
  EXPECT_EQ(store.ClaimMinigameAdBonus(zoe.lid, "ZOË@EXAMPLE.COM", 1, RandomHexToken(8), now_).kind,
            MinigameOutcome::EmailMismatch);

  // Registration refuses the address in another case, and the first spelling stays the account's.
  const int64_t users = store.UserCount();
  for (const char* again : {"test.user+1@example.com", "TEST.USER+1@EXAMPLE.COM"}) {
    Reply r = Post("register_user.php", {{"email", again}, {"referral_code", ""}, {"device_id", ""}, {"android_id", ""}});
    // Neither spelling is the registered one, so an exact comparison would miss both. Matching the
    // whole reply also shows that no password or lid is given out.
    EXPECT_EQ(r.Json(), json({{"status", "error"}, {"message", "This email is already registered."}})) << again;
  }
  EXPECT_EQ(store.UserCount(), users);
  EXPECT_EQ(store.FindUserByLid(plain.lid)->email, "Test.User+1@Example.com");
  EXPECT_EQ(store.FindUserByEmail("tEST.uSER+1@eXAMPLE.cOM")->lid, plain.lid);
}

// A ban reaches the address in any letter case, at the e-mail check as at sign-in.
TEST_F(BackendTest, BansHoldInAnyLetterCase) {
  UserRecord banned = AddUser("Banned.One@Example.com", "Right-Pass1", 0, {}, true);
  EXPECT_EQ(Post("check_email.php", {{"email", "banned.one@example.com"}, {"device_id", ""}, {"android_id", ""}}).body,
            "banned");
  // The password is the right one, and the message is compared as well, so the refusal must come
  // from the ban and not from a failed lookup or a wrong password.
  EXPECT_EQ(Post("login.php", {{"email", "BANNED.ONE@EXAMPLE.COM"}, {"password", "Right-Pass1"}}).Json(),
            json({{"status", "error"}, {"message", "This account is banned."}}));
  EXPECT_EQ(Post("isBanned.php", {{"email", "banned.one@example.com"}, {"lid", banned.lid}, {"app_version", "1.0.0"}})
                .Json()["status"],
            "banned");
}

// The phone keeps the e-mail as the user typed it at sign-in and signs its rewarded ads over that
// spelling: a reward signed over the registered spelling or one the account signed in with is
// granted, one over a spelling never used is not.
TEST_F(BackendTest, RewardedAdsTakeTheSpellingTheAccountSignedInWith) {
  // The first number is the tickets paid for one rewarded ad, which the balance at the end of the
  // test relies on.
  ASSERT_TRUE(server_->store().SetAdReward({2, 0}));
  UserRecord u = AddUser("Ayla.K@Example.com", "Right-Pass1");
  // This sign-in is what makes the lower-case spelling acceptable below. Without it, the second
  // case would be refused like the third.
  ASSERT_EQ(Post("login.php", {{"email", "ayla.k@example.com"}, {"password", "Right-Pass1"}}).Json()["status"],
            "success");
  // The ad endpoints are called with the user's own api_key in X-API-KEY, in place of the
  // application key that the fixture's Post sends.
  auto adPost = [&](const char* file, const Fields& f) {
    return ToReply(Client()->Post(PathOf(file).c_str(), {{"X-API-KEY", u.api_key}}, FormEncode(f),
                                  "application/x-www-form-urlencoded"));
  };
  struct Case {
    const char* spelling;
    json expected;
  } cases[] = {
      {"Ayla.K@Example.com", "success"},   // as registered
      {"ayla.k@example.com", "success"},   // as signed in with
      {"AYLA.K@EXAMPLE.COM", "error"},     // never signed in with
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spelling);
    now_ += 60;  // past the server's cooldown
    // A reward needs a challenge token, and each round fetches a new one after moving the clock.
    // If the request is refused, value() gives an empty string and the assertion stops the test
    // there.
    const std::string challenge = adPost("get_ad_challenge.php", {{"device_id", "dev-1"}}).Json().value("token", "");
    ASSERT_FALSE(challenge.empty());
    // The timestamp is read from the same clock the server uses, so it is current on both sides.
    const std::string ts = std::to_string(now_.load()), nonce = RandomHex(16);
    // The signature is an HMAC-SHA256 keyed with the user's api_key over lid, e-mail, timestamp
    // and nonce, joined by '|'. The e-mail is not a field of the form, so the server can't read
    // which spelling was signed: it has to try those it knows for the account.
    Reply r = adPost("reward_ad.php", {{"device_id", "dev-1"},
                                       {"timestamp", ts},
                                       {"nonce", nonce},
                                       {"signature", ComputeHMACSHA256Hex(u.lid + "|" + c.spelling + "|" + ts + "|" + nonce, u.api_key)},
                                       {"challenge_token", challenge}});
    EXPECT_EQ(r.Json()["status"], c.expected) << r.body;
  }
  // Two of the three rewards are granted at two tickets each, and the account started with none,
  // which makes 4. The refused one must add nothing.
  EXPECT_EQ(server_->UserTickets(u.lid), 4);
}

// A database from before e-mails were folded may hold two accounts differing only by case: it
// opens (the index that folds is no unique one), and each account keeps signing in with its own
// spelling; a third spelling finds the one registered first.
TEST(LegacyEmails, TwoAccountsDifferingOnlyByCaseKeepWorking) {
  namespace fs = std::filesystem;
  // The random part of the name keeps runs at the same time from sharing a database file.
  const fs::path dir = fs::temp_directory_path() / ("kestrova-legacy-emails-" + RandomHexToken(6));
  fs::create_directories(dir);
  const std::string path = (dir / "backend.sqlite").string();
  UserRecord first, second;
  {
    // The block closes this store before the file is opened by another connection below.
    Store old;
    ASSERT_TRUE(old.Open(path));
    NewUser a{.email = "Legacy@Example.com", .password_hash = HashPassword("pass-A", 1000)};
    NewUser b{.email = "legacy@example.com", .password_hash = HashPassword("pass-B", 1000)};
    // AddUser accepts the second address although it differs from the first only by case, which
    // Register at the end of this test refuses. If an insert fails, value_or supplies an empty
    // record whose id 0 stops the test at the assertions.
    first = old.AddUser(a).value_or(UserRecord{});
    second = old.AddUser(b).value_or(UserRecord{});
    ASSERT_NE(first.id, 0);
    ASSERT_NE(second.id, 0);
  }
  {
    Db raw;  // the file as an earlier version left it
    ASSERT_TRUE(raw.Open(path));
    ASSERT_TRUE(raw.Exec("DROP INDEX users_by_email_nocase"));
  }
  Store store;
  // Opening has to work on a file that lacks the index and already holds two rows with the same
  // folded address.
  ASSERT_TRUE(store.Open(path));
  struct Case {
    std::string email;
    const UserRecord* owner;
    std::string password;
  } cases[] = {
      {"Legacy@Example.com", &first, "pass-A"},
      {"legacy@example.com", &second, "pass-B"},
      {"LEGACY@EXAMPLE.COM", &first, "pass-A"},  // no exact match: the first registered
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.email);
    auto login = store.FindLogin(c.email);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->lid, c.owner->lid);
    // The two passwords differ, so a hash taken from the other account would fail here.
    EXPECT_TRUE(VerifyPassword(c.password, login->password_hash));
    EXPECT_EQ(store.CheckEmail(c.email, "", ""), EmailCheck::EmailExists);
    EXPECT_EQ(store.FindUserByEmail(c.email)->id, c.owner->id);
  }
  // The pair names each account by its lid, whichever spelling comes with it.
  for (const UserRecord* u : {&first, &second}) {
    for (const char* e : {"Legacy@Example.com", "legacy@example.com"}) {
      // Each lid is tried with both spellings, including the other account's own. The folded
      // e-mail fits either account, so the lid has to decide.
      EXPECT_EQ(store.CheckBan(e, u->lid), BanState::Active) << e;
      EXPECT_EQ(store.FindUserByPair(e, u->lid)->id, u->id) << e;
    }
  }
  // This spelling equals neither stored one, so the refusal rests on folding. No third account may
  // join the two that are already there.
  RegisterOutcome again = store.Register({.email = "LEGACY@example.com", .password_hash = HashPassword("x", 1000)}, 0);
  EXPECT_FALSE(again.ok);
  EXPECT_EQ(again.message, "This email is already registered.");
  EXPECT_EQ(store.UserCount(), 2);
  fs::remove_all(dir);
}

// Anyone who knows a pair can send the auto-login log with every letter case of its e-mail: the
// account keeps only the newest spellings, the ones a rewarded-ad signature is tried with.
TEST(EmailSpellings, OnlyTheNewestAreKept) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("kestrova-spellings-" + RandomHexToken(6));
  fs::create_directories(dir);
  const std::string path = (dir / "backend.sqlite").string();
  // The twelve letters before the '@' give the loop below one letter for each bit it tests.
  const std::string registered = "abcdefghijkl@example.com";
  std::string newest;
  {
    Store store;
    ASSERT_TRUE(store.Open(path));
    UserRecord u = store.AddUser({.email = registered, .password_hash = HashPassword("p", 1000)}).value_or(UserRecord{});
    ASSERT_NE(u.id, 0);
    // Each number from 1 to 40 gives a different spelling, and starting at 1 leaves out the
    // registered one, which has no capitals.
    for (int i = 1; i <= 40; ++i) {
      std::string spelling = registered;
      for (int bit = 0; bit < 12; ++bit)
        if (i & (1 << bit)) spelling[bit] = static_cast<char>(spelling[bit] - 'a' + 'A');
      // The times rise with i, from 1001 to 1040, so the last spelling written is also the newest.
      ASSERT_TRUE(store.LogLogin(spelling, u.lid, "auto_login", 1000 + i));
      newest = spelling;
    }
  }
  {
    // The store is closed by now, and the table is read straight from the file, which shows what
    // was really kept there.
    Db raw;
    ASSERT_TRUE(raw.Open(path));
    // Forty spellings were logged and eight rows remain. The store holds a single account, so the
    // count over the whole table is the count for that account.
    EXPECT_EQ(Stmt(raw, "SELECT COUNT(*) FROM email_spellings").FirstInt(), 8);
    // The last spelling must be among the rows left, with its time 1000 + 40. Had the store kept
    // the first eight and turned later ones away, the count above would still be right but this
    // check would fail.
    EXPECT_EQ(Stmt(raw, "SELECT MAX(seen_at) FROM email_spellings WHERE email = ?").Bind(1, newest).FirstInt(), 1040);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kestrova::backend::testing
