#include "readers/lines/syslogclock.h"

#include <ctime>

namespace {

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

// Days from 1970-01-01 to the date; month 1-12, day 1-31 of it.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

// The date `days` after 1970-01-01, the inverse of DaysFromCivil.
void CivilFromDays(int64_t days, sCivilMinute* date) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
  const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  date->year =
      static_cast<int32_t>(static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0));
  date->month = static_cast<uint16_t>(month);
  date->day = static_cast<uint16_t>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
}

}  // namespace

sCivilMinute UtcOfLocal(const sCivilMinute& local, int32_t utcOffset) {
  const int64_t minutes = DaysFromCivil(local.year, local.month, local.day) * 1440 +
                          int64_t{local.hour} * 60 + local.minute - utcOffset;
  // Floor division, so that a time before 1970 lands on the right day.
  const int64_t days = (minutes >= 0 ? minutes : minutes - 1439) / 1440;
  const int64_t ofDay = minutes - days * 1440;
  sCivilMinute utc;
  CivilFromDays(days, &utc);
  utc.hour = static_cast<uint16_t>(ofDay / 60);
  utc.minute = static_cast<uint16_t>(ofDay % 60);
  return utc;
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
