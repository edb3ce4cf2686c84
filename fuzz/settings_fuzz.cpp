// The settings file reader, on any file content and an override taken from the same bytes.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "platform/settings.h"

using namespace kestrova;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)ParseBuildSettings(text, "fuzz.json", {});
  // The tail after the first newline also as a KEY=VALUE override.
  const size_t nl = text.find('\n');
  if (nl != std::string::npos) {
    const std::string over = text.substr(nl + 1);
    const size_t eq = over.find('=');
    if (eq != std::string::npos) (void)ParseBuildSettings(text.substr(0, nl), "fuzz.json", {{over.substr(0, eq), over.substr(eq + 1)}});
  }
  return 0;
}
