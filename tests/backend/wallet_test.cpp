// Deposit addresses, deposit notices, withdrawals with held amounts, pending and history, the QR
// image service and the simulated transfer command.
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "backend/cli.h"
#include "backend/wallet_address.h"
#include "platform/core/image_decode.h"
#include "platform/qr.h"
#include "tests/backend/backend_fixture.h"

namespace kestrova::backend::testing {
namespace {

// Fixture for the wallet endpoints. It adds one user to the backend of the base fixture, and its
// helpers send the email and lid pair that the endpoints check together. Requests and replies
// carry amounts as decimal text, while the store keeps whole micro units, so 25.50 USDT is
// 25500000.
class WalletTest : public BackendTest {
 public:
  void SetUp() override {
    BackendTest::SetUp();
    user = AddUser("ann@example.com");
  }
  Fields Pair(const UserRecord& u) const { return {{"email", u.email}, {"lid", u.lid}}; }
  // The first request for a user issues the address and later ones return the same. A reply object
  // without the field gives an empty string, so a refusal shows up as a failed comparison in the
  // test.
  std::string Address(const UserRecord& u) { return Post("wallet_address_api.php", Pair(u)).Json().value("wallet_address", ""); }
  // A null u stands for the fixture's own user. Tests pass another record to withdraw for somebody
  // else, or a changed copy to send a pair that does not match.
  Reply Withdraw(const std::string& amount, const std::string& wallet, const UserRecord* u = nullptr) {
    const UserRecord& who = u ? *u : user;
    return Post("request_withdraw.php", {{"email", who.email}, {"lid", who.lid}, {"amount", amount}, {"wallet", wallet}});
  }
  // Reads the store directly, past the endpoints, so a wrong figure in a reply cannot hide a wrong
  // balance. The lid must belong to a stored user, because the lookup is dereferenced at once.
  int64_t Balance(const UserRecord& u) { return server_->store().FindUserByLid(u.lid)->balance_micro; }

  UserRecord user;
};

TEST_F(WalletTest, EachUserGetsOneAddressOfTheStatedFormat) {
  const std::string first = Address(user);
  EXPECT_EQ(first.size(), kAddressLength);
  EXPECT_TRUE(first.starts_with("ksv1"));
  EXPECT_TRUE(ValidWalletAddress(first));
  EXPECT_EQ(Address(user), first);
  UserRecord bob = AddUser("bob@example.com");
  EXPECT_NE(Address(bob), first);

  // The email is real but the lid is not its own, so the pair is refused as a whole. The address
  // must be present as an empty string: a missing field would read as null and fail the
  // comparison.
  json unknown = Post("wallet_address_api.php", {{"email", user.email}, {"lid", "other"}}).Json();
  EXPECT_EQ(unknown["status"], "error");
  EXPECT_EQ(unknown["wallet_address"], "");
  // A field left out is a malformed request and gets HTTP 400, unlike a wrong value, which is
  // answered in JSON. A wrong key gets 401 even with a correct pair.
  EXPECT_EQ(Post("wallet_address_api.php", {{"email", user.email}}).status, 400);
  EXPECT_EQ(Post("wallet_address_api.php", Pair(user), Key::Wrong).status, 401);
}

TEST_F(WalletTest, ConcurrentFirstRequestsAllGetTheSameAddress) {
  UserRecord fresh = AddUser("fresh@example.com");
  // Sized before the threads start, so that each thread writes to its own element and no lock is
  // needed.
  std::vector<std::string> got(16);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < got.size(); ++i) threads.emplace_back([&, i] { got[i] = Address(fresh); });
  for (auto& t : threads) t.join();
  // Equal strings collapse in the set, so a size of one means that the sixteen replies agree.
  // Sixteen empty strings would collapse as well, which is why the address itself is checked next.
  EXPECT_EQ(std::set<std::string>(got.begin(), got.end()).size(), 1u);
  EXPECT_TRUE(ValidWalletAddress(got[0]));
}

TEST_F(WalletTest, AddressChecksRefuseTypingMistakes) {
  const std::string a = NewWalletAddress();
  ASSERT_TRUE(ValidWalletAddress(a));
  std::string flipped = a;
  // The replacement depends on the character found there, so the text always changes. Index 10
  // lies behind the four-character prefix, and the length stays right, so neither of those can be
  // the reason for the refusal.
  flipped[10] = flipped[10] == 'a' ? 'b' : 'a';
  // One changed character, one address cut at 39 characters, one with a character too many, one
  // with another prefix before an intact rest, and the empty string.
  for (const std::string& bad : {flipped, a.substr(0, 39), a + "0", std::string("ksv2") + a.substr(4), std::string()}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ValidWalletAddress(bad));
  }
  std::string upper = a;
  upper[5] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[5])));
  // toupper leaves a digit as it is, and then the address is unchanged and still valid. The check
  // applies when the character at index 5 is a letter.
  if (upper != a) { EXPECT_FALSE(ValidWalletAddress(upper)); }
}

