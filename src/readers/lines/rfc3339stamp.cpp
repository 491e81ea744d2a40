/*
 * Reads a stamp from left to right with one moving position, giving up at the first piece that
 * does not fit. The fields are gathered in local variables, the date and time are checked against
 * the calendar once the whole stamp has been scanned, and only then is the caller's stamp written,
 * so a failed scan leaves it unchanged.
 */
#include "readers/lines/rfc3339stamp.h"

#include "readers/lines/charclass.h"

using syslogchars::At;
using syslogchars::IsDigit;
using syslogchars::IsSpace;

namespace {

// The number of `count` digits at `pos`, or false when one of them is no digit.
bool Digits(std::string_view text, std::size_t pos, std::size_t count, uint32_t* value) {
  // `pos` must not lie past the end, or the unsigned subtraction would wrap to a huge length and
  // let the loop read outside the text. The scan keeps to this by matching the bytes before `pos`
  // first.
  if (text.size() - pos < count) return false;
  uint32_t result = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char c = At(text, pos + i);
    if (!IsDigit(c)) return false;
    result = result * 10 + (c - '0');
  }
  *value = result;
  return true;
}

bool IsLeapYear(uint32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

uint32_t DaysInMonth(uint32_t year, uint32_t month) {
  static constexpr uint8_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsChar(std::string_view text, std::size_t pos, char expected) {
  return pos < text.size() && text[pos] == expected;
}

}  // namespace

std::size_t ScanRfc3339Stamp(std::string_view text, sRfc3339Stamp* stamp) {
  constexpr std::size_t npos = std::string_view::npos;
  std::size_t i = 0;
  while (i < text.size() && IsSpace(At(text, i))) ++i;
  uint32_t year, month, day, hour, minute, second;
  if (!Digits(text, i, 4, &year) || !IsChar(text, i + 4, '-') || !Digits(text, i + 5, 2, &month) ||
      !IsChar(text, i + 7, '-') || !Digits(text, i + 8, 2, &day))
    return npos;
  i += 10;
  if (!IsChar(text, i, 'T') && !IsChar(text, i, 't')) return npos;
  ++i;
  if (!Digits(text, i, 2, &hour) || !IsChar(text, i + 2, ':') || !Digits(text, i + 3, 2, &minute) ||
      !IsChar(text, i + 5, ':') || !Digits(text, i + 6, 2, &second))
    return npos;
  i += 8;
  uint32_t microsecond = 0;
  if (IsChar(text, i, '.')) {
    ++i;
    const std::size_t first = i;
    while (i < text.size() && IsDigit(At(text, i))) {
      if (i - first < 6) microsecond = microsecond * 10 + (At(text, i) - '0');
      ++i;
    }
    if (i == first) return npos;
    // Short fractions are scaled up to microseconds: ".5" gives 5, then five multiplications make
    // 500000. Digits past the sixth were skipped above, so longer fractions are cut, not rounded.
    for (std::size_t taken = i - first; taken < 6; ++taken) microsecond *= 10;
  }
  int32_t offset = 0;
  if (IsChar(text, i, 'Z') || IsChar(text, i, 'z')) {
    ++i;
  } else if (IsChar(text, i, '+') || IsChar(text, i, '-')) {
    const bool negative = text[i] == '-';
    uint32_t offsetHours, offsetMinutes;
    if (!Digits(text, i + 1, 2, &offsetHours) || !IsChar(text, i + 3, ':') ||
        !Digits(text, i + 4, 2, &offsetMinutes) || offsetHours > 23 || offsetMinutes > 59)
      return npos;
    offset = static_cast<int32_t>(offsetHours * 60 + offsetMinutes);
    if (negative) offset = -offset;
    i += 6;
  } else {
    return npos;
  }
  // The month is tested before DaysInMonth is called, which indexes its table with month - 1 and
  // would read outside it for month 0 or 13.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
      minute > 59 || second > 60)
    return npos;
  stamp->year = static_cast<uint16_t>(year);
  stamp->month = static_cast<uint16_t>(month);
  stamp->day = static_cast<uint16_t>(day);
  stamp->hour = static_cast<uint16_t>(hour);
  stamp->minute = static_cast<uint16_t>(minute);
  stamp->second = static_cast<uint16_t>(second);
  stamp->microsecond = microsecond;
  stamp->utcOffset = static_cast<int16_t>(offset);
  return i;
}
