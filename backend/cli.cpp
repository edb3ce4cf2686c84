/*
 * Turns command-line arguments into server options, and runs two maintenance commands directly on
 * the database file: a draw pass and a simulated incoming transfer. The parsers stop at the first
 * problem and hand back its text, so a caller gets either a usable result or one error. Both
 * commands check that the file can be read before opening a Store on it, and return an exit code:
 * 0 when done, 2 for bad input or a store error, and 1 when there is no current raffle to end. The
 * caller passes in the time, so one value holds for a whole run.
 */
#include "backend/cli.h"

#include <fstream>

#include "backend/api_common.h"
#include "backend/wallet_address.h"
#include "platform/settings.h"

namespace kestrova::backend {

std::string Usage() {
  return "usage: kestrova-backend --settings FILE [--db FILE] [--listen HOST:PORT] [--seed FILE] "
         "[--tls-cert FILE --tls-key FILE] [--images DIR] [--public-url URL]\n"
         "       kestrova-backend draw --db FILE [--end daily|weekly|monthly]";
}

bool ParseListen(const std::string& text, std::string& host, int& port) {
  std::string h, p;
  if (!text.empty() && text[0] == '[') {
    auto close = text.find(']');
    // The length is tested before the character after the bracket is read; "[::1]" without a port
    // stops here.
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') return false;
    h = text.substr(1, close - 1);
    p = text.substr(close + 2);
  } else {
    auto colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    h = text.substr(0, colon);
    p = text.substr(colon + 1);
    // A colon left in the host means an IPv6 address without brackets, where the port cannot be
    // told from the last group, so "::1:80" is refused.
    if (h.find(':') != std::string::npos) return false;
  }
  auto n = ParseInt(p);
  // Port 0 is accepted, an empty host is not.
  if (h.empty() || !n || *n < 0 || *n > 65535) return false;
  host = h;
  port = static_cast<int>(*n);
  return true;
}

std::optional<std::string> ReadAppKey(const std::string& settingsPath, std::string& error) {
  // The app's own settings reader: the same file kind, the same checks and error texts (which
  // name the file and the member, never a value).
  SettingsResult r = LoadBuildSettings(settingsPath, {});
  if (!r.settings) {
    error = r.error;
    return std::nullopt;
  }
  return r.settings->app_key;
}

// Exactly one of help, error and options is the outcome. Help ends the parsing at once, before the
// required settings are looked for, but a faulty option ahead of it is reported first.
CliResult ParseCommandLine(const std::vector<std::string>& args) {
  CliResult out;
  ServerOptions o;
  o.db_path = kDefaultDbPath;
  o.port = kDefaultPort;
  std::string settings;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      out.help = true;
      return out;
    }
    static const char* withValue[] = {"--settings", "--db",      "--listen", "--seed",
                                      "--tls-cert", "--tls-key", "--images", "--public-url"};
    bool known = false;
    for (const char* f : withValue) known = known || a == f;
    if (!known) {
      out.error = "unknown option " + a;
      return out;
    }
    // An empty value counts as a missing one. The next argument is taken whatever it looks like,
    // so "--db --seed" names a database called "--seed".
    if (i + 1 >= args.size() || args[i + 1].empty()) {
      out.error = "option " + a + " needs a value";
      return out;
    }
    // Steps over the value, so the loop does not read it as an option.
    const std::string& v = args[++i];
    if (a == "--settings") settings = v;
    else if (a == "--db") o.db_path = v;
    else if (a == "--seed") o.seed_path = v;
    else if (a == "--tls-cert") o.tls_cert = v;
    else if (a == "--tls-key") o.tls_key = v;
    else if (a == "--images") o.images_dir = v;
    else if (a == "--public-url") {
      // rfind with position 0 can match only at the start, which makes it a prefix test.
      if (v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0) {
        out.error = "--public-url needs an http:// or https:// address, got " + v;
        return out;
      }
      // The stored base always ends in a slash, so a relative path can be appended as it is.
      o.public_base_url = v.back() == '/' ? v : v + "/";
    }
    else if (a == "--listen" && !ParseListen(v, o.host, o.port)) {
      out.error = "--listen needs HOST:PORT, got " + v;
      return out;
    }
  }
  if (settings.empty()) {
    out.error = "--settings FILE is required (it holds the app_key)";
    return out;
  }
  // True when just one of the two was given; neither or both is fine.
  if (o.tls_cert.empty() != o.tls_key.empty()) {
    out.error = "--tls-cert and --tls-key go together";
    return out;
  }
  // Opens each optional file once, so an unreadable one is reported by name here and not later on.
  for (const std::string* f : {&o.seed_path, &o.tls_cert, &o.tls_key}) {
    if (!f->empty() && !std::ifstream(*f)) {
      out.error = "cannot read " + *f;
      return out;
    }
  }
  // ReadAppKey fills out.error itself on failure. The options are set only after this last check,
  // so their presence means that all checks passed.
  auto key = ReadAppKey(settings, out.error);
  if (!key) return out;
  o.app_key = *key;
  out.options = std::move(o);
  return out;
}