TEST_F(WalletTest, TheQrServiceDrawsACodeThatDecodesToItsData) {
  const std::string address = Address(user);
  // The first two cases reach the same service under two paths. The third covers query decoding:
  // in a+b%2fc%c3%a9 the plus becomes a space, %2f a slash, and %c3%a9 the two UTF-8 bytes of one
  // accented letter.
  struct Case {
    std::string path;
    std::string decoded;
  } cases[] = {
      {"/v1/create-qr-code/?size=200x200&data=" + address, address},
      {"/qr/v1/create-qr-code/?size=200x200&data=" + address, address},
      {"/v1/create-qr-code/?size=200x200&data=a+b%2fc%c3%a9", "a b/c\xC3\xA9"},
  };
  auto client = Client();
  client->set_url_encode(false);  // the query goes out exactly as the app writes it
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto r = ToReply(client->Get(c.path.c_str()));
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.content_type, "image/png");
    DecodedImage image = DecodeImage(r.body);
    // Must stop the test on failure, since the texture is dereferenced below.
    ASSERT_NE(image.texture, nullptr) << image.error;
    EXPECT_EQ(image.texture->width, 200);
    EXPECT_EQ(image.texture->height, 200);
    // Comparing with a list of one also requires that exactly one code is found in the picture.
    EXPECT_EQ(DecodeQrCodes(*image.texture), std::vector<std::string>{c.decoded});
  }
  // Empty data, a picture too small for any code, a size that is not a number, and data that does
  // not fit. The smallest QR code has 21 modules a side and holds at most 17 bytes, so the 26
  // bytes of the last case need at least 25 modules, more than 21 pixels can show.
  for (const char* bad : {"/v1/create-qr-code/?size=200x200&data=", "/v1/create-qr-code/?size=5x5&data=x",
                          "/v1/create-qr-code/?size=big&data=x", "/v1/create-qr-code/?size=21x21&data=too-long-for-so-few-pixels"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(ToReply(Client()->Get(bad)).status, 400);
  }
}

