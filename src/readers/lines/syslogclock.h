// The local date against which syslog time stamps without a year are read, the UTC offsets
// of local times under the process's time zone, and the UTC time of a local one.
#pragma once

#include <cstdint>
#include <unordered_map>

// A date and time to the minute, in the proleptic Gregorian calendar.
struct sCivilMinute {
  int32_t year = 0;
  uint16_t month = 1;  // 1-12
  uint16_t day = 1;    // 1-31
  uint16_t hour = 0;
  uint16_t minute = 0;
};

// The UTC date and time of a local one that lies `utcOffset` minutes east of UTC: `local` moved
// back by the offset, across days, months and years as needed. `local` must be a real date with
// hour 0-23 and minute 0-59; seconds play no part, so that a leap second keeps its 60.
sCivilMinute UtcOfLocal(const sCivilMinute& local, int32_t utcOffset);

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
