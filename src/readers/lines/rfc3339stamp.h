// The RFC 3339 time stamp that today's syslog daemons write at the start of a line:
// YYYY-MM-DDThh:mm:ss[.fraction](Z|+hh:mm|-hh:mm), e.g. "2026-12-25T06:04:02.575226+00:00".
// Free of the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// A stamp's own date, time and UTC offset. Only real calendar values are ever filled in.
struct sRfc3339Stamp {
  uint16_t year = 0;
  uint16_t month = 0;
  uint16_t day = 0;
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;       // up to 60, a leap second
  uint32_t microsecond = 0;  // the fraction's first six digits, zero-padded
  int16_t utcOffset = 0;     // minutes east of UTC; "Z" is 0
};

// Reads the stamp that begins the text after optional white space (blank, tab, line feed,
// vertical tab, form feed, carriage return). Returns the position just after the stamp, or
// npos when no stamp stands there or it is no valid date and time: month 1-12, the day within
// its month (leap years honoured), hour up to 23, minute up to 59, second up to 60, offset
// hours up to 23 and minutes up to 59, at least one fraction digit after a ".". "T" and "Z"
// may also be written in lower case, as the format allows. What follows the stamp is not
// looked at.
std::size_t ScanRfc3339Stamp(std::string_view text, sRfc3339Stamp* stamp);