TEST_F(WalletTest, ANoticeFindsNewTransfersOnceAndTheDepositIsCreditedLater) {
  const std::string address = Address(user);
  // A notice that finds nothing is still taken and starts the cooldown, so the clock has to move
  // on before the next one.
  json none = Post("notify_deposit.php", Pair(user)).Json();
  EXPECT_EQ(none["status"], "not_found");

  ASSERT_TRUE(server_->store().AddIncomingTransfer(address, 25500000, "tx-1", now_));
  now_ += kDepositNoticeCooldownSeconds;
  Reply found = Post("notify_deposit.php", Pair(user));
  EXPECT_EQ(found.Json()["status"], "success") << found.body;
  json pending = Post("get_latest_pending_transactions.php", Pair(user)).Json();
  // created_at is the time of the notice, not of the transfer, which was recorded one cooldown
  // earlier.
  EXPECT_EQ(pending["deposit"],
            (json{{"amount", "25.50"}, {"status", "pending"}, {"created_at", FormatUtc(now_)}, {"tx_hash", "tx-1"},
                  {"wallet_address", address}}));
  EXPECT_TRUE(pending["withdraw"].is_null());

  // Too early: the seconds left, unquoted and last, and nothing the app's text test would take
  // for a success.
  now_ += 5;
  Reply wait = Post("notify_deposit.php", Pair(user));
  EXPECT_EQ(wait.Json()["status"], "wait");
  // Five of the 15 seconds have passed, so 10 remain, given as a number and not as text.
  EXPECT_EQ(wait.Json()["retry_after_seconds"], kDepositNoticeCooldownSeconds - 5);
  // The raw body is compared here because parsing would lose the position of the field and the
  // exact form of the number.
  EXPECT_TRUE(wait.body.ends_with("\"retry_after_seconds\":" + std::to_string(kDepositNoticeCooldownSeconds - 5) + "}"))
      << wait.body;
  EXPECT_EQ(wait.body.find("success"), std::string::npos);

  // The same transfer is not found twice.
  now_ += kDepositNoticeCooldownSeconds;
  Reply again = Post("notify_deposit.php", Pair(user));
  EXPECT_EQ(again.Json()["status"], "not_found");
  EXPECT_EQ(again.body.find("success"), std::string::npos);
  // Finding a transfer makes it a pending deposit but leaves the balance alone until the
  // confirmation time has passed.
  EXPECT_EQ(Balance(user), 0);

  // No further notice is needed. After the confirmation time the deposit is no longer pending and
  // the full 25500000 is on the balance.
  now_ += kDepositConfirmSeconds;
  json later = Post("get_latest_pending_transactions.php", Pair(user)).Json();
  EXPECT_TRUE(later["deposit"].is_null());
  EXPECT_EQ(Balance(user), 25500000);
  json history = Post("get_history.php", {{"lid", user.lid}, {"email", user.email}}).Json();
  // A completed deposit keeps the time of the notice that found it. The expected value therefore
  // walks the clock back over the confirmation time, the 5 seconds of the early notice and the
  // full cooldown after it.
  EXPECT_EQ(history["deposit_history"],
            json::array({{{"amount", "25.50"}, {"status", "completed"}, {"created_at", FormatUtc(now_ - kDepositConfirmSeconds - 5 - kDepositNoticeCooldownSeconds)}}}));
}

TEST_F(WalletTest, NoticeRefusalsNeverReadAsASuccess) {
  // Prepared here but applied after the loop, so the pairs in the table are refused for themselves
  // and not because deposits are off.
  ServerSettings off;
  off.deposit_enabled = false;
  off.deposit_disabled_message = "Deposits are paused.";
  struct Case {
    const char* what;
    Fields fields;
    const char* status;
  } cases[] = {
      {"unknown pair", {{"email", user.email}, {"lid", "nope"}}, "error"},
      {"empty pair", {{"email", ""}, {"lid", ""}}, "error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // These refusals come with HTTP 200, so the status code alone does not tell them from an
    // accepted notice. The raw body is searched for the same reason.
    Reply r = Post("notify_deposit.php", c.fields);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.Json()["status"], c.status);
    EXPECT_EQ(r.body.find("success"), std::string::npos);
  }
  ASSERT_TRUE(server_->SetSettings(off).ok);
  Reply disabled = Post("notify_deposit.php", Pair(user));
  // The whole reply is compared, which shows that the message from the settings is passed on
  // unchanged and no other field is added.
  EXPECT_EQ(disabled.Json(), (json{{"status", "disabled"}, {"message", "Deposits are paused."}}));
}

