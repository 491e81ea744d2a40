// The classic syslog time stamp ("Dec 25 06:04:02"): its matcher, the month table and the
// rule that reads a stamp into a local date and time against a clock. Free of the host.
//
// The matcher is a hand-written scanner. It accepts exactly the texts that the regular
// expression below accepts as a full match (Perl syntax, POSIX classes, default locale) and
// yields the same groups. Character classes are those of the "C" locale: white space is blank,
// tab, line feed, vertical tab, form feed and carriage return; letters and digits are ASCII;
// bytes of 0x80 and above belong to none of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "readers/lines/syslogclock.h"

// Syslog time stamp: month name (1), day (2), hour (3), minute (4), second (5).
inline constexpr char kSyslogStampPattern[] =
    "^\\s*([[:alpha:]]{3})\\s+(\\d+)\\s(\\d{2})[:](\\d{2})[:](\\d{2})";

// The five groups of a text that matches kSyslogStampPattern; views into that text.
struct sSyslogStamp {
  std::string_view month;
  std::string_view day;
  std::string_view hour;
  std::string_view minute;
  std::string_view second;
};

// True when the whole text matches kSyslogStampPattern; then *groups holds its groups.
// *groups is left unchanged otherwise.
bool MatchSyslogStamp(std::string_view text, sSyslogStamp* groups);

// Scans, from the start of the text, the stamp's groups without requiring the text to end
// there: \s*([[:alpha:]]{3})\s+(\d+)\s(\d{2}):(\d{2}):(\d{2}). Returns the position
// after the seconds, or npos; *start is where the month begins. Each repetition in it is followed
// by a class disjoint from the repeated one, so the greedy first choice is the only one that can
// succeed: a longer expression that begins with these groups continues from the result.
std::size_t ScanSyslogStamp(std::string_view text, std::size_t* start, sSyslogStamp* parts);

// 1 to 12 for "Jan" to "Dec" (exact bytes, case-sensitive), 0 for any other name.
uint16_t SyslogMonth(std::string_view name);

// What the time-stamp rule gathers from one text, before the host judges the values.
struct sSyslogDate {
  uint16_t year = 0;
  uint16_t month = 0;
  uint32_t day = 0;  // the low 16 bits of the stamp's day number
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  int16_t utcOffset = 0;
};

enum class EStampResult {
  eParsed,            // *date is filled
  eNoMatch,           // the text is no time stamp
  eConversionFailed,  // a number of the stamp does not fit in 32 bits
  eUnknownMonth,      // the month name is not in the month table
};

// Reads a time-stamp text against the clock's "today" (which must be taken): full match of
// kSyslogStampPattern; the day, hour, minute and second converted in this order as 32-bit
// numbers of which the low 16 bits are kept (so day 65537 is day 1); the conversion failure is
// reported before an unknown month; the year inferred; the offset that of the stamp's own local
// date and time. No range is checked here: day 0 or 30 February come out as parsed.
EStampResult ParseSyslogStamp(std::string_view text, TSyslogClock& clock, sSyslogDate* date);
