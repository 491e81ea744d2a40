// ReadRecordLines: the records of many lines, read on several threads when nothing is written,
// are those that ReadRecordLine gives line by line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "readers/lines/syslogclock.h"
#include "recordread.h"
#include "tlog.h"

namespace {

// Sets TZ for the life of the object and puts the old value back afterwards.
class TZoneScope {
 public:
  explicit TZoneScope(const char* zone) {
    if (const char* old = std::getenv("TZ")) m_old = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~TZoneScope() {
    if (m_old) {
      ::setenv("TZ", m_old->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  TZoneScope(const TZoneScope&) = delete;
  TZoneScope& operator=(const TZoneScope&) = delete;

 private:
  std::optional<std::string> m_old;
};

// A collector without info handle: it writes nothing.
class TQuietLog final : public TLog {
 public:
  bool GetCIMInstances(std::string /*className*/) override { return false; }
};

// Lines of every shape, with days and hours that run through the year (both changes of the
// zone's offset among them), stamps that do not convert, and days after "today".
std::vector<std::string> ManyLines(std::size_t count) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::vector<std::string> lines;
  lines.reserve(count);
  char line[160];
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned n = static_cast<unsigned>(i);
    const char* const month = kMonths[(n / 31) % 12];
    const unsigned day = 1 + n % 31;
    const unsigned hour = (n / 7) % 24;
    const unsigned second = n % 10;
    switch (n % 8) {
      case 0:
        std::snprintf(line, sizeof line, "%s %u %02u:30:0%u web01 sshd[%u]: session opened", month,
                      day, hour, second, n);
        break;
      case 1:
        std::snprintf(line, sizeof line, "%s %2u %02u:30:0%u.123456 db cron: job %u", month, day,
                      hour, second, n);
        break;
      case 2:
        std::snprintf(line, sizeof line, "2026-0%u-1%uT%02u:30:0%u.5+0%u:00 vm app: m", 1 + n % 9,
                      n % 10, hour, second, n % 3);
        break;
      case 3:
        std::snprintf(line, sizeof line, "%s 99999999999 %02u:30:0%u h p: conversion fails", month,
                      hour, second);
        break;
      case 4:
        std::snprintf(line, sizeof line, "Feb 30 %02u:30:0%u h p: no such day", hour, second);
        break;
      case 5:
        std::snprintf(line, sizeof line, "-- MARK --");
        break;
      case 6:
        std::snprintf(line, sizeof line, "Mar 29 02:%02u:00 h kernel: gap hour", 10 + n % 50);
        break;
      default:
        std::snprintf(line, sizeof line, "Oct 25 02:%02u:00 h kernel: twice", 10 + n % 50);
        break;
    }
    lines.emplace_back(line);
  }
  return lines;
}

TEST(RecordLinesTest, ManyLinesReadAsOneThreadReadsThemLineByLine) {
  const TZoneScope zone("Europe/Berlin");
  // Enough lines for four threads.
  const std::vector<std::string> texts = ManyLines(300000);
  const std::vector<std::string_view> lines(texts.begin(), texts.end());
  const TQuietLog quiet;
  TSyslogClock parallelClock, lineClock;
  parallelClock.SetToday(2026, 6, 15, 120);
  lineClock.SetToday(2026, 6, 15, 120);

  std::vector<sLogRecord> together(lines.size());
  ReadRecordLines(quiet, parallelClock, lines, together.data());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    sLogRecord one;
    ReadRecordLine(quiet, lineClock, lines[i], &one);
    const sLogRecord& other = together[i];
    if (one.stamp == other.stamp && one.hostName == other.hostName && one.source == other.source &&
        one.message == other.message)
      continue;
    ADD_FAILURE() << "line " << i << " '" << lines[i] << "': " << other.stamp.ToString()
                  << " instead of " << one.stamp.ToString();
    break;
  }
}

// A clock whose "today" is not taken yet takes it, as the first line read in order would.
TEST(RecordLinesTest, TheClockIsTakenOnceForAllThreads) {
  const std::vector<std::string> texts = ManyLines(140000);
  const std::vector<std::string_view> lines(texts.begin(), texts.end());
  const TQuietLog quiet;
  TSyslogClock clock;
  std::vector<sLogRecord> records(lines.size());
  ReadRecordLines(quiet, clock, lines, records.data());
  EXPECT_TRUE(clock.IsTaken());
  for (const sLogRecord& record : records) ASSERT_TRUE(record.stamp.IsSet());
}

}  // namespace
