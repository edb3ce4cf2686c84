// Raffle list (both shapes), entry counts, joins and raffle images.
#include <fstream>
#include <sstream>

#include "backend/api_common.h"
#include "backend/json_text.h"
#include "backend/utc_time.h"

namespace kestrova::backend {
namespace {

using httplib::Request;
using httplib::Response;

// Accepts 1 to 128 ASCII letters, digits, dots, dashes and underscores, with no dot in front.
// Without slashes, and with ".." refused by its first character, a name that passes stays a plain
// file name inside the images directory. The raffle list and the image route both rely on this
// test.
bool SafeImageName(const std::string& name) {
  if (name.empty() || name.size() > 128 || name[0] == '.') return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// "image/png", "image/jpeg", or "" for any other file type.
std::string ImageType(const std::string& name) {
  // The last dot decides, so "cup.old.PNG" counts as png. A name without a dot, or with nothing
  // after it, has no type.
  auto dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  std::string ext = name.substr(dot + 1);
  // The cast to unsigned char matters: std::tolower is undefined for the negative values a plain
  // char can hold.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  return {};
}

// A generous estimate of the keyed list's text, so that it is allocated once (texts that need
// escaping may still make it grow).
size_t ListReplySize(const std::vector<RaffleView>& raffles, size_t imageBaseSize) {
  // The constants leave room for member names, numbers and punctuation. A raffle with empty texts,
  // one prize with an empty type and a 30-byte image base counts 64 + 320 + 30 + 96 = 510 bytes.
  size_t size = 64;
  for (const RaffleView& r : raffles) {
    size += 320 + r.name.size() + r.description.size() + r.entry_type.size() + imageBaseSize + r.image.size();
    for (const PrizeView& p : r.prizes) size += 96 + p.type.size();
  }
  return size;
}

// Here the word becomes a member name in the keyed reply, so two rules with the same word would
// share one slot.
const char* PeriodName(int rule) {
  switch (rule) {
    case 1: return "daily";
    case 2: return "weekly";
    case 3: return "monthly";
    default: return "";
  }
}

}  // namespace

void Api::InstallRaffleRoutes(httplib::Server& svr) {
  const std::string b = kBase;

  svr.Get(b + "get_active_raffles.php", [this](const Request& req, Response& res) {
    const int64_t now = Now();
    // The header's presence picks the reply's shape, not its value. A request with a wrong key
    // therefore goes on to the key check and is refused, instead of getting the panel's shape.
    if (!req.has_header("X-Auth-Key")) {
      // The periodic panel asks without any header and reads `raffles` keyed by period; ended
      // raffles are drawn and their next ones opened first.
      store_.DrawEnded(now);
      // Starts as an object so that having no current raffle gives {} and not null. If two raffles
      // had the same period, the later one would replace the earlier.
      json keyed = json::object();
      for (const RaffleView& r : store_.CurrentPeriodicRaffles(now)) {
        keyed[PeriodName(r.recurrence_rule)] = {{"id", r.id},
                                                {"end_time", FormatUtc(r.end_at)},
                                                {"name", r.name},
                                                {"ticket_cost", r.ticket_cost}};
      }
      return SendJson(res, {{"status", "success"}, {"raffles", keyed}});
    }
    if (!KeyOk(req)) return SendUnauthorized(res);
    const std::string imageBase = PublicBase(req) + "images/";
    std::vector<RaffleView> raffles = store_.ListRaffles(now);
    // Written straight into the reply's text: the list may hold thousands of raffles. Members go
    // in the order the reply has always had.
    JsonTextWriter w(ListReplySize(raffles, imageBase.size()));
    // Kept outside the loop so that its buffer is reused from one raffle to the next.
    std::string imageUrl;
    w.BeginObject();
    w.Member("status", "success");
    w.Key("raffles");
    w.BeginArray();
    for (const RaffleView& r : raffles) {
      imageUrl.clear();
      // A link is given just for names that pass the same two tests as the image route below;
      // otherwise image_url is an empty string, still present in the reply.
      if (SafeImageName(r.image) && !ImageType(r.image).empty()) imageUrl.append(imageBase).append(r.image);
      w.BeginObject();
      w.Member("id", r.id);
      w.Member("name", r.name);
      w.Member("description", r.description);
      w.Member("end_time", FormatUtc(r.end_at));
      w.Member("entry_type", r.entry_type);
      w.Member("ticket_cost", r.ticket_cost);
      w.Member("min_ticket_required", r.min_ticket_required);
      w.Member("max_entries", r.max_entries);
      w.Member("max_users", r.max_users);
      w.Member("total_entries", r.total_entries);
      w.Member("recurrence_rule", r.recurrence_rule);
      w.Member("total_users", r.total_users);
      w.Member("image_url", imageUrl);
      w.Key("prizes");
      // The writer builds text in call order, so each Begin needs its End and a key must come
      // right before the array or number it names.
      w.BeginArray();
      for (const PrizeView& p : r.prizes) {
        w.BeginObject();
        w.Member("prize_rank", p.rank);
        w.Key("prize_amount");
        w.Number(UnitsNumber(p.amount_micro));
        w.Member("prize_type", p.type);
        w.EndObject();
      }
      w.EndArray();
      w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    // The text is moved out of the writer, which must not be used after this.
    SendJsonText(res, std::move(w).Take());
  });

  svr.Get(b + "get_raffle_entries.php", [this](const Request& req, Response& res) {
    if (!KeyOk(req)) return SendUnauthorized(res);
    json entries = json::array();
    for (const RaffleView& r : store_.ListRaffles(Now()))
      entries.push_back({{"id", r.id},
                         {"total_entries", r.total_entries},
                         {"total_users", r.total_users},
                         {"max_users", r.max_users}});
    SendJson(res, {{"status", "success"}, {"entries", entries}});
  });

  svr.Post(b + "join_raffle.php", [this](const Request& req, Response& res) {
    if (!KeyOk(req)) return SendUnauthorized(res);
    auto raffleId = Field(req, "raffle_id");
    auto tickets = Field(req, "tickets");
    auto lid = Field(req, "lid");
    if (!raffleId || !tickets || !lid) return SendBadRequest(res, "raffle_id, tickets and lid are required");
    auto id = ParseInt(*raffleId);
    auto n = ParseInt(*tickets);
    if (!id || !n) return SendBadRequest(res, "raffle_id and tickets must be whole numbers");
    // Unlike the periodic join, no HTTP status is passed on: a refusal shows in the body's status
    // and message.
    JoinOutcome out = store_.Join(*id, *n, *lid, config_.now);
    SendJson(res, {{"status", out.status}, {"message", out.message}});
  });

  // The group takes a single path segment, so a name containing a slash does not match this route.
  svr.Get(b + R"(images/([^/]+))", [this](const Request& req, Response& res) {
    const std::string name = req.matches[1];
    const std::string type = ImageType(name);
    // An empty images_dir switches the route off. Without that test the path below would start at
    // the file system's root.
    if (config_.images_dir.empty() || !SafeImageName(name) || type.empty())
      return SendText(res, "Not found", 404);
    // Binary mode keeps the image's bytes unchanged on platforms that translate line ends.
    std::ifstream in(config_.images_dir + "/" + name, std::ios::binary);
    if (!in) return SendText(res, "Not found", 404);
    std::stringstream ss;
    // The whole file is read into memory before the reply is set. An empty file puts the string
    // stream in a failed state, but str() still returns an empty body.
    ss << in.rdbuf();
    res.set_content(ss.str(), type.c_str());
  });
}

}  // namespace kestrova::backend
