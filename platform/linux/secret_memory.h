// Secret storage for this desktop build: values live in memory for the run and never reach disk.
// A secret such as the per-user API key is therefore fetched again after a restart.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/prefs.h"

namespace kestrova {

class MemorySecretStore final : public SecretStore {
 public:
  std::optional<std::string> Get(const std::string& key) override;
  void Set(const std::string& key, const std::string& value) override;
  void Delete(const std::string& key) override;
  void Clear() override;

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace kestrova
