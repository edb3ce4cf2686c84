// The wallet endpoints (deposit address, deposit notice, withdrawal, pending, history) and the
// QR-code image service.
#include <qrencode.h>
#include <stb_image_write.h>

#include "backend/api_common.h"
#include "backend/utc_time.h"
#include "backend/wallet_address.h"
#include "platform/http.h"

namespace kestrova::backend {
namespace {

using httplib::Request;
using httplib::Response;

// Shared by the deposit and the withdrawal in the pending reply. The amount travels as decimal
// text, so the client does not receive it as a floating-point number.
json TxJson(const WalletTx& t) {
  return {{"amount", MicroText(t.amount_micro)},
          {"status", t.status},
          {"created_at", FormatUtc(t.created_at)},
          {"tx_hash", t.tx_hash},
          {"wallet_address", t.wallet_address}};
}

// Gains get an explicit plus and losses already have their minus: 5 gives "+5", -3 gives "-3" and
// 0 stays "0".
std::string TicketText(int64_t tickets) { return (tickets > 0 ? "+" : "") + std::to_string(tickets); }

// White space at both ends goes; anything else is the address as sent.
std::string TrimAscii(const std::string& s) {
  // b and e enclose the part to keep, with e one past its end. The range from '\t' to '\r' covers
  // tab, line feed, vertical tab, form feed and carriage return. For text that is all white space
  // b meets e, and the result is empty.
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || (s[b] >= '\t' && s[b] <= '\r'))) ++b;
  while (e > b && (s[e - 1] == ' ' || (s[e - 1] >= '\t' && s[e - 1] <= '\r'))) --e;
  return s.substr(b, e - b);
}

// 21 is the side, in modules, of the smallest QR symbol.
constexpr int kMinQrSide = 21;
// Bounds the pixel buffer in QrPng to 1000 x 1000, one million bytes at one byte per pixel.
constexpr int kMaxQrSide = 1000;
constexpr size_t kMaxQrData = 1024;

// "WxH" with both sides in range; nullopt otherwise.
std::optional<std::pair<int, int>> ParseSize(const std::string& text) {
  auto x = text.find('x');
  if (x == std::string::npos) return std::nullopt;
  auto w = ParseInt(text.substr(0, x)), h = ParseInt(text.substr(x + 1));
  // The range is tested on the parsed values, before the casts to int, so the casts cannot cut
  // anything off.
  if (!w || !h || *w < kMinQrSide || *h < kMinQrSide || *w > kMaxQrSide || *h > kMaxQrSide) return std::nullopt;
  return std::pair<int, int>{static_cast<int>(*w), static_cast<int>(*h)};
}

// Write callback for stb_image_write; context is the std::string that QrPng passes in. It appends,
// so the output may come in one piece or several.
void AppendPng(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

}  // namespace

// Draws the code centred in a white width by height image. The result is nullopt for data that is
// empty, too long or not encodable, for an image too small for the code, and for a failed PNG
// write.
std::optional<std::string> QrPng(const std::string& data, int width, int height) {
  if (data.empty() || data.size() > kMaxQrData) return std::nullopt;
  // Version 0 lets the library pick the smallest symbol that holds the data at level M. The length
  // is passed explicitly, so zero bytes in the data do not end it.
  QRcode* code = QRcode_encodeData(static_cast<int>(data.size()), reinterpret_cast<const unsigned char*>(data.data()),
                                   0, QR_ECLEVEL_M);
  if (!code) return std::nullopt;
  const int modules = code->width + 8;  // a quiet zone of four modules on each side
  const int side = std::min(width, height);
  // Whole pixels per module keep the edges sharp. With 25 modules in 200x200, 200 / 33 gives 6
  // pixels each, so the code is 150 wide and starts at 25, just beyond the 24 pixels of quiet
  // zone.
  const int scale = side / modules;
  if (scale < 1) {
    // The symbol belongs to this function from here on, so this early return has to free it too.
    QRcode_free(code);
    return std::nullopt;
  }
  // Every pixel starts white, so the loop below paints dark modules only, and the margin needs no
  // drawing.
  std::vector<unsigned char> grey(static_cast<size_t>(width) * static_cast<size_t>(height), 255);
  const int ox = (width - code->width * scale) / 2, oy = (height - code->width * scale) / 2;
  // The lowest bit of a module's byte tells dark from light; the other bits describe its role and
  // are masked off. Each dark module becomes a square of scale by scale pixels.
  for (int y = 0; y < code->width; ++y)
    for (int x = 0; x < code->width; ++x)
      if (code->data[y * code->width + x] & 1)
        for (int dy = 0; dy < scale; ++dy)
          std::fill_n(&grey[static_cast<size_t>(oy + y * scale + dy) * width + ox + x * scale], scale, 0);
  // The module data is not read after this point.
  QRcode_free(code);
  std::string png;
  // One grey channel, with rows exactly width bytes apart.
  if (!stbi_write_png_to_func(AppendPng, &png, width, height, 1, grey.data(), width)) return std::nullopt;
  return png;
}

