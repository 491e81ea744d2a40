#include "syslogparse.h"

#include <cstring>
#include <ctime>

namespace {

// The "C" locale's classes, which the line and stamp expressions use.
inline bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool IsAlpha(unsigned char c) { return static_cast<unsigned char>((c | 0x20) - 'a') < 26; }
inline bool IsDigit(unsigned char c) { return static_cast<unsigned char>(c - '0') < 10; }

inline unsigned char At(std::string_view text, size_t i) {
  return static_cast<unsigned char>(text[i]);
}

// Scans, from the start of the text, the prefix that both expressions share:
// \s*([[:alpha:]]{3})\s+(\d+)\s(\d{2}):(\d{2}):(\d{2}). Each repetition in it is followed by
// a class disjoint from the repeated one, so the greedy first choice is the only one that can
// succeed and no backtracking is needed. Returns the position after the seconds, or npos;
// *start is where the month begins.
size_t ScanStamp(std::string_view text, size_t* start, sSyslogStamp* parts) {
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

// Marks an hour whose two ends lie on different offsets: looked up per stamp.
constexpr int32_t kMixedHour = INT32_MIN;

// The offset that mktime() gives a local time, in minutes; `fallback` when it fails.
int32_t LocalOffset(int year, int month, int day, int hour, int minute, int second,
                    int16_t fallback) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  // -1 is a valid time only at the last second of 1969, which no stamp of ours reaches.
  if (std::mktime(&t) == static_cast<std::time_t>(-1)) return fallback;
  return static_cast<int32_t>(t.tm_gmtoff / 60);
}

}  // namespace

bool MatchSyslogStamp(std::string_view text, sSyslogStamp* groups) {
  size_t start = 0;
  sSyslogStamp parts;
  if (ScanStamp(text, &start, &parts) != text.size()) return false;
  *groups = parts;
  return true;
}

// After group 1, `\s*([^:]+)([:]*)\s*(.*)` always matches once group 2 can start, because
// "." takes any byte, so the first greedy choice of each later piece is final. Group 2 can
// start after the whole blank run when a non-colon follows it; otherwise Perl backtracking
// gives the run's last white-space character to group 2, and with no run there is no match.
bool MatchSyslogLine(std::string_view line, sSyslogLine* groups) {
  size_t start = 0;
  sSyslogStamp parts;
  const size_t stampEnd = ScanStamp(line, &start, &parts);
  if (stampEnd == std::string_view::npos) return false;
  const size_t n = line.size();
  size_t i = stampEnd;
  while (i < n && IsSpace(At(line, i))) ++i;
  size_t sourceStart;
  if (i < n && line[i] != ':')
    sourceStart = i;
  else if (i > stampEnd)
    sourceStart = i - 1;
  else
    return false;
  const void* colon = std::memchr(line.data() + sourceStart + 1, ':', n - sourceStart - 1);
  const size_t sourceEnd =
      colon ? static_cast<size_t>(static_cast<const char*>(colon) - line.data()) : n;
  size_t j = sourceEnd;
  while (j < n && line[j] == ':') ++j;
  const size_t colonsEnd = j;
  while (j < n && IsSpace(At(line, j))) ++j;
  groups->timestamp = line.substr(start, stampEnd - start);
  groups->source = line.substr(sourceStart, sourceEnd - sourceStart);
  groups->colons = line.substr(sourceEnd, colonsEnd - sourceEnd);
  groups->message = line.substr(j);
  return true;
}

sFirstToken SplitFirstBlankToken(std::string_view text) {
  const size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  const size_t blank = text.find(' ', begin);
  if (blank == std::string_view::npos) return {};
  return {text.substr(begin, blank - begin), text.substr(blank + 1)};
}

sSyslogFields SplitSyslogLine(std::string_view line) {
  sSyslogFields fields;
  sSyslogLine groups;
  if (!MatchSyslogLine(line, &groups)) {
    fields.stamp = line;
    fields.message = line;
    return fields;
  }
  fields.matched = true;
  fields.stamp = groups.timestamp;
  if (groups.colons.empty()) {
    fields.message = groups.source;
    return fields;
  }
  const sFirstToken split = SplitFirstBlankToken(groups.source);
  fields.hostName = split.token;
  fields.source = split.rest;
  fields.message = groups.message;
  return fields;
}

