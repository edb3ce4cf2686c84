/*
 * Keeps secrets in an in-memory map and overwrites a value's bytes before they are replaced or
 * released.
 */
#include "platform/linux/secret_memory.h"

#include <openssl/crypto.h>

namespace kestrova {
namespace {

// Wipes a secret's bytes before its memory is handed back.
void Wipe(std::string& s) {
  // A plain memset just before the memory is freed could be optimised away; OPENSSL_cleanse is
  // not.
  if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
}

}  // namespace

std::optional<std::string> MemorySecretStore::Get(const std::string& key) {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void MemorySecretStore::Set(const std::string& key, const std::string& value) {
  auto it = values_.find(key);
  if (it != values_.end()) {
    // Wiped first because the assignment may free the old buffer, or overwrite only part of it
    // when the new value is shorter.
    Wipe(it->second);
    it->second = value;
  } else {
    values_.emplace(key, value);
  }
}

void MemorySecretStore::Delete(const std::string& key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  Wipe(it->second);
  values_.erase(it);
}

void MemorySecretStore::Clear() {
  for (auto& [key, value] : values_) Wipe(value);
  values_.clear();
}

}  // namespace kestrova
