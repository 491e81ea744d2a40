/*
 * Scans a stamp into views of its text, then turns those views into numbers and completes them
 * with what the stamp lacks. ParseSyslogStamp drives this: the matcher must accept the whole text,
 * the month is looked up, the numbers are converted, and the clock supplies first the year and
 * then the UTC offset.
 */
#include "readers/lines/syslogstamp.h"

#include <cstring>

#include "readers/lines/charclass.h"
#include "readers/textscan.h"

using syslogchars::At;
using syslogchars::IsAlpha;
using syslogchars::IsDigit;
using syslogchars::IsSpace;

std::size_t ScanSyslogStamp(std::string_view text, std::size_t* start, sSyslogStamp* parts) {
  const size_t n = text.size();
  size_t i = 0;
  while (i < n && IsSpace(At(text, i))) ++i;
  if (n - i < 3 || !IsAlpha(At(text, i)) || !IsAlpha(At(text, i + 1)) || !IsAlpha(At(text, i + 2)))
    return std::string_view::npos;
  *start = i;
  const size_t month = i;
  i += 3;
  const size_t blanks = i;
  while (i < n && IsSpace(At(text, i))) ++i;
  if (i == blanks) return std::string_view::npos;
  const size_t day = i;
  while (i < n && IsDigit(At(text, i))) ++i;
  if (i == day) return std::string_view::npos;
  const size_t dayEnd = i;
  // One white-space character, then hh:mm:ss.
  if (n - i < 9 || !IsSpace(At(text, i))) return std::string_view::npos;
  ++i;
  // The length test above leaves at least eight bytes from here, so none of these indexes passes
  // the end.
  if (!IsDigit(At(text, i)) || !IsDigit(At(text, i + 1)) || text[i + 2] != ':' ||
      !IsDigit(At(text, i + 3)) || !IsDigit(At(text, i + 4)) || text[i + 5] != ':' ||
      !IsDigit(At(text, i + 6)) || !IsDigit(At(text, i + 7)))
    return std::string_view::npos;
  parts->month = text.substr(month, 3);
  parts->day = text.substr(day, dayEnd - day);
  parts->hour = text.substr(i, 2);
  parts->minute = text.substr(i + 3, 2);
  parts->second = text.substr(i + 6, 2);
  return i + 8;
}

bool MatchSyslogStamp(std::string_view text, sSyslogStamp* groups) {
  size_t start = 0;
  sSyslogStamp parts;
  // A failed scan returns npos, which no text's size equals, so one comparison covers both a
  // mismatch and text left over after the seconds.
  if (ScanSyslogStamp(text, &start, &parts) != text.size()) return false;
  *groups = parts;
  return true;
}

uint16_t SyslogMonth(std::string_view name) {
  static constexpr char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  if (name.size() != 3) return 0;
  // Names are compared only at multiples of three, so letters that straddle two names, such as
  // "anF", give 0.
  for (uint16_t m = 0; m < 12; ++m)
    if (std::memcmp(kMonths + std::size_t{3} * m, name.data(), 3) == 0) return m + 1;
  return 0;
}

EStampResult ParseSyslogStamp(std::string_view text, TSyslogClock& clock, sSyslogDate* date) {
  sSyslogStamp stamp;
  if (!MatchSyslogStamp(text, &stamp)) return EStampResult::eNoMatch;
  const uint16_t month = SyslogMonth(stamp.month);
  uint32_t day, hour, minute, second;
  if (!textscan::ToUint32(stamp.day, &day) || !textscan::ToUint32(stamp.hour, &hour) ||
      !textscan::ToUint32(stamp.minute, &minute) || !textscan::ToUint32(stamp.second, &second))
    return EStampResult::eConversionFailed;
  if (month == 0) return EStampResult::eUnknownMonth;
  date->month = month;
  date->day = static_cast<uint16_t>(day);
  date->hour = static_cast<uint16_t>(hour);
  date->minute = static_cast<uint16_t>(minute);
  date->second = static_cast<uint16_t>(second);
  // With 3 January 2026 as today, "Dec 25" gives 2025. The offset below needs this year, since it
  // is looked up by the full date.
  date->year = clock.InferYear(month, static_cast<uint16_t>(date->day));
  date->utcOffset =
      clock.OffsetAt(date->year, date->month, date->day, date->hour, date->minute, date->second);
  return EStampResult::eParsed;
}