std::optional<DrawCommand> ParseDrawCommand(const std::vector<std::string>& args, std::string& error) {
  DrawCommand c;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a != "--db" && a != "--end") {
      error = "unknown option " + a;
      return std::nullopt;
    }
    if (i + 1 >= args.size() || args[i + 1].empty()) {
      error = "option " + a + " needs a value";
      return std::nullopt;
    }
    const std::string& v = args[++i];
    if (a == "--db") {
      c.db_path = v;
    } else if (v == "daily" || v == "weekly" || v == "monthly") {
      // The same numbers as the recurrence rules that PeriodName reads.
      c.end_rule = v == "daily" ? 1 : v == "weekly" ? 2 : 3;
    } else {
      error = "--end needs daily, weekly or monthly, got " + v;
      return std::nullopt;
    }
  }
  if (!std::ifstream(c.db_path)) {
    error = "cannot read " + c.db_path;
    return std::nullopt;
  }
  return c;
}

int RunDrawCommand(const DrawCommand& command, int64_t now, std::FILE* out, std::FILE* err) {
  Store store;
  if (Status st = store.Open(command.db_path); !st) {
    std::fprintf(err, "kestrova-backend: %s\n", st.error.c_str());
    return 2;
  }
  // The early end comes before the draw pass and uses the same time, so the raffle ended here can
  // be drawn in the same run.
  if (command.end_rule != 0) {
    // The empty first name lets the rule serve as the index.
    static const char* kNames[] = {"", "daily", "weekly", "monthly"};
    auto ended = store.EndCurrentPeriodic(command.end_rule, now);
    if (!ended) {
      std::fprintf(err, "kestrova-backend: no current %s raffle to end\n", kNames[command.end_rule]);
      return 1;
    }
    std::fprintf(out, "ended raffle %lld (%s)\n", static_cast<long long>(*ended), kNames[command.end_rule]);
  }
  const auto drawn = store.DrawEnded(now);
  for (const DrawSummary& d : drawn)
    std::fprintf(out, "drew raffle %lld: %lld winners from %lld entries\n", static_cast<long long>(d.raffle_id),
                 static_cast<long long>(d.winners), static_cast<long long>(d.entry_rows));
  // Having nothing to draw is a normal result and still returns 0.
  if (drawn.empty()) std::fprintf(out, "no raffle to draw\n");
  return 0;
}

}  // namespace kestrova::backend

namespace kestrova::backend {

// message carries the text for either outcome: the recorded transfer on 0, the reason on 2.
int RunSimulateTransfer(const std::vector<std::string>& args, int64_t now, std::string& message) {
  const std::string usage =
      "usage: kestrova-backend simulate-transfer --db FILE (--address ADDRESS | --email EMAIL) --amount AMOUNT "
      "[--tx HASH]";
  std::string db, address, email, amount, tx;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Picks the variable an option fills; null marks an unknown option.
    std::string* slot = a == "--db" ? &db : a == "--address" ? &address : a == "--email" ? &email
                      : a == "--amount" ? &amount : a == "--tx" ? &tx : nullptr;
    if (!slot) {
      message = "unknown option " + a + "\n" + usage;
      return 2;
    }
    if (i + 1 >= args.size() || args[i + 1].empty()) {
      message = "option " + a + " needs a value";
      return 2;
    }
    *slot = args[++i];
  }
  // The two empty() results are equal when both address and email were given or neither was, so
  // this demands exactly one of them.
  if (db.empty() || amount.empty() || address.empty() == email.empty()) {
    message = usage;
    return 2;
  }
  // Six decimals reach down to a single micro-unit: "0.000001" becomes 1.
  auto micro = ParseAmountMicro(amount, 6);
  if (!micro || *micro <= 0) {
    message = "--amount needs a decimal above 0 with at most six decimals, got " + amount;
    return 2;
  }
  if (!std::ifstream(db)) {
    message = "cannot read " + db;
    return 2;
  }
  Store store;
  if (Status st = store.Open(db); !st) {
    message = st.error;
    return 2;
  }
  // The lookup has to wait until the store is open, as the address for an e-mail comes from the
  // database.
  if (address.empty()) {
    auto found = store.WalletAddressOfEmail(email);
    if (!found) {
      message = email + " has no deposit address yet (open the deposit popup in the app first)";
      return 2;
    }
    address = *found;
  }
  // A random hash stands in when none was given, and the closing message shows the one used.
  if (tx.empty()) tx = RandomHexToken(32);
  if (Status st = store.AddIncomingTransfer(address, *micro, tx, now); !st) {
    message = st.error;
    return 2;
  }
  message = "incoming transfer of " + MicroText(*micro) + " USDT to " + address + " recorded (tx " + tx + ")";
  return 0;
}

}  // namespace kestrova::backend
