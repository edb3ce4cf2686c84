// The mission-progress reporter: one long-lived component that posts each counted action (a
// type, a sub-type and an amount) to the server's mission counter. It keeps no queue and no
// state; a failed report is lost. The first reporter stays for the whole run.
#pragma once

#include <string>

#include "platform/engine.h"
#include "platform/json.h"

namespace kestrova {

struct MissionResponse {
  int32_t mission_id = 0;
  std::string type;
  std::string title;
  int32_t progress = 0;
  int32_t target = 0;
  std::string status;

  static void ReadFrom(const Json& j, MissionResponse& r) {
    ReadField(j, "mission_id", r.mission_id);
    ReadField(j, "type", r.type);
    ReadField(j, "title", r.title);
    ReadField(j, "progress", r.progress);
    ReadField(j, "target", r.target);
    ReadField(j, "status", r.status);
  }
};

class MissionReporter : public Component {
 public:
  // The one live reporter; absent until the first one is created.
  static inline Ref<MissionReporter> Instance;

  MissionReporter();

  std::string apiUrl;

  void Awake() override;

  // Builds the report as a task without running it: the caller starts it on one of its own
  // components, which then owns it (its first step, up to the sending, runs in that call).
  Task ReportAction(std::string type, std::string subType, int amount);

 private:
  static Task Report(std::string url, std::string key, std::string type, std::string subType, int amount);

  std::string secretKey;
};

}  // namespace kestrova
