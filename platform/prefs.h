// Persistent key-value preference store: typed values by key. A write is durable as soon as the
// setter returns (it survives a crash of the app); Save() exists for callers that want to mark a
// point and is cheap.
#pragma once

#include <optional>
#include <string>

namespace kestrova {

enum class PrefKind { Int, Float, String };

class PrefStore {
 public:
  virtual ~PrefStore() = default;
  // A getter returns the default when the key is missing or holds another kind.
  virtual int GetInt(const std::string& key, int defaultValue = 0) = 0;
  virtual float GetFloat(const std::string& key, float defaultValue = 0.0f) = 0;
  virtual std::string GetString(const std::string& key, const std::string& defaultValue = "") = 0;
  virtual void SetInt(const std::string& key, int value) = 0;
  virtual void SetFloat(const std::string& key, float value) = 0;
  virtual void SetString(const std::string& key, const std::string& value) = 0;
  virtual bool HasKey(const std::string& key) = 0;
  virtual void DeleteKey(const std::string& key) = 0;
  virtual void DeleteAll() = 0;
  virtual void Save() = 0;
};

// Holds secrets apart from the preference file. Values never reach disk in the clear.
class SecretStore {
 public:
  virtual ~SecretStore() = default;
  virtual std::optional<std::string> Get(const std::string& key) = 0;
  virtual void Set(const std::string& key, const std::string& value) = 0;
  virtual void Delete(const std::string& key) = 0;
  virtual void Clear() = 0;
};

// Keys whose values are secrets and live in the SecretStore instead of the preference file.
bool IsSecretPrefKey(const std::string& key);

}  // namespace kestrova
