// TCIMDateTime: which field values Set accepts, and the DMTF text of what it accepted.
#include <gtest/gtest.h>

#include "host/host.h"

namespace {

using NQORHVX20::TCIMDateTime;
using NQORHVX20::THVXException;

// Day and microseconds are 32 bits wide so that out-of-range inputs reach Set intact: day 65537 in
// a 16-bit field would become 1, a valid day.
struct TDateCase {
  const char* input;  // what the case is about
  uint16_t year, month;
  uint32_t day;
  uint16_t hour, minute, second;
  uint32_t microseconds;
  int16_t offset;
};

// Rows sit on or near the inner edge of a rule: the last day of a month, both sides of the century
// rule for leap years, the leap second and both ends of the offset range.
const TDateCase kAccepted[] = {
    {"29 February of a leap year", 2024, 2, 29, 0, 0, 0, 0, 0},
    {"29 February 2000 (divisible by 400)", 2000, 2, 29, 12, 0, 0, 0, 0},
    {"28 February 1900", 1900, 2, 28, 0, 0, 0, 0, 0},
    {"31 January", 2023, 1, 31, 0, 0, 0, 0, 0},
    {"30 April", 2023, 4, 30, 0, 0, 0, 0, 0},
    {"31 December, last moment", 2023, 12, 31, 23, 59, 59, 999999, 0},
    {"leap second 60", 2016, 12, 31, 23, 59, 60, 0, 0},
    {"lowest offset -720", 2024, 1, 5, 14, 3, 27, 0, -720},
    {"highest offset +840", 2024, 1, 5, 14, 3, 27, 0, 840},
};

// Each row breaks a single rule and keeps its other fields valid, so the exception must come from
// the field named. Several are one step outside an accepted row, such as offset 841 against 840.
const TDateCase kRejected[] = {
    {"29 February 2023", 2023, 2, 29, 0, 0, 0, 0, 0},
    {"29 February 1900 (divisible by 100)", 1900, 2, 29, 0, 0, 0, 0, 0},
    {"30 February of a leap year", 2024, 2, 30, 0, 0, 0, 0, 0},
    {"31 April", 2023, 4, 31, 0, 0, 0, 0, 0},
    {"32 January", 2023, 1, 32, 0, 0, 0, 0, 0},
    {"day 0", 2023, 1, 0, 0, 0, 0, 0, 0},
    {"month 0", 2023, 0, 1, 0, 0, 0, 0, 0},
    {"month 13", 2023, 13, 1, 0, 0, 0, 0, 0},
    {"hour 24", 2023, 1, 1, 24, 0, 0, 0, 0},
    {"minute 60", 2023, 1, 1, 0, 60, 0, 0, 0},
    {"second 61", 2023, 1, 1, 0, 0, 61, 0, 0},
    {"microseconds 1000000", 2023, 1, 1, 0, 0, 0, 1000000, 0},
    {"offset -721", 2023, 1, 1, 0, 0, 0, 0, -721},
    {"offset +841", 2023, 1, 1, 0, 0, 0, 0, 841},
    {"huge day that would wrap in 16 bits", 2023, 1, 65537, 0, 0, 0, 0, 0},
};

// Passes the fields in the order Set takes them. Several are plain integers of the same type, so a
// swapped pair would still compile.
void SetFrom(TCIMDateTime& value, const TDateCase& c) {
  value.Set(c.year, c.month, c.day, c.hour, c.minute, c.second, c.microseconds, c.offset);
}

TEST(DateTimeSet, AcceptsRealDatesAndTimes) {
  for (const TDateCase& c : kAccepted) {
    SCOPED_TRACE(c.input);
    // A new value for each row, so IsSet can be true only through this row's Set.
    TCIMDateTime value;
    EXPECT_NO_THROW(SetFrom(value, c));
    EXPECT_TRUE(value.IsSet());
    EXPECT_EQ(value.Year(), c.year);
    EXPECT_EQ(value.Day(), c.day);
    EXPECT_EQ(value.Second(), c.second);
    EXPECT_EQ(value.Microseconds(), c.microseconds);
    EXPECT_EQ(value.UtcOffset(), c.offset);
  }
}

// Each bad row is tried on a value already set and on a fresh one. A Set that stored some fields
// before checking the rest would change the first or mark the second as set.
TEST(DateTimeSet, RejectsImpossibleValuesAndLeavesTheValueUnchanged) {
  TCIMDateTime before;
  // No rejected row shares this date, so a partly stored field would show in the comparison.
  before.Set(2024, 1, 5, 14, 3, 27, 0, 60);
  for (const TDateCase& c : kRejected) {
    SCOPED_TRACE(c.input);
    TCIMDateTime value = before;
    EXPECT_THROW(SetFrom(value, c), THVXException);
    EXPECT_EQ(value, before);
    TCIMDateTime fresh;
    EXPECT_THROW(SetFrom(fresh, c), THVXException);
    EXPECT_FALSE(fresh.IsSet());
  }
}

// The text is year, month, day, hour, minute and second without separators, then six digits of
// microseconds, a sign and three digits of offset. Offset -30 gives "-030" and 42 microseconds
// give ".000042". The year is padded to four digits but not cut, so 10000 makes the text one
// character longer.
TEST(DateTimeText, IsDmtfWithSignedOffsetInMinutes) {
  struct TCase {
    const char* input;
    TDateCase fields;
    const char* text;
  };
  const TCase cases[] = {
      {"positive offset", {"", 2024, 1, 5, 14, 3, 27, 0, 60}, "20240105140327.000000+060"},
      {"negative offset", {"", 2023, 11, 30, 7, 8, 9, 0, -300}, "20231130070809.000000-300"},
      {"offset below one hour", {"", 2023, 11, 30, 7, 8, 9, 0, -30}, "20231130070809.000000-030"},
      {"zero offset", {"", 1999, 12, 31, 23, 59, 60, 0, 0}, "19991231235960.000000+000"},
      {"microseconds padded", {"", 2024, 2, 29, 0, 0, 0, 42, 840}, "20240229000000.000042+840"},
      {"small year padded", {"", 7, 3, 4, 5, 6, 7, 999999, -720}, "00070304050607.999999-720"},
      {"five-digit year", {"", 10000, 1, 1, 0, 0, 0, 0, 0}, "100000101000000.000000+000"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.input);
    TCIMDateTime value;
    SetFrom(value, c.fields);
    EXPECT_EQ(value.ToString(), c.text);
  }
  // A value that was never set has an empty text, not a row of zeros.
  EXPECT_EQ(TCIMDateTime().ToString(), "");
}

TEST(DateTimeCompare, EqualOnlyWithEqualFields) {
  TCIMDateTime a, b;
  EXPECT_EQ(a, b);
  a.Set(2024, 1, 5, 14, 3, 27, 0, 60);
  EXPECT_NE(a, b);
  // Differs from `a` in the offset alone, 0 against 60, so the offset takes part in equality.
  b.Set(2024, 1, 5, 14, 3, 27, 0, 0);
  EXPECT_NE(a, b);
  b.Set(2024, 1, 5, 14, 3, 27, 0, 60);
  EXPECT_EQ(a, b);
}

}  // namespace