// The last second of the notice cooldown still waits; at the full cooldown a notice is taken (and
// starts the next cooldown). The backend's clock is the fixture's.
TEST_F(WalletTest, TheNoticeCooldownEndsAtItsLastSecond) {
  const std::string address = Address(user);
  // Times count from the last notice taken, not from the step before. With 15 seconds the notices
  // go out at 0, 1, 14, 15, 29 and 30. The one at 15 is taken although those at 1 and 14 were
  // refused, so a refused notice does not prolong the wait.
  struct Step {
    int64_t after_last_taken;
    const char* status;
    int64_t retry_after;  // when "wait"
  } steps[] = {
      {0, "not_found", 0},
      {1, "wait", kDepositNoticeCooldownSeconds - 1},
      {kDepositNoticeCooldownSeconds - 1, "wait", 1},
      {kDepositNoticeCooldownSeconds, "not_found", 0},
      {kDepositNoticeCooldownSeconds - 1, "wait", 1},
      {kDepositNoticeCooldownSeconds, "success", 0},
  };
  ASSERT_EQ(kDepositNoticeCooldownSeconds, 15);
  int64_t lastTaken = now_;
  for (const Step& step : steps) {
    now_ = lastTaken + step.after_last_taken;
    SCOPED_TRACE(std::to_string(step.after_last_taken) + " s after the last notice taken");
    // Recorded just before the step that should find it, because an earlier notice that was taken
    // would have picked it up.
    if (std::string(step.status) == "success") ASSERT_TRUE(server_->store().AddIncomingTransfer(address, 1000000, "tx-cd", now_));
    json r = Post("notify_deposit.php", Pair(user)).Json();
    EXPECT_EQ(r["status"], step.status) << r.dump();
    if (std::string(step.status) == "wait") {
      EXPECT_EQ(r["retry_after_seconds"], step.retry_after);
    } else {
      // A notice that found nothing counts as taken just like one that succeeded, so both move the
      // start of the cooldown.
      lastTaken = now_;
    }
  }
}

// A banned account, by itself or through a device linked to it, gets no deposit address, no notice
// and no withdrawal, and nothing it held moves; an account in good standing is served by each.
TEST_F(WalletTest, BannedAccountsAreRefusedByTheWalletEndpoints) {
  const std::string to = NewWalletAddress();
  UserRecord direct = AddUser("direct@example.com");
  // This account is never banned itself. It is refused through its device, which is banned below.
  UserRecord viaDevice = AddUser("device@example.com", "pw-Secret9", 0, {{kDeviceId, "old-phone"}});
  UserRecord never = AddUser("never@example.com");
  // The first two held an address, a transfer not yet noticed and a balance before the ban.
  for (const UserRecord* u : {&direct, &viaDevice}) {
    // Address must be called before the ban, since a banned account gets none. The third account
    // never asks for one, which lets the end of the test check that its refused request issued
    // nothing.
    ASSERT_TRUE(server_->store().AddIncomingTransfer(Address(*u), 3 * kMicrosPerUnit, "tx-" + u->lid, now_));
    ASSERT_TRUE(server_->store().SetBalanceMicro(u->lid, 20 * kMicrosPerUnit));
  }
  // Gives the account in good standing enough for the withdrawal of 5 that has to succeed.
  ASSERT_TRUE(server_->store().SetBalanceMicro(user.lid, 20 * kMicrosPerUnit));
  ASSERT_TRUE(server_->BanUser(direct.lid));
  ASSERT_TRUE(server_->BanUser(never.lid));
  ASSERT_TRUE(server_->store().SetDeviceBanned(kDeviceId, "old-phone", true));

  struct Endpoint {
    const char* file;
    // Builds the form for a given user, because the withdrawal needs two fields more than the
    // pair.
    std::function<Fields(const UserRecord&)> form;
  } endpoints[] = {
      {"wallet_address_api.php", [&](const UserRecord& u) { return Pair(u); }},
      {"notify_deposit.php", [&](const UserRecord& u) { return Pair(u); }},
      {"request_withdraw.php",
       [&](const UserRecord& u) { return Fields{{"email", u.email}, {"lid", u.lid}, {"amount", "5"}, {"wallet", to}}; }},
  };
  for (const Endpoint& e : endpoints) {
    SCOPED_TRACE(e.file);
    // No transfer was recorded for this user, so an accepted notice answers not_found where the
    // other two endpoints answer success.
    EXPECT_EQ(Post(e.file, e.form(user)).Json()["status"], e.file == std::string("notify_deposit.php") ? "not_found" : "success");
    for (const UserRecord* u : {&direct, &viaDevice, &never}) {
      Reply r = Post(e.file, e.form(*u));
      EXPECT_EQ(r.status, 200);
      EXPECT_EQ(r.Json()["status"], "banned") << u->email << ": " << r.body;
      EXPECT_EQ(r.body.find("success"), std::string::npos) << r.body;
    }
  }
  EXPECT_FALSE(server_->store().WalletAddressOfEmail(never.email)) << "no address issued to a banned account";
  for (const UserRecord* u : {&direct, &viaDevice}) {
    SCOPED_TRACE(u->email);
    // Exactly the 20 set before the ban: the transfer of 3 was not credited, which would give 23,
    // and the withdrawal of 5 was not held, which would leave 15.
    EXPECT_EQ(Balance(*u), 20 * kMicrosPerUnit);
    EXPECT_EQ(server_->store().WithdrawalCount(u->lid, "pending"), 0);
    // The transfer waits, unseen, for a notice the account may send once the ban is lifted.
    ASSERT_TRUE(server_->store().SetUserBanned(u->lid, false));
    // One account was held by its own ban and the other by the device, so both bans are lifted for
    // either. The clock has not moved since the refused notice, so the success that follows shows
    // that a refusal for a ban starts no cooldown.
    ASSERT_TRUE(server_->store().SetDeviceBanned(kDeviceId, "old-phone", false));
    EXPECT_EQ(Post("notify_deposit.php", Pair(*u)).Json()["status"], "success");
  }
}

