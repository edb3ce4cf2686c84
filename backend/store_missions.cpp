#include <algorithm>

#include "backend/store.h"

namespace kestrova::backend {

void Store::EnsureMissions(int64_t userId, const std::string& day) {
  Stmt(db_,
       "INSERT OR IGNORE INTO user_missions (user_id, mission_id, day) "
       "SELECT ?, id, ? FROM missions WHERE active = 1")
      .Bind(1, userId)
      .Bind(2, day)
      .Run();
}

std::optional<int64_t> Store::AddMission(const NewMission& m) {
  auto lock = db_.Lock();
  Stmt s(db_,
         "INSERT INTO missions (type, sub_type, title, description, target, prize_usdt_micro, "
         "prize_ticket, is_bonus) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  s.Bind(1, m.type).Bind(2, m.sub_type).Bind(3, m.title).Bind(4, m.description).Bind(5, m.target);
  s.Bind(6, m.prize_usdt_micro).Bind(7, m.prize_ticket).Bind(8, m.is_bonus ? 1 : 0);
  if (!s.Run()) return std::nullopt;
  return db_.LastInsertId();
}

std::optional<MissionState> Store::GetMissionState(const std::string& lid, int64_t missionId,
                                                   int64_t now) {
  auto lock = db_.Lock();
  Stmt s(db_,
         "SELECT m.id, m.type, m.title, COALESCE(um.progress, 0), m.target, "
         "COALESCE(um.status, 'pending') FROM missions m JOIN users u ON u.lid = ? "
         "LEFT JOIN user_missions um ON um.mission_id = m.id AND um.user_id = u.id AND um.day = ? "
         "WHERE m.id = ?");
  s.Bind(1, lid).Bind(2, MissionDay(now)).Bind(3, missionId);
  if (!s.Step()) return std::nullopt;
  return MissionState{s.Int(0), s.Text(1), s.Text(2), s.Int(3), s.Int(4), s.Text(5)};
}

ProgressOutcome Store::UpdateProgress(const std::string& email, const std::string& lid,
                                      const std::string& type, const std::string& subType,
                                      int64_t amount, int64_t now) {
  auto lock = db_.Lock();
  auto user = UserWhere("email = ? AND lid = ?", {email, lid});
  if (!user || user->banned) return {};
  amount = std::clamp<int64_t>(amount, 0, kMaxProgressAmount);
  const std::string day = MissionDay(now);

  Txn txn(db_);
  EnsureMissions(user->id, day);
  struct Row {
    int64_t um_id;
    MissionState state;
  };
  std::vector<Row> rows;
  {
    Stmt s(db_,
           "SELECT um.id, m.id, m.type, m.title, um.progress, m.target, um.status "
           "FROM user_missions um JOIN missions m ON m.id = um.mission_id "
           "WHERE um.user_id = ? AND um.day = ? AND m.active = 1 AND m.type = ? AND m.sub_type = ? "
           "ORDER BY m.id");
    s.Bind(1, user->id).Bind(2, day).Bind(3, type).Bind(4, subType);
    while (s.Step())
      rows.push_back({s.Int(0), {s.Int(1), s.Text(2), s.Text(3), s.Int(4), s.Int(5), s.Text(6)}});
  }
  if (rows.empty()) {
    txn.Commit();  // keeps today's assignment
    return {ProgressOutcome::NoMission, {}};
  }
  const MissionState* reply = nullptr;
  for (Row& r : rows) {
    if (r.state.status == "claimed") continue;
    r.state.progress = std::min(r.state.target, r.state.progress + amount);
    if (r.state.progress >= r.state.target) r.state.status = "completed";
    Stmt(db_, "UPDATE user_missions SET progress = ?, status = ? WHERE id = ?")
        .Bind(1, r.state.progress)
        .Bind(2, r.state.status)
        .Bind(3, r.um_id)
        .Run();
    if (!reply) reply = &r.state;
  }
  if (!reply) reply = &rows.front().state;  // all claimed: report the first as it stands
  ProgressOutcome out{ProgressOutcome::Updated, *reply};
  if (!txn.Commit()) return {ProgressOutcome::NoMission, {}};
  return out;
}

}  // namespace kestrova::backend
