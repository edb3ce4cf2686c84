#include "backend/cli.h"

#include <fstream>

#include "backend/api_common.h"
#include "backend/wallet_address.h"
#include "platform/settings.h"

namespace kestrova::backend {

std::string Usage() {
  return "usage: kestrova-backend --settings FILE [--db FILE] [--listen HOST:PORT] [--seed FILE] "
         "[--tls-cert FILE --tls-key FILE] [--images DIR] [--public-url URL]";
}

bool ParseListen(const std::string& text, std::string& host, int& port) {
  std::string h, p;
  if (!text.empty() && text[0] == '[') {
    auto close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') return false;
    h = text.substr(1, close - 1);
    p = text.substr(close + 2);
  } else {
    auto colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    h = text.substr(0, colon);
    p = text.substr(colon + 1);
    if (h.find(':') != std::string::npos) return false;
  }
  auto n = ParseInt(p);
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
    if (i + 1 >= args.size() || args[i + 1].empty()) {
      out.error = "option " + a + " needs a value";
      return out;
    }
    const std::string& v = args[++i];
    if (a == "--settings") settings = v;
    else if (a == "--db") o.db_path = v;
    else if (a == "--seed") o.seed_path = v;
    else if (a == "--tls-cert") o.tls_cert = v;
    else if (a == "--tls-key") o.tls_key = v;
    else if (a == "--images") o.images_dir = v;
    else if (a == "--public-url") {
      if (v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0) {
        out.error = "--public-url needs an http:// or https:// address, got " + v;
        return out;
      }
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
  if (o.tls_cert.empty() != o.tls_key.empty()) {
    out.error = "--tls-cert and --tls-key go together";
    return out;
  }
  for (const std::string* f : {&o.seed_path, &o.tls_cert, &o.tls_key}) {
    if (!f->empty() && !std::ifstream(*f)) {
      out.error = "cannot read " + *f;
      return out;
    }
  }
  auto key = ReadAppKey(settings, out.error);
  if (!key) return out;
  o.app_key = *key;
  out.options = std::move(o);
  return out;
}

}  // namespace kestrova::backend

namespace kestrova::backend {

int RunSimulateTransfer(const std::vector<std::string>& args, int64_t now, std::string& message) {
  const std::string usage =
      "usage: kestrova-backend simulate-transfer --db FILE (--address ADDRESS | --email EMAIL) --amount AMOUNT "
      "[--tx HASH]";
  std::string db, address, email, amount, tx;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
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
  if (db.empty() || amount.empty() || address.empty() == email.empty()) {
    message = usage;
    return 2;
  }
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
  if (address.empty()) {
    auto found = store.WalletAddressOfEmail(email);
    if (!found) {
      message = email + " has no deposit address yet (open the deposit popup in the app first)";
      return 2;
    }
    address = *found;
  }
  if (tx.empty()) tx = RandomHexToken(32);
  if (Status st = store.AddIncomingTransfer(address, *micro, tx, now); !st) {
    message = st.error;
    return 2;
  }
  message = "incoming transfer of " + MicroText(*micro) + " USDT to " + address + " recorded (tx " + tx + ")";
  return 0;
}

}  // namespace kestrova::backend