TEST_F(WalletTest, WithdrawalsCheckTheAmountTheAddressAndTheBalance) {
  ASSERT_TRUE(server_->store().SetBalanceMicro(user.lid, 100 * kMicrosPerUnit).ok);
  const std::string to = NewWalletAddress();
  std::string wrongCheck = to;
  // Swaps one character near the end and keeps the length, so the address fails on its content.
  wrongCheck[39] = wrongCheck[39] == '0' ? '1' : '0';
  // The amounts fail at different stages. Text such as 12.345, with three decimals, is not
  // accepted as an amount; 0.50 is one, but below the minimum; 100.01 is above it, but one cent
  // over the balance. The wallets with a space or a line break inside show that just the ends are
  // trimmed.
  struct Case {
    std::string amount;
    std::string wallet;
    const char* message;
  } cases[] = {
      {"12.5.0", to, "Invalid amount."},    {"1e3", to, "Invalid amount."},    {"1,000.00", to, "Invalid amount."},
      {"12.345", to, "Invalid amount."},    {"-5", to, "Invalid amount."},     {"NaN", to, "Invalid amount."},
      {"", to, "Invalid amount."},          {"0", to, "Invalid amount."},
      {"0.50", to, "The minimum withdrawal is 1.00 USDT."},
      {"100.01", to, "Insufficient balance."},
      {"10", wrongCheck, "Invalid wallet address."},
      {"10", to.substr(0, 20) + " " + to.substr(20), "Invalid wallet address."},
      {"10", to.substr(0, 20) + "\n" + to.substr(20), "Invalid wallet address."},
      {"10", "TXyz' OR 1=1 --", "Invalid wallet address."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount + " " + c.wallet);
    json r = Withdraw(c.amount, c.wallet).Json();
    EXPECT_EQ(r["status"], "error");
    EXPECT_EQ(r["message"], c.message);
  }
  EXPECT_EQ(Balance(user), 100 * kMicrosPerUnit);
  EXPECT_EQ(server_->store().WithdrawalCount(user.lid, "pending"), 0);

  // Both decimal forms; the address trimmed.
  EXPECT_EQ(Withdraw("12,50", " " + to + "\r\n").Json(), (json{{"status", "success"}, {"message", "Withdrawal request received."}}));
  // The amount leaves the balance when the request is made, not when it is paid: 100 less 12.50
  // leaves 87.50.
  EXPECT_EQ(Balance(user), 87500000);
  json pending = Post("get_latest_pending_transactions.php", Pair(user)).Json();
  EXPECT_EQ(pending["withdraw"]["amount"], "12.50");
  EXPECT_EQ(pending["withdraw"]["wallet_address"], to);

  // The server's own cooldown, then the balance.
  json early = Withdraw("1", to).Json();
  EXPECT_EQ(early["status"], "error");
  EXPECT_EQ(early["message"], "Please wait 60 seconds before your next withdrawal.");
  // The full cooldown has to pass, or the next two requests would be answered with the wait and
  // never reach the balance check.
  now_ += kWithdrawCooldownSeconds;
  // Exactly the remaining balance may be withdrawn, down to zero.
  EXPECT_EQ(Withdraw("87.50", to).Json()["status"], "success");
  now_ += kWithdrawCooldownSeconds;
  EXPECT_EQ(Withdraw("1.00", to).Json()["message"], "Insufficient balance.");
  EXPECT_EQ(Balance(user), 0);
  EXPECT_EQ(server_->store().WithdrawalCount(user.lid, "pending"), 2);
}

