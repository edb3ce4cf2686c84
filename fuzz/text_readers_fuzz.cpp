// The date-time, number and culture readers and the e-mail parser, on text from servers and users.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Scripts/session/FormatHelper.h"
#include "platform/culture.h"
#include "platform/datetime.h"
#include "platform/email.h"

using namespace kestrova;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // An owned copy for the case and trim helpers at the end; the parsers take the view.
  const std::string owned(text);
  for (const char* name : {"invariant", "en-US", "tr-TR", "de-DE", "fr-FR"}) {
    const Culture* culture = Culture::Find(name);
    if (!culture) continue;
    // Only a successful parse is formatted, so the instants come from checked dates.
    if (auto t = ParseDateTimeUtc(text, *culture)) (void)FormatUtc(*t, "yyyy-MM-dd HH:mm:ss");
    // The size check also keeps data[size - 1] valid on empty input.
    if (size >= sizeof(double)) {
      double v;
      // Copied because `data` may be unaligned for a double. Bit patterns include NaN and the
      // infinities; the last byte also picks the digit count, 0 to 11 or 0 to 17.
      std::memcpy(&v, data, sizeof v);
      (void)FormatFixed(v, static_cast<int>(data[size - 1] % 12), *culture);
      (void)FormatOptionalDecimals(v, static_cast<int>(data[size - 1] % 12), *culture);
      (void)FormatGeneral(v, static_cast<int>(data[size - 1] % 18), *culture);
    }
  }
  (void)ReadServerDateTime(text);
  (void)FormatHelper::FormatBalanceDecimal(text);
  (void)ParseEmailAddress(text);
  (void)ToUpperInvariant(owned);
  (void)ToLowerInvariant(owned);
  (void)Trim(owned);
  return 0;
}