uint16_t SyslogMonth(std::string_view name) {
  static constexpr char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  if (name.size() != 3) return 0;
  for (uint16_t m = 0; m < 12; ++m)
    if (std::memcmp(kMonths + std::size_t{3} * m, name.data(), 3) == 0) return m + 1;
  return 0;
}

bool ConvertDecimal32(std::string_view digits, uint32_t* value) {
  if (digits.empty()) return false;
  uint64_t result = 0;
  for (const char ch : digits) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (!IsDigit(c)) return false;
    result = result * 10 + (c - '0');
    if (result > UINT32_MAX) return false;
  }
  *value = static_cast<uint32_t>(result);
  return true;
}

void TSyslogClock::TakeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  SetToday(static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint16_t>(local.tm_mon + 1),
           static_cast<uint16_t>(local.tm_mday), static_cast<int16_t>(local.tm_gmtoff / 60));
}

void TSyslogClock::SetToday(uint16_t year, uint16_t month, uint16_t day, int16_t currentOffset) {
  m_taken = true;
  m_year = year;
  m_month = month;
  m_day = day;
  m_currentOffset = currentOffset;
}

uint16_t TSyslogClock::InferYear(uint16_t month, uint16_t day) const {
  if (month < m_month || (month == m_month && day <= m_day)) return m_year;
  return static_cast<uint16_t>(m_year - 1);
}

// The zone rules are asked once per distinct hour, at its first and its last second. When both
// agree the hour is cached (zones change offset on whole hours in practice); an hour whose ends
// differ holds a transition and is resolved stamp by stamp. Only real calendar fields are
// cached, which bounds the cache by the dates that can occur.
int16_t TSyslogClock::OffsetAt(uint16_t year, uint16_t month, uint32_t day, uint16_t hour,
                               uint16_t minute, uint16_t second) {
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23) return m_currentOffset;
  const uint32_t key =
      ((static_cast<uint32_t>(year) * 12 + (month - 1)) * 31 + (day - 1)) * 24 + hour;
  int32_t offset;
  if (m_haveLast && key == m_lastKey) {
    offset = m_lastOffset;
  } else {
    const auto found = m_hourOffsets.find(key);
    if (found != m_hourOffsets.end()) {
      offset = found->second;
    } else {
      const int32_t first =
          LocalOffset(year, month, static_cast<int>(day), hour, 0, 0, m_currentOffset);
      const int32_t last =
          LocalOffset(year, month, static_cast<int>(day), hour, 59, 59, m_currentOffset);
      offset = first == last ? first : kMixedHour;
      m_hourOffsets.emplace(key, offset);
    }
    m_lastKey = key;
    m_lastOffset = offset;
    m_haveLast = true;
  }
  if (offset == kMixedHour)
    offset = LocalOffset(year, month, static_cast<int>(day), hour, minute, second, m_currentOffset);
  return static_cast<int16_t>(offset);
}

EStampResult ParseSyslogStamp(std::string_view text, TSyslogClock& clock, sSyslogDate* date) {
  sSyslogStamp stamp;
  if (!MatchSyslogStamp(text, &stamp)) return EStampResult::eNoMatch;
  const uint16_t month = SyslogMonth(stamp.month);
  uint32_t day, hour, minute, second;
  if (!ConvertDecimal32(stamp.day, &day) || !ConvertDecimal32(stamp.hour, &hour) ||
      !ConvertDecimal32(stamp.minute, &minute) || !ConvertDecimal32(stamp.second, &second))
    return EStampResult::eConversionFailed;
  if (month == 0) return EStampResult::eUnknownMonth;
  date->month = month;
  date->day = static_cast<uint16_t>(day);
  date->hour = static_cast<uint16_t>(hour);
  date->minute = static_cast<uint16_t>(minute);
  date->second = static_cast<uint16_t>(second);
  date->year = clock.InferYear(month, static_cast<uint16_t>(date->day));
  date->utcOffset =
      clock.OffsetAt(date->year, date->month, date->day, date->hour, date->minute, date->second);
  return EStampResult::eParsed;
}