TEST_F(WalletTest, WithdrawalsFollowTheSettingAndTheSession) {
  const std::string to = NewWalletAddress();
  ASSERT_TRUE(server_->store().SetBalanceMicro(user.lid, 50 * kMicrosPerUnit).ok);
  EXPECT_EQ(Withdraw("5", to, nullptr).Json()["status"], "success");
  UserRecord other = AddUser("other@example.com");
  // Changes the local copy alone. The stored account keeps its lid, so the email exists and the
  // pair still fails.
  other.lid = "wrong";
  EXPECT_EQ(Withdraw("5", to, &other).Json()["message"], "User not found.");
  ServerSettings off;
  off.withdraw_enabled = false;
  ASSERT_TRUE(server_->SetSettings(off).ok);
  // Moves past the cooldown that the first withdrawal started, so the refusal can come from
  // nothing but the setting.
  now_ += kWithdrawCooldownSeconds;
  EXPECT_EQ(Withdraw("5", to).Json()["message"], "Withdrawals are currently unavailable.");
  // The wallet field is missing, and that gives HTTP 400 even while withdrawals are switched off.
  EXPECT_EQ(Post("request_withdraw.php", {{"email", user.email}, {"lid", user.lid}, {"amount", "5"}}).status, 400);
}

TEST_F(WalletTest, TwentyConcurrentWithdrawalsOfTheWholeBalanceLeaveExactlyOnePending) {
  ASSERT_TRUE(server_->store().SetBalanceMicro(user.lid, 40 * kMicrosPerUnit).ok);
  const std::string to = NewWalletAddress();
  std::vector<json> replies(20);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < replies.size(); ++i) threads.emplace_back([&, i] { replies[i] = Withdraw("40.00", to).Json(); });
  for (auto& t : threads) t.join();
  int ok = 0;
  // A reply without a status counts as zero. The refused ones may name the cooldown or the
  // balance, depending on timing, so their messages are not compared.
  for (const json& r : replies) ok += r.value("status", "") == "success";
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(server_->store().WithdrawalCount(user.lid, "pending"), 1);
  // Had two requests read the balance before either wrote it, 80 would have been held against 40.
  // The count of pending rows and the zero balance together rule that out.
  EXPECT_EQ(Balance(user), 0);
}

