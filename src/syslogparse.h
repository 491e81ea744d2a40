// Parsing of classic syslog lines and their time stamps, free of the host: the line and
// time-stamp matchers, the month table, the decimal conversion of the stamp's numbers and the
// local-date clock that supplies the missing year and the UTC offset.
//
// The matchers are hand-written scanners. They accept exactly the texts that the regular
// expressions quoted below accept as a full match (Perl syntax, POSIX classes, default
// locale), and yield the same groups, leftmost-greedy with backtracking, so that the collector
// runs at scanner speed instead of regex speed. Character classes are those of the "C" locale:
// white space is blank, tab, line feed, vertical tab, form feed and carriage return; letters
// and digits are ASCII; bytes of 0x80 and above belong to none of them; "." matches any byte.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>

// Classic syslog line: time stamp (group 1), source field (2), its colons (3), message (4).
inline constexpr char kSyslogLinePattern[] =
    "^\\s*([[:alpha:]]{3}\\s+\\d+\\s\\d{2}[:]\\d{2}[:]\\d{2})\\s*([^:]+)([:]*)\\s*(.*)";
// Syslog time stamp: month name (1), day (2), hour (3), minute (4), second (5).
inline constexpr char kSyslogStampPattern[] =
    "^\\s*([[:alpha:]]{3})\\s+(\\d+)\\s(\\d{2})[:](\\d{2})[:](\\d{2})";

// The four groups of a line that matches kSyslogLinePattern; views into that line.
struct sSyslogLine {
  std::string_view timestamp;
  std::string_view source;
  std::string_view colons;
  std::string_view message;
};

// The five groups of a text that matches kSyslogStampPattern; views into that text.
struct sSyslogStamp {
  std::string_view month;
  std::string_view day;
  std::string_view hour;
  std::string_view minute;
  std::string_view second;
};

// True when the whole line matches kSyslogLinePattern; then *groups holds its groups.
// *groups is left unchanged otherwise.
bool MatchSyslogLine(std::string_view line, sSyslogLine* groups);

// True when the whole text matches kSyslogStampPattern; then *groups holds its groups.
// *groups is left unchanged otherwise.
bool MatchSyslogStamp(std::string_view text, sSyslogStamp* groups);

// The content of one log line as the record properties take it; views into the line. Empty
// views stand for properties that the line does not give.
struct sSyslogFields {
  bool matched = false;    // the line has the classic shape
  std::string_view stamp;  // the text whose time stamp is parsed: group 1, or the line
  std::string_view hostName;
  std::string_view source;
  std::string_view message;
};

// Splits a line into time-stamp text, host name, source and message. A line of another shape
// gives the whole line as stamp text and message. When colons follow the source field, the
// field is split at its first blank (see SplitFirstBlankToken) into host name and source and
// the message is the text after the colons; otherwise the message is the source field.
sSyslogFields SplitSyslogLine(std::string_view line);

// The first token of a text and everything after the blank that ends it, the way the
// collector's first-token splitter cuts at a blank: leading blanks are skipped; a token that
// no blank follows (and a text of blanks only) gives two empty views; `rest` keeps any further
// blanks, leading ones included, and is empty when nothing follows that blank.
struct sFirstToken {
  std::string_view token;
  std::string_view rest;
};
sFirstToken SplitFirstBlankToken(std::string_view text);

// 1 to 12 for "Jan" to "Dec" (exact bytes, case-sensitive), 0 for any other name.
uint16_t SyslogMonth(std::string_view name);

// Decimal digits to an unsigned 32-bit number. False for an empty text, any character that is
// not an ASCII digit, or a number above 4294967295; leading zeros are fine.
bool ConvertDecimal32(std::string_view digits, uint32_t* value);

// The local date against which time stamps without a year are read, and the UTC offsets of
// local times. The current date is taken once (TakeNow or SetToday) and then reused, so that
// a whole collection reads its stamps against one "today". Offsets of local times are looked
// up through the C library's zone rules once per distinct date and hour and then cached.
class TSyslogClock {
 public:
  // A clock whose "today" is not taken yet.
  TSyslogClock() = default;

  bool IsTaken() const { return m_taken; }
  // Takes today's local date and the current UTC offset from time() and localtime_r().
  void TakeNow();
  // Fixes "today" and the current UTC offset (minutes east of UTC) instead.
  void SetToday(uint16_t year, uint16_t month, uint16_t day, int16_t currentOffset);

  uint16_t Year() const { return m_year; }
  uint16_t Month() const { return m_month; }
  uint16_t Day() const { return m_day; }
  // The UTC offset of the moment at which "today" was taken, in minutes, truncated towards
  // zero.
  int16_t CurrentOffset() const { return m_currentOffset; }

  // The year of a stamp's month and day: this year when the date is not later than today,
  // otherwise the year before. The time of day plays no part.
  uint16_t InferYear(uint16_t month, uint16_t day) const;

  // The UTC offset in force at the given local date and time, in minutes, as mktime() with
  // tm_isdst = -1 resolves it under the process's time zone. Fields that cannot form a local
  // time (day outside 1-31, hour above 23, month outside 1-12) give the current offset, as
  // does a time that mktime() cannot represent.
  int16_t OffsetAt(uint16_t year, uint16_t month, uint32_t day, uint16_t hour, uint16_t minute,
                   uint16_t second);

 private:
  bool m_taken = false;
  uint16_t m_year = 0;
  uint16_t m_month = 0;
  uint16_t m_day = 0;
  int16_t m_currentOffset = 0;
  // Offset per (year, month, day, hour); kMixedHour marks an hour in which the offset changes.
  std::unordered_map<uint32_t, int32_t> m_hourOffsets;
  uint32_t m_lastKey = 0;
  int32_t m_lastOffset = 0;
  bool m_haveLast = false;
};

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