void Api::InstallWalletRoutes(httplib::Server& svr) {
  const std::string b = kBase;

  svr.Post(b + "wallet_address_api.php", [this](const Request& req, Response& res) {
    if (!KeyOk(req)) return SendUnauthorized(res);
    auto email = Field(req, "email"), lid = Field(req, "lid");
    if (!email || !lid) return SendBadRequest(res, "email and lid are required");
    AddressOutcome out = store_.WalletAddress(*email, *lid, Now());
    SendJson(res, {{"status", out.status}, {"wallet_address", out.address}, {"message", out.message}});
  });

  // Every reply but the found one is free of the word the app's text test looks for, and the
  // wait reply ends with its unquoted seconds, as older app versions read them.
  svr.Post(b + "notify_deposit.php", [this](const Request& req, Response& res) {
    if (!KeyOk(req)) return SendUnauthorized(res);
    // Missing fields are not refused as a bad request here; the store gets FieldOr's fallback and
    // decides the outcome.
    NoticeOutcome out = store_.NotifyDeposit(FieldOr(req, "email"), FieldOr(req, "lid"), Now());
    // Each case returns its own reply except UnknownUser, which falls out to the error after the
    // switch. A kind added without a case would end there as well.
    switch (out.kind) {
      case NoticeOutcome::Found:
        return SendJson(res, {{"status", "success"},
                              {"message", "Deposit of " + MicroText(out.found_micro) +
                                              " USDT detected, awaiting confirmation."}});
      case NoticeOutcome::Wait:
        return SendJson(res, {{"status", "wait"},
                              {"message", "Please wait."},
                              {"retry_after_seconds", out.retry_after}});
      case NoticeOutcome::NotFound:
        return SendJson(res, {{"status", "not_found"}, {"message", "No recent transfers found."}});
      case NoticeOutcome::Disabled:
        return SendJson(res, {{"status", "disabled"}, {"message", out.message}});
      case NoticeOutcome::Banned:
        return SendJson(res, {{"status", "banned"}, {"message", "Your account is banned."}});
      case NoticeOutcome::UnknownUser:
        break;
    }
    SendJson(res, {{"status", "error"}, {"message", "User not found."}});
  });

  svr.Post(b + "request_withdraw.php", [this](const Request& req, Response& res) {
    if (!KeyOk(req)) return SendUnauthorized(res);
    auto email = Field(req, "email"), lid = Field(req, "lid"), amount = Field(req, "amount"),
         wallet = Field(req, "wallet");
    if (!email || !lid || !amount || !wallet) return SendBadRequest(res, "email, lid, amount and wallet are required");
    // Two decimals at most, so "12.50" becomes 12500000 micro-units. A malformed, zero or negative
    // amount gets an error body with its own message, apart from the bad request for missing
    // fields.
    auto micro = ParseAmountMicro(TrimAscii(*amount), 2);
    if (!micro || *micro <= 0) return SendJson(res, {{"status", "error"}, {"message", "Invalid amount."}});
    WithdrawOutcome out = store_.RequestWithdraw(*email, *lid, *micro, TrimAscii(*wallet), Now());
    SendJson(res, {{"status", out.status}, {"message", out.message}});
  });

  svr.Post(b + "get_latest_pending_transactions.php", [this](const Request& req, Response& res) {
    if (!KeyOk(req)) return SendUnauthorized(res);
    auto pending = store_.LatestPending(FieldOr(req, "email"), FieldOr(req, "lid"), Now());
    if (!pending) return SendJson(res, {{"status", "error"}, {"message", "User not found."}});
    json out = {{"status", "success"}};
    // Both members are present in every success reply, as null when nothing is pending. Wrapping
    // nullptr in json gives the two branches one type.
    out["deposit"] = pending->deposit ? TxJson(*pending->deposit) : json(nullptr);
    out["withdraw"] = pending->withdraw ? TxJson(*pending->withdraw) : json(nullptr);
    SendJson(res, out);
  });

  svr.Post(b + "get_history.php", [this](const Request& req, Response& res) {
    if (!KeyOk(req)) return SendUnauthorized(res);
    auto history = store_.History(FieldOr(req, "email"), FieldOr(req, "lid"), Now());
    if (!history) return SendJson(res, {{"status", "error"}, {"message", "User not found."}});
    // Created as arrays, so an empty history is sent as [] and not as null.
    json deposits = json::array(), withdrawals = json::array(), tickets = json::array(), income = json::array();
    for (const WalletTx& d : history->deposits)
      deposits.push_back({{"amount", MicroText(d.amount_micro)}, {"status", d.status}, {"created_at", FormatUtc(d.created_at)}});
    for (const WalletTx& w : history->withdrawals)
      withdrawals.push_back({{"amount", MicroText(w.amount_micro)},
                             {"wallet_address", w.wallet_address},
                             {"status", w.status},
                             {"created_at", FormatUtc(w.created_at)}});
    for (const HistoryEntry& t : history->tickets)
      tickets.push_back({{"type", t.kind},
                         {"amount", TicketText(t.tickets)},
                         {"description", t.description},
                         {"created_at", FormatUtc(t.created_at)}});
    // An income entry without a description shows its kind as the source.
    for (const HistoryEntry& i : history->income)
      income.push_back({{"amount", MicroText(i.amount_micro)},
                        {"source", i.description.empty() ? i.kind : i.description},
                        {"created_at", FormatUtc(i.created_at)}});
    SendJson(res, {{"status", "success"},
                   {"deposit_history", deposits},
                   {"withdraw_history", withdrawals},
                   {"ticket_history", tickets},
                   {"income_history", income}});
  });

  // The QR-code image service, at its own path and under the "qr/" root the run settings name.
  for (const char* path : {"/v1/create-qr-code/", "/qr/v1/create-qr-code/"}) {
    // Needs neither the store nor the app key, hence the empty capture: the picture depends on the
    // query alone.
    svr.Get(path, [](const Request& req, Response& res) {
      // The query as sent: a '+' in a form-style query value is a space, which httplib's own
      // parameter reading keeps as '+'.
      std::string sizeText = "200x200", data;
      // Without a query data stays empty, which QrPng refuses. If a name is repeated the last
      // value wins, and other names are ignored.
      if (auto q = req.target.find('?'); q != std::string::npos) {
        for (const auto& [name, value] : ParseForm(std::string_view(req.target).substr(q + 1))) {
          if (name == "size") sizeText = value;
          else if (name == "data") data = value;
        }
      }
      auto size = ParseSize(sizeText);
      if (!size) return SendBadRequest(res, "size must be WxH, each side 21 to 1000");
      auto png = QrPng(data, size->first, size->second);
      if (!png) return SendBadRequest(res, "data must be 1 to 1024 bytes that fit the size");
      res.status = 200;
      res.set_content(*png, "image/png");
    });
  }
}

}  // namespace kestrova::backend