TEST_F(WalletTest, PendingAndHistoryAnswerWithStringsNewestFirst) {
  ASSERT_TRUE(server_->store().SetBalanceMicro(user.lid, 30 * kMicrosPerUnit).ok);
  ASSERT_TRUE(server_->store().SetTickets(user.lid, 10).ok);
  const std::string to = NewWalletAddress();
  // Entries are added oldest first, so an answer in the order of insertion would fail. The numbers
  // are the tickets and the micro units of the entry; the mission has both and must appear in both
  // lists.
  ASSERT_TRUE(server_->store().AddHistoryEntry(user.lid, {"rewarded_ad", 5, 0, "Rewarded ad", now_ - 300}).ok);
  ASSERT_TRUE(server_->store().AddHistoryEntry(user.lid, {"mission", 2, 1500000, "Daily mission", now_ - 200}).ok);
  // With an empty description the income list falls back to the type, so its source reads
  // referral.
  ASSERT_TRUE(server_->store().AddHistoryEntry(user.lid, {"referral", 0, 250000, "", now_ - 100}).ok);
  NewRaffle gold;
  gold.name = "Gold";
  // Joining takes 3 of the 10 tickets, which the ticket history shows as -3.
  gold.ticket_cost = 3;
  int64_t raffle = AddRaffle(gold);
  ASSERT_EQ(Post("join_raffle.php", {{"raffle_id", std::to_string(raffle)}, {"tickets", "3"}, {"lid", user.lid}}).Json()["status"],
            "success");
  ASSERT_EQ(Withdraw("7.25", to).Json()["status"], "success");

  json h = Post("get_history.php", {{"lid", user.lid}, {"email", user.email}}).Json();
  EXPECT_EQ(h["status"], "success");
  EXPECT_EQ(h["deposit_history"], json::array());
  EXPECT_EQ(h["withdraw_history"],
            json::array({{{"amount", "7.25"}, {"wallet_address", to}, {"status", "pending"}, {"created_at", FormatUtc(now_)}}}));
  // Ticket amounts are text with an explicit sign for gains as well as losses. The referral
  // brought no tickets and is left out.
  EXPECT_EQ(h["ticket_history"],
            json::array({{{"type", "raffle_join"}, {"amount", "-3"}, {"description", "Raffle #" + std::to_string(raffle)}, {"created_at", FormatUtc(now_)}},
                         {{"type", "mission"}, {"amount", "+2"}, {"description", "Daily mission"}, {"created_at", FormatUtc(now_ - 200)}},
                         {{"type", "rewarded_ad"}, {"amount", "+5"}, {"description", "Rewarded ad"}, {"created_at", FormatUtc(now_ - 300)}}}));
  EXPECT_EQ(h["income_history"],
            json::array({{{"amount", "0.25"}, {"source", "referral"}, {"created_at", FormatUtc(now_ - 100)}},
                         {{"amount", "1.50"}, {"source", "Daily mission"}, {"created_at", FormatUtc(now_ - 200)}}}));

  for (const Fields& f : {Fields{{"email", ""}, {"lid", ""}}, Fields{{"email", user.email}, {"lid", "x"}}}) {
    EXPECT_EQ(Post("get_latest_pending_transactions.php", f).Json()["status"], "error");
    EXPECT_EQ(Post("get_history.php", f).Json()["status"], "error");
  }
}

TEST_F(WalletTest, RafflePrizesShowAsIncomeAndTickets) {
  NewRaffle money;
  money.name = "Money";
  // The raffle ended 10 seconds ago, so it is due for the draw, and the entries made 100 seconds
  // ago fall within its hour.
  money.start_at = now_ - 3600;
  money.end_at = now_ - 10;
  money.prizes = {{1, 5 * kMicrosPerUnit, "usdt"}};
  // A copy, so both raffles share the same times and differ in name and prize.
  NewRaffle tickets = money;
  tickets.name = "Tickets";
  tickets.prizes = {{1, 3 * kMicrosPerUnit, "ticket"}};
  const int64_t m = AddRaffle(money), t = AddRaffle(tickets);
  // The user is the sole entrant of each raffle, which makes the outcome certain although a winner
  // is drawn.
  ASSERT_TRUE(server_->store().AddEntry(m, user.lid, 1, 1, now_ - 100).ok);
  ASSERT_TRUE(server_->store().AddEntry(t, user.lid, 1, 1, now_ - 100).ok);
  server_->store().DrawEnded(now_);
  json h = Post("get_history.php", {{"lid", user.lid}, {"email", user.email}}).Json();
  EXPECT_EQ(h["income_history"],
            json::array({{{"amount", "5.00"}, {"source", "Raffle #" + std::to_string(m)}, {"created_at", FormatUtc(now_)}}}));
  // Stops the test unless there is exactly one entry, because the lines below index it.
  ASSERT_EQ(h["ticket_history"].size(), 1u) << h.dump();
  EXPECT_EQ(h["ticket_history"][0]["type"], "raffle_prize");
  EXPECT_EQ(h["ticket_history"][0]["description"], "Raffle #" + std::to_string(t));
  EXPECT_EQ(h["ticket_history"][0]["amount"].get<std::string>().substr(0, 1), "+");
}

