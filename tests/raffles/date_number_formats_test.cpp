// The readers and formats behind the raffle cards: end times from the server and prize amounts.
#include <gtest/gtest.h>

#include "platform/culture.h"
#include "platform/datetime.h"
#include "platform/services.h"
#include "Scripts/raffles/RaffleListManager.h"

namespace kestrova {
namespace {

// An offset is taken off to reach UTC: 15:00 at +03:00 is 12:00, and 12:00 at -0530 is 17:30.
// Impossible dates, hours and offsets are refused, not rolled over, so 2025-02-29 is no instant
// while 2024-02-29 is. On the 12-hour clock 12:05 am is 00:05, and 13:00 PM is unreadable.
TEST(DateTimeReaderTest, ServerTextsBecomeUtcInstants) {
  struct Case {
    const char* text;
    const char* culture;
    const char* utc;  // "yyyy-MM-dd HH:mm:ss", or nullptr when unreadable
    int millis = 0;
  } cases[] = {
      {"2025-03-05 12:00:00", "invariant", "2025-03-05 12:00:00"},
      {"2025-03-05T15:00:00+03:00", "invariant", "2025-03-05 12:00:00"},
      {"2025-03-05 12:00:00-0530", "invariant", "2025-03-05 17:30:00"},
      {"2025-03-05T12:00:00Z", "invariant", "2025-03-05 12:00:00"},
      {"2025-03-05 12:00:00 UTC", "invariant", "2025-03-05 12:00:00"},
      {"2025-03-05T12:00:00.250", "invariant", "2025-03-05 12:00:00", 250},
      {"  2025/03/05 12:00  ", "invariant", "2025-03-05 12:00:00"},
      {"2025-03-05", "invariant", "2025-03-05 00:00:00"},
      {"2024-02-29 23:59:59", "invariant", "2024-02-29 23:59:59"},
      {"03/05/2025 12:00", "en-US", "2025-03-05 12:00:00"},
      {"05.03.2025 12:00", "de-DE", "2025-03-05 12:00:00"},
      {"3/5/25 1:30 PM", "invariant", "2025-03-05 13:30:00"},
      {"3/5/25 12:05 am", "invariant", "2025-03-05 00:05:00"},
      {"1970-01-01 00:00:00", "invariant", "1970-01-01 00:00:00"},
      {"", "invariant", nullptr},
      {"soon", "invariant", nullptr},
      {"12:00", "invariant", nullptr},
      {"2025-13-01 00:00:00", "invariant", nullptr},
      {"2025-02-29 00:00:00", "invariant", nullptr},
      {"2025-03-05 25:00", "invariant", nullptr},
      {"2025-03-05 12:00 +25:00", "invariant", nullptr},
      {"2025-03-05 12:00 tomorrow", "invariant", nullptr},
      {"2025-03-05 13:00 PM", "invariant", nullptr},
      {"99999-01-01", "invariant", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto at = ParseDateTimeUtc(c.text, *Culture::Find(c.culture));
    if (!c.utc) {
      EXPECT_FALSE(at.has_value());
      continue;
    }
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(FormatUtc(*at, "yyyy-MM-dd HH:mm:ss"), c.utc);
    // Instants count microseconds from 1970. The remainder of a second divided by 1000 gives
    // milliseconds: 250000 becomes 250.
    EXPECT_EQ(*at % 1000000 / 1000, c.millis);
  }
  // One day after the epoch pins the unit and the zero point together: 86400 seconds in
  // microseconds.
  EXPECT_EQ(ParseDateTimeUtc("1970-01-02 00:00:00"), 86400LL * 1000000);
}

TEST(DateTimeReaderTest, PatternsWriteTheGregorianDate) {
  const int64_t at = *ParseDateTimeUtc("2027-03-05 09:07:03");
  // Case matters in patterns: MM is the month, 03 here, and mm the minute, 07.
  EXPECT_EQ(FormatUtc(at, "yyyy-MM-dd HH:mm"), "2027-03-05 09:07");
  EXPECT_EQ(FormatUtc(at, "MM-dd-yy"), "03-05-27");
  EXPECT_EQ(FormatUtc(at, "dd/MM/yyyy ss"), "05/03/2027 03");
  // One microsecond before the epoch must round down to the earlier second; dividing toward zero
  // would print 1970-01-01 00:00:00.
  EXPECT_EQ(FormatUtc(-1, "yyyy-MM-dd HH:mm:ss"), "1969-12-31 23:59:59");
}

// Server date-times read the same on every phone: the device's date order plays no part, and a
// zone or offset is converted.
TEST(DateTimeReaderTest, ServerDateTimesIgnoreTheDeviceCulture) {
  const std::pair<const char*, const char*> cases[] = {
      {"2025-03-05 12:00:00", "2025-03-05 12:00:00"},
      {"2025-03-05T12:00:00Z", "2025-03-05 12:00:00"},
      {"2025-03-05T15:00:00+03:00", "2025-03-05 12:00:00"},
      {"03/05/2025 12:00", "2025-03-05 12:00:00"},  // month first, whatever the phone's order
  };
  for (const char* culture : {"invariant", "de-DE", "tr-TR", "fr-FR"}) {
    // The culture is shared platform state, so it is put back to null after the loop to keep the
    // later tests independent of it.
    Platform().culture = Culture::Find(culture);
    for (const auto& [text, utc] : cases) {
      auto at = ReadServerDateTime(text);
      ASSERT_TRUE(at) << text << " " << culture;
      EXPECT_EQ(FormatUtc(*at, "yyyy-MM-dd HH:mm:ss"), utc) << text << " " << culture;
      RaffleData raffle;
      raffle.end_time = text;
      // The raffle's own accessor must agree with the reader, which ties the cards' end times to
      // the same rule.
      EXPECT_EQ(raffle.endDate(), at) << text << " " << culture;
    }
  }
  Platform().culture = nullptr;
  EXPECT_EQ(ReadServerDateTime("soon"), std::nullopt);
  // The earliest instant also shows that years are padded to four digits.
  EXPECT_EQ(FormatUtc(kEarliestUtcMicros, "yyyy-MM-dd HH:mm:ss"), "0001-01-01 00:00:00");
}

TEST(GeneralNumberFormatTest, SevenSignificantDigitsWithoutTrailingZeros) {
  struct Case {
    double value;
    const char* culture;
    const char* text;
  } cases[] = {
      {0, "invariant", "0"},
      {100, "invariant", "100"},
      {12.5, "invariant", "12.5"},
      {12.5, "de-DE", "12,5"},
      {static_cast<float>(0.1), "invariant", "0.1"},
      {static_cast<float>(250.25), "invariant", "250.25"},
      {static_cast<float>(1234567.8), "invariant", "1234568"},
      {1234567, "invariant", "1234567"},
      {123456.7, "invariant", "123456.7"},
      {9999999.6, "invariant", "1E+07"},
      {1e7, "invariant", "1E+07"},
      {12345678, "invariant", "1.234568E+07"},
      {0.0001, "invariant", "0.0001"},
      {0.00001, "invariant", "1E-05"},
      {-2.5, "invariant", "-2.5"},
      {-0.000012345, "fr-FR", "-1,2345E-05"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatGeneral(c.value, 7, *Culture::Find(c.culture)), c.text) << c.value << " " << c.culture;
}

}  // namespace
}  // namespace kestrova
