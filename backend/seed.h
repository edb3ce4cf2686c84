// Loads demo data into a fresh store from a seed file (JSON). The format is documented by
// backend/seed/demo.json; in short:
//   version, settings{6 members}, images_dir (relative to the seed file; default "images"),
//   users[{email, password | password_hash, lid, ref_code, api_key, balance, tickets, banned,
//          referred_by (a ref_code), devices{device_id, android_id}}],
//   banned_devices[{kind, value}],
//   missions[{type, sub_type, title, description, target, prize_usdt, prize_ticket, is_bonus}],
//   raffles[{name, description, end_time | ends_in_seconds | ends_at_period_boundary,
//            start_time | starts_in_seconds, entry_type, ticket_cost, min_ticket_required,
//            max_entries, max_users, recurrence_rule, image, drawn,
//            prizes[{rank, amount, type}], entries[{email, entries, tickets}]}]
// A plain "password" is accepted for demo accounts only and is hashed on load; it is never kept.
// Raffles that have ended by the seeding time are drawn once the seed is loaded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "backend/status.h"
#include "backend/store.h"

namespace kestrova::backend {

struct SeedResult {
  Status status;
  std::string images_dir;  // absolute or relative to the working directory
};

SeedResult ApplySeedFile(Store& store, const std::string& path, int passwordIterations, int64_t now);
// The images folder of the seed file, resolved as ApplySeedFile resolves it, for a database that
// was seeded on an earlier start; "images" beside the file when it cannot be read.
std::string SeedImagesDir(const std::string& path);
// `baseDir` resolves images_dir; `name` names the seed in errors.
SeedResult ApplySeedText(Store& store, std::string_view json, const std::string& baseDir,
                         const std::string& name, int passwordIterations, int64_t now);

// "12.5", "0.05", 3, 2.25 -> micro-units; nullopt for anything else (more than 6 decimals, text).
std::optional<int64_t> ParseMicros(std::string_view text);

}  // namespace kestrova::backend