// Text shows at least two decimals and up to six where they carry a value, without rounding. The
// second argument of the parser is the number of decimals allowed: a seventh one is refused, not
// cut off. The last amount would be 10^18 micro units, which still fits a signed 64-bit integer,
// so the limit is tighter than overflow.
TEST(WalletMoneyText, KeepsExactMicroUnits) {
  EXPECT_EQ(MicroText(12500000), "12.50");
  EXPECT_EQ(MicroText(123456), "0.123456");
  EXPECT_EQ(MicroText(-5000000), "-5.00");
  EXPECT_EQ(MicroText(0), "0.00");
  EXPECT_EQ(ParseAmountMicro("12,5", 2), 12500000);
  EXPECT_EQ(ParseAmountMicro("0.123456", 6), 123456);
  EXPECT_EQ(ParseAmountMicro("0.1234567", 6), std::nullopt);
  EXPECT_EQ(ParseAmountMicro("1000000000000", 2), std::nullopt);
}

TEST(SimulateTransferCommand, RecordsATransferThatTheNextNoticeFinds) {
  // The random suffix keeps runs at the same time out of each other's database.
  const auto dir = std::filesystem::temp_directory_path() / ("kestrova-sim-" + RandomHexToken(6));
  std::filesystem::create_directories(dir);
  const std::string db = (dir / "backend.sqlite").string();
  std::string address;
  {
    // Lives in its own block so that it is closed before the command opens the same file. The
    // address has to be issued here, because the command refuses an account that has none.
    Store store;
    ASSERT_TRUE(store.Open(db).ok);
    NewUser u;
    u.email = "sim@example.com";
    u.password_hash = HashPassword("pw", 1000);
    ASSERT_TRUE(store.AddUser(u));
    auto rec = store.FindUserByEmail(u.email);
    address = store.WalletAddress(u.email, rec->lid, kTestStart).address;
    ASSERT_FALSE(address.empty());
  }
  std::string message;
  EXPECT_EQ(RunSimulateTransfer({"--db", db, "--email", "sim@example.com", "--amount", "25,5", "--tx", "abc"}, kTestStart, message), 0)
      << message;
  EXPECT_EQ(message, "incoming transfer of 25.50 USDT to " + address + " recorded (tx abc)");
  // The transaction id may be left out.
  EXPECT_EQ(RunSimulateTransfer({"--db", db, "--address", address, "--amount", "1"}, kTestStart, message), 0) << message;
  // The address is found by the e-mail in any ASCII letter case, as sign-in finds the account.
  EXPECT_EQ(RunSimulateTransfer({"--db", db, "--email", "Sim@Example.COM", "--amount", "1", "--tx", "def"}, kTestStart, message), 0)
      << message;
  // Each refusal must return 2 and contain the given text. The first reuses the id abc with
  // another amount and is still a duplicate. Giving neither an email nor an address, or both at
  // once, brings up the usage text.
  struct Refusal {
    std::vector<std::string> args;
    const char* says;
  } refusals[] = {
      {{"--db", db, "--email", "sim@example.com", "--amount", "2", "--tx", "abc"}, "recorded before"},
      {{"--db", db, "--email", "nobody@example.com", "--amount", "2"}, "has no deposit address"},
      {{"--db", db, "--address", "ksv1nothing", "--amount", "2"}, "no user has the deposit address"},
      {{"--db", db, "--email", "sim@example.com", "--amount", "-2"}, "--amount needs"},
      {{"--db", db, "--amount", "2"}, "usage:"},
      {{"--db", db, "--email", "a", "--address", "b", "--amount", "2"}, "usage:"},
      {{"--db", (dir / "missing.sqlite").string(), "--email", "a", "--amount", "2"}, "cannot read"},
      {{"--bogus", "1"}, "unknown option --bogus"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.says);
    EXPECT_EQ(RunSimulateTransfer(r.args, kTestStart, message), 2);
    EXPECT_NE(message.find(r.says), std::string::npos) << message;
  }
  Store store;
  ASSERT_TRUE(store.Open(db).ok);
  auto rec = store.FindUserByEmail("sim@example.com");
  NoticeOutcome out = store.NotifyDeposit(rec->email, rec->lid, kTestStart);
  EXPECT_EQ(out.kind, NoticeOutcome::Found);
  // One notice gathers the three accepted transfers, 25.50 + 1 + 1 = 27.50. The exact sum also
  // shows that the refused commands recorded nothing.
  EXPECT_EQ(out.found_micro, 27500000);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kestrova::backend::testing
